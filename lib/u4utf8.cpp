#include "u4utf8.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
// g++ 12's AVX-512 intrinsics start from an undefined vector and then warn
// that it may be used uninitialized; the warning is about their own lines.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#define U4_UTF8_X86 1
// Functions built for one instruction set and called only when the
// processor reports it (see BestPath).
#define U4_SSE42 __attribute__((target("sse4.2,popcnt")))
#define U4_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define U4_AVX512 __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512cd,avx512vbmi,avx512vbmi2")))
#endif

namespace u4 {
namespace {

using TByte = unsigned char;

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Inputs up to this many bytes are decoded into a stack array, so converting
// a short text costs no allocation besides the result.
constexpr std::size_t kStackSlots = 256;

const TByte* AsBytes(const char* p) { return reinterpret_cast<const TByte*>(p); }

std::uint32_t Load32(const TByte* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The bytes at `p` that are not ASCII, as their top bits; zero for eight ASCII bytes.
std::uint64_t HighBits8(const TByte* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word & kHighBits;
}

// Number of ASCII bytes at `p` before the first one marked in `high` (non-zero).
int AsciiPrefix(std::uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(high) >> 3;
  } else {
    return std::countl_zero(high) >> 3;
  }
}

// The (up to) four bytes at `p`, lead byte lowest. Bytes at or past `end` read
// as zero, which is not a continuation byte: the end cuts a sequence short.
[[gnu::always_inline]] inline std::uint32_t SequenceWord(const TByte* p, const TByte* end) {
  if (end - p >= 4) return Load32(p);
  std::uint32_t word = 0;
  for (int k = 0; p + k < end; ++k) word |= std::uint32_t{p[k]} << (8 * k);
  return word;
}

// Decodes the sequence held in `word` (lead byte lowest) and returns its
// length, or 0 when it is invalid. `codePoint` gets the value, 0 after a bad
// byte pattern, or the rejected value after an overlong form, a surrogate or
// a value above U+10FFFF.
[[gnu::always_inline]] inline int DecodeSequence(std::uint32_t word, UCS4Char& codePoint) {
  const std::uint32_t b0 = word & 0xFF;
  const std::uint32_t b1 = word >> 8 & 0x3F;
  const std::uint32_t b2 = word >> 16 & 0x3F;
  const std::uint32_t b3 = word >> 24 & 0x3F;
  codePoint = 0;
  if (b0 < 0x80) {
    codePoint = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if ((word & 0xC000) != 0x8000) return 0;
    codePoint = (b0 & 0x1F) << 6 | b1;
    return codePoint >= 0x80 ? 2 : 0;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if ((word & 0xC0C000) != 0x808000) return 0;
    codePoint = (b0 & 0x0F) << 12 | b1 << 6 | b2;
    return codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF) ? 3 : 0;
  }
  if ((b0 & 0xF8) == 0xF0) {
    if ((word & 0xC0C0C000) != 0x80808000) return 0;
    codePoint = (b0 & 0x07) << 18 | b1 << 12 | b2 << 6 | b3;
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// Widens the eight bytes at `p` into eight code points at `out`, written out
// in full so that it compiles to straight stores.
[[gnu::always_inline]] inline void Widen8(const TByte* p, UCS4Char* out) {
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = p[3];
  out[4] = p[4];
  out[5] = p[5];
  out[6] = p[6];
  out[7] = p[7];
}

// What a walk over UTF-8 bytes does with each sequence.
enum class TWalk { kDecode, kCount, kValidate };

// What a validating walk returns at the first invalid byte.
constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);

// The bytes [p, end) one sequence at a time, the end cutting short any
// sequence that needs more bytes; `count` code points have been found before
// `p`. kDecode stores each valid code point at out[count...] and drops each
// invalid byte; kCount only counts; both return the new count. kValidate
// returns kInvalid at the first invalid byte. Nothing is written past the code
// points found, so `out` needs room for exactly as many as the text holds.
template <TWalk kMode>
[[gnu::always_inline]] inline std::size_t WalkShort(const TByte* p, const TByte* const end, UCS4Char* out,
                                                    std::size_t count) {
  UCS4Char codePoint;
  while (p < end) {
    if (*p < 0x80) {
      if constexpr (kMode == TWalk::kDecode) out[count] = *p;
      ++count;
      ++p;
      continue;
    }
    const int length = DecodeSequence(SequenceWord(p, end), codePoint);
    if (length == 0) {
      if constexpr (kMode == TWalk::kValidate) return kInvalid;
      ++p;
      continue;
    }
    if constexpr (kMode == TWalk::kDecode) out[count] = codePoint;
    ++count;
    p += length;
  }
  return count;
}

// As WalkShort, for any length: runs of ASCII go eight bytes at a time, and
// runs of other sequences are decoded without end checks while four bytes
// remain. A wider path would slot in at the top of the loop. Kept out of
// line so that short ASCII texts do not pay for its registers.
template <TWalk kMode>
[[gnu::noinline]] std::size_t Walk(const TByte* p, const TByte* const end, UCS4Char* out, std::size_t count) {
  UCS4Char codePoint;
  while (end - p >= 8) {
    const std::uint64_t high = HighBits8(p);
    if (high == 0) {
      if constexpr (kMode == TWalk::kDecode) Widen8(p, out + count);
      p += 8;
      count += 8;
      continue;
    }
    const int ascii = AsciiPrefix(high);
    if constexpr (kMode == TWalk::kDecode) {
      for (int k = 0; k < ascii; ++k) out[count + static_cast<std::size_t>(k)] = p[k];
    }
    p += ascii;
    count += static_cast<std::size_t>(ascii);
    // Stay here while other sequences follow, also across single ASCII bytes
    // (the spaces between words of other scripts); two ASCII bytes in a row
    // go back to the eight-byte path.
    while (end - p >= 4) {
      const std::uint32_t word = Load32(p);
      if ((word & 0x80) == 0) {
        if ((word & 0x8000) == 0) break;
        if constexpr (kMode == TWalk::kDecode) out[count] = word & 0x7F;
        ++count;
        ++p;
        continue;
      }
      const int length = DecodeSequence(word, codePoint);
      if (length == 0) {
        if constexpr (kMode == TWalk::kValidate) return kInvalid;
        ++p;
        continue;
      }
      if constexpr (kMode == TWalk::kDecode) out[count] = codePoint;
      ++count;
      p += length;
    }
  }
  return WalkShort<kMode>(p, end, out, count);
}

// Short texts (single letters, words) skip the set-up of the long loop, and
// short ASCII ones (the most common) the sequence decoder as well.
template <TWalk kMode>
[[gnu::always_inline]] inline std::size_t WalkAny(std::string_view text, UCS4Char* out) {
  const TByte* p = AsBytes(text.data());
  const TByte* const end = p + text.size();
  if (text.size() >= 8) return Walk<kMode>(p, end, out, 0);
  std::size_t count = 0;
  for (; p < end && *p < 0x80; ++p, ++count) {
    if constexpr (kMode == TWalk::kDecode) out[count] = *p;
  }
  if (p == end) return count;
  return Walk<kMode>(p, end, out, count);
}

[[noreturn]] void RaiseRangeError() { throw ERangeError(); }

inline void CheckByteLength(std::size_t size) {
  if (size > detail::kMaxUTF8Bytes) [[unlikely]]
    RaiseRangeError();
}

// Writes the UTF-8 form of `codePoint` at `out` and returns its length.
[[gnu::always_inline]] inline int EncodeInto(UCS4Char codePoint, char* out) {
  auto put = [&out](int at, UCS4Char bits) { out[at] = static_cast<char>(static_cast<TByte>(bits)); };
  if (codePoint < 0x80) {
    put(0, codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    put(0, 0xC0 | codePoint >> 6);
    put(1, 0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint > 0x10FFFF) codePoint = 0xFFFD;
  if (codePoint < 0x10000) {
    put(0, 0xE0 | codePoint >> 12);
    put(1, 0x80 | (codePoint >> 6 & 0x3F));
    put(2, 0x80 | (codePoint & 0x3F));
    return 3;
  }
  put(0, 0xF0 | codePoint >> 18);
  put(1, 0x80 | (codePoint >> 12 & 0x3F));
  put(2, 0x80 | (codePoint >> 6 & 0x3F));
  put(3, 0x80 | (codePoint & 0x3F));
  return 4;
}

// The number of bytes in [p, end) that are not continuation bytes: an upper
// bound of the code points the text decodes to (each comes from a sequence
// whose first byte is one of them), and exactly that number for valid text.
// Eight bytes at a time: each byte lane of `lanes` counts up to 255.
std::size_t CountLeadBytes(const TByte* p, const TByte* const end) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101u;
  constexpr std::uint64_t kLowHalves = 0x00FF00FF00FF00FFu;
  std::size_t count = 0;
  while (end - p >= 8) {
    const std::ptrdiff_t words = std::min<std::ptrdiff_t>((end - p) / 8, 255);
    const TByte* const stop = p + words * 8;
    std::uint64_t lanes = 0;
    for (; p < stop; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      // Top bit of each byte: not 1, or the next bit is 1 (not the form 10).
      lanes += ((~word | word << 1) >> 7) & kLowBits;
    }
    const std::uint64_t pairs = (lanes & kLowHalves) + (lanes >> 8 & kLowHalves);
    count += static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
  }
  for (; p < end; ++p) count += (*p & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// --- Block paths ------------------------------------------------------------
//
// The block paths keep the exact results of the sequence loop above, which
// come down to this: a byte gives a code point exactly when a valid sequence
// starts at it. The loop jumps over the continuation bytes of each valid
// sequence (none of which can start one) and drops every other byte that
// starts none. So blocks of 16, 32 or 64 bytes go at a fixed stride, each
// on its own:
// - a block of ASCII is widened in place;
// - any other block is checked with three 16-entry tables indexed by the
//   high and low halves of each byte and of the byte before it, which flag
//   every byte that ends a wrong pair (missing or stray continuation byte,
//   overlong form, surrogate, value above U+10FFFF), plus a check that the
//   second and third byte after a 3- or 4-byte lead are continuation bytes.
//   With nothing flagged in the block and the one after it, the bytes that
//   start valid sequences are those that are not continuation bytes;
//   otherwise they are marked one by one from each byte and the three after
//   it. Either way the code point of every byte is worked out as if it were
//   a lead byte, and the marked bytes' values are packed together with a
//   table of lane orders. The sequence loop finishes the last bytes of the
//   text (dropping any continuation bytes of a sequence the last block
//   decoded), so no load reaches past the end.

// Where a run of block work got to: the next byte to read and the number of
// code points found (and, when decoding, stored).
struct TBlockProgress {
  const TByte* p;
  std::size_t count;
};

// The flags of the table check.
constexpr TByte kTooShort = 1 << 0;      // lead byte, then no continuation byte
constexpr TByte kTooLong = 1 << 1;       // ASCII, then a continuation byte
constexpr TByte kOverlong3 = 1 << 2;     // E0, then 80..9F
constexpr TByte kTooLarge = 1 << 3;      // F4 and up, then 90..BF
constexpr TByte kSurrogate = 1 << 4;     // ED, then A0..BF
constexpr TByte kOverlong2 = 1 << 5;     // C0 or C1, then a continuation byte
constexpr TByte kTooLarge1000 = 1 << 6;  // F5 and up, then 80..8F
constexpr TByte kOverlong4 = 1 << 6;     // F0, then 80..8F
constexpr TByte kTwoConts = 1 << 7;      // a continuation byte, then another
constexpr TByte kCarry = kTooShort | kTooLong | kTwoConts;

// Indexed by the high half of the byte before.
alignas(16) constexpr TByte kPrevHighFlags[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};

// Indexed by the low half of the byte before.
alignas(16) constexpr TByte kPrevLowFlags[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

// Indexed by the high half of the byte itself.
alignas(16) constexpr TByte kHighFlags[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

// For a set of lanes (bit i: lane i), the lane indexes that pack those lanes
// to the front, in order.
template <int kLanes>
struct TPackOrder {
  alignas(32) std::uint32_t lanes[1 << kLanes][kLanes];
};

template <int kLanes>
constexpr TPackOrder<kLanes> MakePackOrder() {
  TPackOrder<kLanes> order{};
  for (int set = 0; set < (1 << kLanes); ++set) {
    int next = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
      if ((set >> lane & 1) != 0) order.lanes[set][next++] = static_cast<std::uint32_t>(lane);
    }
  }
  return order;
}

// As byte indexes for a 16-byte shuffle of four 32-bit lanes.
struct TPackBytes4 {
  alignas(16) TByte bytes[16][16];
};

constexpr TPackBytes4 MakePackBytes4() {
  constexpr TPackOrder<4> order = MakePackOrder<4>();
  TPackBytes4 table{};
  for (int set = 0; set < 16; ++set) {
    for (int k = 0; k < 16; ++k)
      table.bytes[set][k] = static_cast<TByte>(order.lanes[set][k / 4] * 4 + static_cast<std::uint32_t>(k % 4));
  }
  return table;
}

// As byte indexes for a 16-byte shuffle of eight 16-bit lanes.
struct TPackBytes8x16 {
  alignas(16) TByte bytes[256][16];
};

constexpr TPackBytes8x16 MakePackBytes8x16() {
  constexpr TPackOrder<8> order = MakePackOrder<8>();
  TPackBytes8x16 table{};
  for (int set = 0; set < 256; ++set) {
    for (int k = 0; k < 16; ++k)
      table.bytes[set][k] = static_cast<TByte>(order.lanes[set][k / 2] * 2 + static_cast<std::uint32_t>(k % 2));
  }
  return table;
}

constexpr TPackOrder<8> kPackOrder8 = MakePackOrder<8>();
constexpr TPackBytes8x16 kPackBytes8x16 = MakePackBytes8x16();
constexpr TPackBytes4 kPackBytes4 = MakePackBytes4();

// For encoding four code points whose UTF-8 lengths less one are the 2-bit
// fields of the index (lane 0 lowest): the shuffle that packs the bytes of
// each lane together, and the total length.
struct TEncodeOrder {
  alignas(16) TByte bytes[256][16];
  TByte length[256];
};

constexpr TEncodeOrder MakeEncodeOrder() {
  TEncodeOrder table{};
  for (int set = 0; set < 256; ++set) {
    int next = 0;
    for (int lane = 0; lane < 4; ++lane) {
      const int length = (set >> (2 * lane) & 3) + 1;
      for (int k = 0; k < length; ++k) table.bytes[set][next++] = static_cast<TByte>(lane * 4 + k);
    }
    table.length[set] = static_cast<TByte>(next);
    for (int k = next; k < 16; ++k) table.bytes[set][k] = 0x80;  // zero
  }
  return table;
}

constexpr TEncodeOrder kEncodeOrder = MakeEncodeOrder();

// Spreads four bits into the low bits of four 2-bit fields.
constexpr TByte kSpread4[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

// Bit masks over the bytes of a block (bit i: byte i) from which the bytes
// that start a valid sequence follow: a 2-byte lead (C2 to DF) needs a
// continuation byte after it, a 3-byte lead (E0 to EF) two and a 4-byte lead
// (F0 to F4) three, and the second byte after E0, ED, F0 and F4 must not
// make an overlong form, a surrogate or a value above U+10FFFF.
struct TStartMasks {
  std::uint32_t ascii;  // below 80
  std::uint32_t leads;  // C2 to F4
  std::uint32_t from3;  // E0 and above
  std::uint32_t from4;  // F0 and above
  std::uint32_t e0, ed, f0, f4;
  std::uint32_t second;        // the byte after is a continuation byte
  std::uint32_t secondFromA0;  // the byte after is A0 or above
  std::uint32_t secondFrom90;  // the byte after is 90 or above
  std::uint32_t third;         // the byte two on is a continuation byte
  std::uint32_t fourth;        // the byte three on is a continuation byte

  std::uint32_t ValidStarts() const {
    const std::uint32_t wrongSecond =
        (e0 & ~secondFromA0) | (ed & secondFromA0) | (f0 & ~secondFrom90) | (f4 & secondFrom90);
    return ascii | (leads & second & ~wrongSecond & (third | ~from3) & (fourth | ~from4));
  }
};

#if defined(U4_UTF8_X86)

// --- SSE4.2: 16-byte blocks -----------------------------------------------

U4_SSE42 inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

U4_SSE42 inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

U4_SSE42 inline __m128i Set1Byte(int value) { return _mm_set1_epi8(static_cast<char>(value)); }

// The table check of `in`, whose previous 16 bytes are `prev`: non-zero bytes
// flag errors.
U4_SSE42 inline __m128i FlagsSSE(__m128i in, __m128i prev) {
  const __m128i lowHalf = Set1Byte(0x0F);
  const __m128i prev1 = _mm_alignr_epi8(in, prev, 15);
  const __m128i prev2 = _mm_alignr_epi8(in, prev, 14);
  const __m128i prev3 = _mm_alignr_epi8(in, prev, 13);
  const __m128i prevHigh = _mm_shuffle_epi8(Load128(kPrevHighFlags), _mm_and_si128(_mm_srli_epi16(prev1, 4), lowHalf));
  const __m128i prevLow = _mm_shuffle_epi8(Load128(kPrevLowFlags), _mm_and_si128(prev1, lowHalf));
  const __m128i high = _mm_shuffle_epi8(Load128(kHighFlags), _mm_and_si128(_mm_srli_epi16(in, 4), lowHalf));
  const __m128i pairs = _mm_and_si128(_mm_and_si128(prevHigh, prevLow), high);
  // Bytes two after a lead of 3 or more, or three after a lead of 4, must be
  // continuation bytes: exactly where kTwoConts is expected.
  const __m128i third = _mm_subs_epu8(prev2, Set1Byte(0xE0 - 0x80));
  const __m128i fourth = _mm_subs_epu8(prev3, Set1Byte(0xF0 - 0x80));
  const __m128i expected = _mm_and_si128(_mm_or_si128(third, fourth), Set1Byte(0x80));
  return _mm_xor_si128(pairs, expected);
}

// The bytes of `in` that are not continuation bytes, as a bit mask.
U4_SSE42 inline std::uint32_t LeadMaskSSE(__m128i in) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(in, Set1Byte(0xBF))));
}

// The code points of the four sequences that would start at `q`, for lanes
// that start a valid sequence; reads q[0] to q[6].
U4_SSE42 inline __m128i Widen4SSE(const TByte* at) {
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(at))));
}

U4_SSE42 inline __m128i CodePointsSSE(const TByte* q) {
  const __m128i low6 = _mm_set1_epi32(0x3F);
  const __m128i b0 = Widen4SSE(q);
  const __m128i two = _mm_or_si128(_mm_slli_epi32(b0, 6), _mm_and_si128(Widen4SSE(q + 1), low6));
  const __m128i three = _mm_or_si128(_mm_slli_epi32(two, 6), _mm_and_si128(Widen4SSE(q + 2), low6));
  const __m128i four = _mm_or_si128(_mm_slli_epi32(three, 6), _mm_and_si128(Widen4SSE(q + 3), low6));
  __m128i value =
      _mm_blendv_epi8(b0, _mm_and_si128(two, _mm_set1_epi32(0x7FF)), _mm_cmpgt_epi32(b0, _mm_set1_epi32(0x7F)));
  value =
      _mm_blendv_epi8(value, _mm_and_si128(three, _mm_set1_epi32(0xFFFF)), _mm_cmpgt_epi32(b0, _mm_set1_epi32(0xDF)));
  return _mm_blendv_epi8(value, _mm_and_si128(four, _mm_set1_epi32(0x1FFFFF)),
                         _mm_cmpgt_epi32(b0, _mm_set1_epi32(0xEF)));
}

// Stores the code points of the sequences that start at the bytes of `leads`
// (a mask over the 16 bytes at `p`, all starting valid sequences) at `out`;
// may write up to 16 slots.
U4_SSE42 inline void StoreLeadsSSE(const TByte* p, std::uint32_t leads, UCS4Char* out) {
  for (int group = 0; group < 4; ++group) {
    const std::uint32_t set = leads >> (4 * group) & 0xF;
    if (set == 0) continue;
    const __m128i values = CodePointsSSE(p + std::ptrdiff_t{4} * group);
    Store128(out, _mm_shuffle_epi8(values, Load128(kPackBytes4.bytes[set])));
    out += std::popcount(set);
  }
}

// As StoreLeadsSSE, for bytes with no lead of a 4-byte sequence among
// `leads`: the code points fit 16 bits, so eight are worked out at once.
U4_SSE42 inline void StoreLeadsBMPSSE(const TByte* p, std::uint32_t leads, UCS4Char* out) {
  const __m128i low6 = _mm_set1_epi16(0x3F);
  for (int group = 0; group < 2; ++group) {
    const std::uint32_t set = leads >> (8 * group) & 0xFF;
    if (set == 0) continue;
    const TByte* const q = p + std::ptrdiff_t{8} * group;
    auto widen = [](const TByte* at) {
      return _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(at)));
    };
    const __m128i b0 = _mm_cvtepu8_epi16(widen(q));
    const __m128i c1 = _mm_and_si128(_mm_cvtepu8_epi16(widen(q + 1)), low6);
    const __m128i c2 = _mm_and_si128(_mm_cvtepu8_epi16(widen(q + 2)), low6);
    // Shifted out of 16 bits, the lead's marker bits drop by themselves.
    const __m128i two = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(b0, 6), c1), _mm_set1_epi16(0x7FF));
    const __m128i three = _mm_or_si128(_mm_slli_epi16(two, 6), c2);
    __m128i value = _mm_blendv_epi8(b0, two, _mm_cmpgt_epi16(b0, _mm_set1_epi16(0x7F)));
    value = _mm_blendv_epi8(value, three, _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF)));
    const __m128i packed = _mm_shuffle_epi8(value, Load128(kPackBytes8x16.bytes[set]));
    Store128(out, _mm_cvtepu16_epi32(packed));
    Store128(out + 4, _mm_cvtepu16_epi32(_mm_srli_si128(packed, 8)));
    out += std::popcount(set);
  }
}

// The bytes of `in` of `least` or above, as a bit mask.
U4_SSE42 inline std::uint32_t AtLeastSSE(__m128i in, int least) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(in, Set1Byte(least)), in)));
}

// The bytes of `in` equal to `byte`, as a bit mask.
U4_SSE42 inline std::uint32_t EqualSSE(__m128i in, int byte) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(in, Set1Byte(byte))));
}

// The continuation bytes of `in` (80 to BF: as signed bytes, those below C0), as a bit mask.
U4_SSE42 inline std::uint32_t ContinuationSSE(__m128i in) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(Set1Byte(0xC0), in)));
}

// The bytes of the 16 at `p` that start a valid sequence, as a bit mask;
// reads up to p[18].
U4_SSE42 inline std::uint32_t ValidStartsSSE(const TByte* p) {
  const __m128i in = Load128(p);
  const __m128i next = Load128(p + 1);
  TStartMasks masks;
  masks.ascii = ~static_cast<std::uint32_t>(_mm_movemask_epi8(in)) & 0xFFFF;
  masks.leads = AtLeastSSE(in, 0xC2) & ~AtLeastSSE(in, 0xF5);
  masks.from3 = AtLeastSSE(in, 0xE0);
  masks.from4 = AtLeastSSE(in, 0xF0);
  masks.e0 = EqualSSE(in, 0xE0);
  masks.ed = EqualSSE(in, 0xED);
  masks.f0 = EqualSSE(in, 0xF0);
  masks.f4 = EqualSSE(in, 0xF4);
  masks.second = ContinuationSSE(next);
  masks.secondFromA0 = AtLeastSSE(next, 0xA0);
  masks.secondFrom90 = AtLeastSSE(next, 0x90);
  masks.third = ContinuationSSE(Load128(p + 2));
  masks.fourth = ContinuationSSE(Load128(p + 3));
  return masks.ValidStarts();
}

// Decodes (or counts) from `p`, the start of the text, while at least 48
// bytes and, when storing, 16 free slots remain; the caller finishes with
// the sequence loop.
template <bool kStore>
U4_SSE42 TBlockProgress DecodeBlocksSSE(const TByte* p, const TByte* const end, UCS4Char* out, std::size_t room) {
  std::size_t count = 0;
  auto roomLeft = [&] { return end - p >= 48 && (!kStore || room - count >= 16); };
  if (!roomLeft()) return {p, count};
  __m128i block = Load128(p);
  __m128i flags = FlagsSSE(block, _mm_setzero_si128());  // nothing before the text
  while (roomLeft()) {
    const __m128i next = Load128(p + 16);
    const __m128i nextFlags = FlagsSSE(next, block);
    const __m128i anyFlags = _mm_or_si128(flags, nextFlags);
    const std::uint32_t starts = _mm_testz_si128(anyFlags, anyFlags) != 0 ? LeadMaskSSE(block) : ValidStartsSSE(p);
    if constexpr (kStore) {
      if ((AtLeastSSE(block, 0xF0) & starts) == 0) {
        StoreLeadsBMPSSE(p, starts, out + count);
      } else {
        StoreLeadsSSE(p, starts, out + count);
      }
    }
    count += static_cast<std::size_t>(std::popcount(starts));
    p += 16;
    block = next;
    flags = nextFlags;
  }
  return {p, count};
}

// True when the `size` bytes at `p` are valid; any length.
U4_SSE42 bool IsValidSSE(const TByte* p, std::size_t size) {
  const TByte* const end = p + size;
  __m128i prev = _mm_setzero_si128();
  __m128i flags = _mm_setzero_si128();
  // Bytes that need more after the end of their block: the last three.
  const __m128i cutLimit = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                         static_cast<char>(0xDF), static_cast<char>(0xBF));
  __m128i cut = _mm_setzero_si128();
  while (end - p >= 32) {
    const __m128i a = Load128(p);
    const __m128i b = Load128(p + 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) {
      flags = _mm_or_si128(flags, cut);
      cut = _mm_setzero_si128();
      prev = b;
    } else {
      flags = _mm_or_si128(flags, _mm_or_si128(FlagsSSE(a, prev), FlagsSSE(b, a)));
      cut = _mm_subs_epu8(b, cutLimit);
      prev = b;
    }
    p += 32;
  }
  // The rest, in a zero-filled copy: a sequence cut short by the end is then
  // followed by a zero byte, which the check flags.
  alignas(16) TByte rest[32] = {};
  std::memcpy(rest, p, static_cast<std::size_t>(end - p));
  const __m128i a = Load128(rest);
  const __m128i b = Load128(rest + 16);
  flags = _mm_or_si128(flags, _mm_or_si128(FlagsSSE(a, prev), FlagsSSE(b, a)));
  return _mm_testz_si128(flags, flags) != 0;
}

// Encodes the four code points at `in` (none above U+10FFFF after the
// U+FFFD rule is applied here) at `out`; writes 16 bytes, returns the length.
U4_SSE42 inline int EncodeFourSSE(const UCS4Char* in, char* out) {
  __m128i cp = Load128(in);
  const __m128i tooLarge = _mm_cmpeq_epi32(_mm_max_epu32(cp, _mm_set1_epi32(0x110000)), cp);
  cp = _mm_blendv_epi8(cp, _mm_set1_epi32(0xFFFD), tooLarge);
  const __m128i low6 = _mm_set1_epi32(0x3F);
  const __m128i x0 = _mm_and_si128(cp, low6);
  const __m128i x1 = _mm_and_si128(_mm_srli_epi32(cp, 6), low6);
  const __m128i x2 = _mm_and_si128(_mm_srli_epi32(cp, 12), low6);
  const __m128i two = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x80C0), _mm_srli_epi32(cp, 6)), _mm_slli_epi32(x0, 8));
  const __m128i three = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x8080E0), _mm_srli_epi32(cp, 12)),
                                     _mm_or_si128(_mm_slli_epi32(x1, 8), _mm_slli_epi32(x0, 16)));
  const __m128i four =
      _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int>(0x808080F0u)), _mm_srli_epi32(cp, 18)),
                   _mm_or_si128(_mm_slli_epi32(x2, 8), _mm_or_si128(_mm_slli_epi32(x1, 16), _mm_slli_epi32(x0, 24))));
  const __m128i ge2 = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x7F));
  const __m128i ge3 = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x7FF));
  const __m128i ge4 = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0xFFFF));
  __m128i bytes = _mm_blendv_epi8(cp, two, ge2);
  bytes = _mm_blendv_epi8(bytes, three, ge3);
  bytes = _mm_blendv_epi8(bytes, four, ge4);
  const int set = kSpread4[_mm_movemask_ps(_mm_castsi128_ps(ge2))] + kSpread4[_mm_movemask_ps(_mm_castsi128_ps(ge3))] +
                  kSpread4[_mm_movemask_ps(_mm_castsi128_ps(ge4))];
  Store128(out, _mm_shuffle_epi8(bytes, Load128(kEncodeOrder.bytes[set])));
  return kEncodeOrder.length[set];
}

// Encodes `count` code points at `in` into `out`, which has room for four
// bytes each; returns the bytes written.
U4_SSE42 std::size_t EncodeSSE(const UCS4Char* in, std::size_t count, char* const out) {
  const UCS4Char* const end = in + count;
  char* at = out;
  const __m128i notAscii = _mm_set1_epi32(~0x7F);
  while (end - in >= 8) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 4);
    if (_mm_testz_si128(_mm_or_si128(a, b), notAscii) != 0) {
      const __m128i words = _mm_packus_epi32(a, b);
      _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(at)), _mm_packus_epi16(words, words));
      at += 8;
    } else {
      at += EncodeFourSSE(in, at);
      at += EncodeFourSSE(in + 4, at);
    }
    in += 8;
  }
  for (; in < end; ++in) at += EncodeInto(*in, at);
  return static_cast<std::size_t>(at - out);
}

// --- AVX2: 32-byte blocks -------------------------------------------------

U4_AVX2 inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

U4_AVX2 inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

U4_AVX2 inline __m256i Table256(const TByte (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(static_cast<const __m128i*>(static_cast<const void*>(table))));
}

U4_AVX2 inline __m256i Set1Byte256(int value) { return _mm256_set1_epi8(static_cast<char>(value)); }

// As FlagsSSE, for 32 bytes.
U4_AVX2 inline __m256i FlagsAVX2(__m256i in, __m256i prev) {
  const __m256i lowHalf = Set1Byte256(0x0F);
  // The 16 bytes before each lane: the high half of `prev`, then the low half of `in`.
  const __m256i before = _mm256_permute2x128_si256(prev, in, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(in, before, 15);
  const __m256i prev2 = _mm256_alignr_epi8(in, before, 14);
  const __m256i prev3 = _mm256_alignr_epi8(in, before, 13);
  const __m256i prevHigh =
      _mm256_shuffle_epi8(Table256(kPrevHighFlags), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), lowHalf));
  const __m256i prevLow = _mm256_shuffle_epi8(Table256(kPrevLowFlags), _mm256_and_si256(prev1, lowHalf));
  const __m256i high = _mm256_shuffle_epi8(Table256(kHighFlags), _mm256_and_si256(_mm256_srli_epi16(in, 4), lowHalf));
  const __m256i pairs = _mm256_and_si256(_mm256_and_si256(prevHigh, prevLow), high);
  const __m256i third = _mm256_subs_epu8(prev2, Set1Byte256(0xE0 - 0x80));
  const __m256i fourth = _mm256_subs_epu8(prev3, Set1Byte256(0xF0 - 0x80));
  const __m256i expected = _mm256_and_si256(_mm256_or_si256(third, fourth), Set1Byte256(0x80));
  return _mm256_xor_si256(pairs, expected);
}

U4_AVX2 inline __m256i Widen8AVX2(const TByte* at) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(at))));
}

// As CodePointsSSE, for the eight sequences that would start at `q`; reads
// q[0] to q[10].
U4_AVX2 inline __m256i CodePointsAVX2(const TByte* q) {
  const __m256i low6 = _mm256_set1_epi32(0x3F);
  const __m256i b0 = Widen8AVX2(q);
  const __m256i two = _mm256_or_si256(_mm256_slli_epi32(b0, 6), _mm256_and_si256(Widen8AVX2(q + 1), low6));
  const __m256i three = _mm256_or_si256(_mm256_slli_epi32(two, 6), _mm256_and_si256(Widen8AVX2(q + 2), low6));
  const __m256i four = _mm256_or_si256(_mm256_slli_epi32(three, 6), _mm256_and_si256(Widen8AVX2(q + 3), low6));
  __m256i value = _mm256_blendv_epi8(b0, _mm256_and_si256(two, _mm256_set1_epi32(0x7FF)),
                                     _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0x7F)));
  value = _mm256_blendv_epi8(value, _mm256_and_si256(three, _mm256_set1_epi32(0xFFFF)),
                             _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0xDF)));
  return _mm256_blendv_epi8(value, _mm256_and_si256(four, _mm256_set1_epi32(0x1FFFFF)),
                            _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0xEF)));
}

// As StoreLeadsSSE, for the 32 bytes at `p`; may write up to 32 slots.
U4_AVX2 inline void StoreLeadsAVX2(const TByte* p, std::uint32_t leads, UCS4Char* out) {
  for (int group = 0; group < 4; ++group) {
    const std::uint32_t set = leads >> (8 * group) & 0xFF;
    if (set == 0) continue;
    const __m256i values = CodePointsAVX2(p + std::ptrdiff_t{8} * group);
    Store256(out, _mm256_permutevar8x32_epi32(values, Load256(kPackOrder8.lanes[set])));
    out += std::popcount(set);
  }
}

// As StoreLeadsBMPSSE, sixteen at once.
U4_AVX2 inline void StoreLeadsBMPAVX2(const TByte* p, std::uint32_t leads, UCS4Char* out) {
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  for (int half = 0; half < 2; ++half) {
    const std::uint32_t set = leads >> (16 * half) & 0xFFFF;
    if (set == 0) continue;
    const TByte* const q = p + std::ptrdiff_t{16} * half;
    const __m256i b0 = _mm256_cvtepu8_epi16(Load128(q));
    const __m256i c1 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load128(q + 1)), low6);
    const __m256i c2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load128(q + 2)), low6);
    const __m256i two = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 6), c1), _mm256_set1_epi16(0x7FF));
    const __m256i three = _mm256_or_si256(_mm256_slli_epi16(two, 6), c2);
    __m256i value = _mm256_blendv_epi8(b0, two, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0x7F)));
    value = _mm256_blendv_epi8(value, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
    const std::uint32_t setLow = set & 0xFF;
    const std::uint32_t setHigh = set >> 8;
    const __m256i order = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kPackBytes8x16.bytes[setLow])),
                                                  Load128(kPackBytes8x16.bytes[setHigh]), 1);
    const __m256i packed = _mm256_shuffle_epi8(value, order);
    Store256(out, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(packed)));
    out += std::popcount(setLow);
    Store256(out, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(packed, 1)));
    out += std::popcount(setHigh);
  }
}

// As LeadMaskSSE, for 32 bytes.
U4_AVX2 inline std::uint32_t LeadMaskAVX2(__m256i in) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(in, Set1Byte256(0xBF))));
}

// As AtLeastSSE, for 32 bytes.
U4_AVX2 inline std::uint32_t AtLeastAVX2(__m256i in, int least) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(in, Set1Byte256(least)), in)));
}

// As EqualSSE, ContinuationSSE and ValidStartsSSE, for 32 bytes; reads up
// to p[34].
U4_AVX2 inline std::uint32_t EqualAVX2(__m256i in, int byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, Set1Byte256(byte))));
}

U4_AVX2 inline std::uint32_t ContinuationAVX2(__m256i in) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(Set1Byte256(0xC0), in)));
}

U4_AVX2 inline std::uint32_t ValidStartsAVX2(const TByte* p) {
  const __m256i in = Load256(p);
  const __m256i next = Load256(p + 1);
  TStartMasks masks;
  masks.ascii = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
  masks.leads = AtLeastAVX2(in, 0xC2) & ~AtLeastAVX2(in, 0xF5);
  masks.from3 = AtLeastAVX2(in, 0xE0);
  masks.from4 = AtLeastAVX2(in, 0xF0);
  masks.e0 = EqualAVX2(in, 0xE0);
  masks.ed = EqualAVX2(in, 0xED);
  masks.f0 = EqualAVX2(in, 0xF0);
  masks.f4 = EqualAVX2(in, 0xF4);
  masks.second = ContinuationAVX2(next);
  masks.secondFromA0 = AtLeastAVX2(next, 0xA0);
  masks.secondFrom90 = AtLeastAVX2(next, 0x90);
  masks.third = ContinuationAVX2(Load256(p + 2));
  masks.fourth = ContinuationAVX2(Load256(p + 3));
  return masks.ValidStarts();
}

// As DecodeBlocksSSE, in blocks of 32 bytes while at least 96 bytes and,
// when storing, 64 free slots remain.
template <bool kStore>
U4_AVX2 TBlockProgress DecodeBlocksAVX2(const TByte* p, const TByte* const end, UCS4Char* out, std::size_t room) {
  std::size_t count = 0;
  auto roomLeft = [&] { return end - p >= 96 && (!kStore || room - count >= 64); };
  if (!roomLeft()) return {p, count};
  __m256i block = Load256(p);
  __m256i flags = FlagsAVX2(block, _mm256_setzero_si256());  // nothing before the text
  while (roomLeft()) {
    const __m256i next = Load256(p + 32);
    const __m256i nextFlags = FlagsAVX2(next, block);
    const __m256i anyFlags = _mm256_or_si256(flags, nextFlags);
    if (_mm256_testz_si256(anyFlags, anyFlags) != 0 && _mm256_movemask_epi8(block) == 0) {
      if constexpr (kStore) {
        UCS4Char* const at = out + count;
        const __m128i low = _mm256_castsi256_si128(block);
        const __m128i high = _mm256_extracti128_si256(block, 1);
        Store256(at, _mm256_cvtepu8_epi32(low));
        Store256(at + 8, _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
        Store256(at + 16, _mm256_cvtepu8_epi32(high));
        Store256(at + 24, _mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
      }
      count += 32;
    } else {
      const std::uint32_t starts =
          _mm256_testz_si256(anyFlags, anyFlags) != 0 ? LeadMaskAVX2(block) : ValidStartsAVX2(p);
      if constexpr (kStore) {
        if ((AtLeastAVX2(block, 0xF0) & starts) == 0) {
          StoreLeadsBMPAVX2(p, starts, out + count);
        } else {
          StoreLeadsAVX2(p, starts, out + count);
        }
      }
      count += static_cast<std::size_t>(std::popcount(starts));
    }
    p += 32;
    block = next;
    flags = nextFlags;
  }
  return {p, count};
}

// As IsValidSSE, 64 bytes at a time.
U4_AVX2 bool IsValidAVX2(const TByte* p, std::size_t size) {
  const TByte* const end = p + size;
  __m256i prev = _mm256_setzero_si256();
  __m256i flags = _mm256_setzero_si256();
  const __m256i cutLimit =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF));
  __m256i cut = _mm256_setzero_si256();
  while (end - p >= 64) {
    const __m256i a = Load256(p);
    const __m256i b = Load256(p + 32);
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      flags = _mm256_or_si256(flags, cut);
      cut = _mm256_setzero_si256();
    } else {
      flags = _mm256_or_si256(flags, _mm256_or_si256(FlagsAVX2(a, prev), FlagsAVX2(b, a)));
      cut = _mm256_subs_epu8(b, cutLimit);
    }
    prev = b;
    p += 64;
  }
  alignas(32) TByte rest[64] = {};
  std::memcpy(rest, p, static_cast<std::size_t>(end - p));
  const __m256i a = Load256(rest);
  const __m256i b = Load256(rest + 32);
  flags = _mm256_or_si256(flags, _mm256_or_si256(FlagsAVX2(a, prev), FlagsAVX2(b, a)));
  return _mm256_testz_si256(flags, flags) != 0;
}

// As EncodeFourSSE, for eight code points; writes up to 32 bytes.
U4_AVX2 inline int EncodeEightAVX2(const UCS4Char* in, char* out) {
  __m256i cp = Load256(in);
  const __m256i tooLarge = _mm256_cmpeq_epi32(_mm256_max_epu32(cp, _mm256_set1_epi32(0x110000)), cp);
  cp = _mm256_blendv_epi8(cp, _mm256_set1_epi32(0xFFFD), tooLarge);
  const __m256i low6 = _mm256_set1_epi32(0x3F);
  const __m256i x0 = _mm256_and_si256(cp, low6);
  const __m256i x1 = _mm256_and_si256(_mm256_srli_epi32(cp, 6), low6);
  const __m256i x2 = _mm256_and_si256(_mm256_srli_epi32(cp, 12), low6);
  const __m256i two =
      _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x80C0), _mm256_srli_epi32(cp, 6)), _mm256_slli_epi32(x0, 8));
  const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x8080E0), _mm256_srli_epi32(cp, 12)),
                                        _mm256_or_si256(_mm256_slli_epi32(x1, 8), _mm256_slli_epi32(x0, 16)));
  const __m256i four = _mm256_or_si256(
      _mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0x808080F0u)), _mm256_srli_epi32(cp, 18)),
      _mm256_or_si256(_mm256_slli_epi32(x2, 8), _mm256_or_si256(_mm256_slli_epi32(x1, 16), _mm256_slli_epi32(x0, 24))));
  const __m256i ge2 = _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7F));
  const __m256i ge3 = _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7FF));
  const __m256i ge4 = _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0xFFFF));
  __m256i bytes = _mm256_blendv_epi8(cp, two, ge2);
  bytes = _mm256_blendv_epi8(bytes, three, ge3);
  bytes = _mm256_blendv_epi8(bytes, four, ge4);
  const int m2 = _mm256_movemask_ps(_mm256_castsi256_ps(ge2));
  const int m3 = _mm256_movemask_ps(_mm256_castsi256_ps(ge3));
  const int m4 = _mm256_movemask_ps(_mm256_castsi256_ps(ge4));
  const int setLow = kSpread4[m2 & 0xF] + kSpread4[m3 & 0xF] + kSpread4[m4 & 0xF];
  const int setHigh = kSpread4[m2 >> 4] + kSpread4[m3 >> 4] + kSpread4[m4 >> 4];
  const __m256i order = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kEncodeOrder.bytes[setLow])),
                                                Load128(kEncodeOrder.bytes[setHigh]), 1);
  const __m256i packed = _mm256_shuffle_epi8(bytes, order);
  const int lengthLow = kEncodeOrder.length[setLow];
  _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(out)), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(out + lengthLow)), _mm256_extracti128_si256(packed, 1));
  return lengthLow + kEncodeOrder.length[setHigh];
}

// As EncodeEightAVX2, for code points below U+10000 only: no 4-byte forms
// and no U+FFFD rule, so fewer steps.
U4_AVX2 inline int EncodeEightBMPAVX2(const UCS4Char* in, char* out) {
  const __m256i cp = Load256(in);
  const __m256i low6 = _mm256_set1_epi32(0x3F);
  const __m256i x0 = _mm256_and_si256(cp, low6);
  const __m256i x1 = _mm256_and_si256(_mm256_srli_epi32(cp, 6), low6);
  const __m256i two =
      _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x80C0), _mm256_srli_epi32(cp, 6)), _mm256_slli_epi32(x0, 8));
  const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x8080E0), _mm256_srli_epi32(cp, 12)),
                                        _mm256_or_si256(_mm256_slli_epi32(x1, 8), _mm256_slli_epi32(x0, 16)));
  const __m256i ge2 = _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7F));
  const __m256i ge3 = _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7FF));
  const __m256i bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(cp, two, ge2), three, ge3);
  const int m2 = _mm256_movemask_ps(_mm256_castsi256_ps(ge2));
  const int m3 = _mm256_movemask_ps(_mm256_castsi256_ps(ge3));
  const int setLow = kSpread4[m2 & 0xF] + kSpread4[m3 & 0xF];
  const int setHigh = kSpread4[m2 >> 4] + kSpread4[m3 >> 4];
  const __m256i order = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kEncodeOrder.bytes[setLow])),
                                                Load128(kEncodeOrder.bytes[setHigh]), 1);
  const __m256i packed = _mm256_shuffle_epi8(bytes, order);
  const int lengthLow = kEncodeOrder.length[setLow];
  _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(out)), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(out + lengthLow)), _mm256_extracti128_si256(packed, 1));
  return lengthLow + kEncodeOrder.length[setHigh];
}

// As EncodeSSE, 16 code points at a time.
U4_AVX2 std::size_t EncodeAVX2(const UCS4Char* in, std::size_t count, char* const out) {
  const UCS4Char* const end = in + count;
  char* at = out;
  const __m256i notAscii = _mm256_set1_epi32(~0x7F);
  const __m256i notBMP = _mm256_set1_epi32(~0xFFFF);
  while (end - in >= 16) {
    const __m256i a = Load256(in);
    const __m256i b = Load256(in + 8);
    if (_mm256_testz_si256(_mm256_or_si256(a, b), notAscii) != 0) {
      // Words in the order a0-3 b0-3 a4-7 b4-7 per lane pair; put each half in order.
      const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
      Store128(at, _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
      at += 16;
    } else if (_mm256_testz_si256(_mm256_or_si256(a, b), notBMP) != 0) {
      at += EncodeEightBMPAVX2(in, at);
      at += EncodeEightBMPAVX2(in + 8, at);
    } else {
      at += EncodeEightAVX2(in, at);
      at += EncodeEightAVX2(in + 8, at);
    }
    in += 16;
  }
  for (; in < end; ++in) at += EncodeInto(*in, at);
  return static_cast<std::size_t>(at - out);
}

// The number of bytes that are not continuation bytes (see CountLeadBytes).
U4_AVX2 std::size_t CountLeadBytesAVX2(const TByte* p, const TByte* const end) {
  std::size_t count = 0;
  const __m256i continuationTop = Set1Byte256(0xBF);
  while (end - p >= 64) {
    const auto a = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(Load256(p), continuationTop)));
    const auto b =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(Load256(p + 32), continuationTop)));
    count += static_cast<std::size_t>(std::popcount(std::uint64_t{b} << 32 | a));
    p += 64;
  }
  for (; p < end; ++p) count += (*p & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// --- AVX-512: validation in 64-byte blocks ------------------------------

U4_AVX512 inline __m512i Table512(const TByte (&table)[16]) {
  // The zero-masked forms: the plain ones start from an undefined value that
  // g++ 12 reports as uninitialized.
  return _mm512_maskz_broadcast_i32x4(0xFFFF,
                                      _mm_load_si128(static_cast<const __m128i*>(static_cast<const void*>(table))));
}

U4_AVX512 inline __m512i Set1Byte512(int value) { return _mm512_set1_epi8(static_cast<char>(value)); }

// A bit mask of the lowest `n` bits, all 64 from n = 64 on.
U4_AVX512 inline std::uint64_t LowBits64(std::ptrdiff_t n) {
  return n >= 64 ? ~std::uint64_t{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n));
}

// The bytes at `p` before `end` (at most 64), zero past it; reads nothing past `end`.
U4_AVX512 inline __m512i LoadUpTo512(const TByte* p, const TByte* end) {
  const std::ptrdiff_t left = end - p;
  if (left >= 64) return _mm512_loadu_si512(p);
  if (left <= 0) return _mm512_setzero_si512();
  return _mm512_maskz_loadu_epi8(LowBits64(left), p);
}

// As FlagsAVX2, for 64 bytes.
U4_AVX512 inline __m512i FlagsAVX512(__m512i in, __m512i prev) {
  const __m512i lowHalf = Set1Byte512(0x0F);
  // The 16 bytes before each lane: the last lane of `prev`, then the first three of `in`.
  const __m512i before = _mm512_maskz_alignr_epi64(0xFF, in, prev, 6);
  const __m512i prev1 = _mm512_alignr_epi8(in, before, 15);
  const __m512i prev2 = _mm512_alignr_epi8(in, before, 14);
  const __m512i prev3 = _mm512_alignr_epi8(in, before, 13);
  const __m512i prevHigh =
      _mm512_shuffle_epi8(Table512(kPrevHighFlags), _mm512_and_si512(_mm512_srli_epi16(prev1, 4), lowHalf));
  const __m512i prevLow = _mm512_shuffle_epi8(Table512(kPrevLowFlags), _mm512_and_si512(prev1, lowHalf));
  const __m512i high = _mm512_shuffle_epi8(Table512(kHighFlags), _mm512_and_si512(_mm512_srli_epi16(in, 4), lowHalf));
  const __m512i pairs = _mm512_and_si512(_mm512_and_si512(prevHigh, prevLow), high);
  const __m512i third = _mm512_subs_epu8(prev2, Set1Byte512(0xE0 - 0x80));
  const __m512i fourth = _mm512_subs_epu8(prev3, Set1Byte512(0xF0 - 0x80));
  const __m512i expected = _mm512_and_si512(_mm512_or_si512(third, fourth), Set1Byte512(0x80));
  return _mm512_xor_si512(pairs, expected);
}

// As IsValidAVX2, with one 64-byte check per block.
U4_AVX512 bool IsValidAVX512(const TByte* p, std::size_t size) {
  const TByte* const end = p + size;
  __m512i prev = _mm512_setzero_si512();
  __m512i flags = _mm512_setzero_si512();
  // Bytes that need more after the end of their block: the last three.
  alignas(64) TByte cutBytes[64];
  std::memset(cutBytes, 0xFF, sizeof cutBytes);
  cutBytes[61] = 0xEF;
  cutBytes[62] = 0xDF;
  cutBytes[63] = 0xBF;
  const __m512i cutLimit = _mm512_load_si512(cutBytes);
  __m512i cut = _mm512_setzero_si512();
  // Two blocks at a time: one test for both when they are ASCII.
  while (end - p >= 128) {
    const __m512i first = _mm512_loadu_si512(p);
    const __m512i second = _mm512_loadu_si512(p + 64);
    if (_mm512_movepi8_mask(_mm512_or_si512(first, second)) == 0) {
      flags = _mm512_or_si512(flags, cut);
      cut = _mm512_setzero_si512();
    } else {
      flags = _mm512_or_si512(flags, _mm512_or_si512(FlagsAVX512(first, prev), FlagsAVX512(second, first)));
      cut = _mm512_subs_epu8(second, cutLimit);
    }
    prev = second;
    p += 128;
  }
  // The rest, zero past the end: a sequence cut short by the end is then
  // followed by a zero byte, which the check flags.
  const __m512i first = LoadUpTo512(p, end);
  const __m512i second = LoadUpTo512(p + 64, end);
  flags = _mm512_or_si512(flags, _mm512_or_si512(FlagsAVX512(first, prev), FlagsAVX512(second, first)));
  return _mm512_test_epi8_mask(flags, flags) == 0;
}

// --- AVX-512: decoding and encoding 64 bytes at a time ---------------------
//
// Decoding marks the valid starts of every block that is not ASCII (no
// table check first): each block of 64 bytes marks them from its own bytes
// and the three after it, works out every byte's code point as if it led a
// sequence, and packs the marked ones together. Invalid bytes cost nothing
// extra, and the last bytes of the text go through the same steps with
// masked loads, which read nothing past the end.

// For a byte of C0 and above, indexed by its low six bits: the smallest and
// the largest byte that may follow it in a valid sequence. C0, C1 and F5 and
// above allow none (smallest above largest).
struct TSecondByteRange {
  alignas(64) TByte least[64];
  alignas(64) TByte most[64];
};

constexpr TSecondByteRange MakeSecondByteRange() {
  TSecondByteRange range{};
  for (int lead = 0xC0; lead <= 0xFF; ++lead) {
    int least = 0x80;
    int most = 0xBF;
    if (lead < 0xC2 || lead > 0xF4) {
      least = 0xFF;
      most = 0x00;
    }
    if (lead == 0xE0) least = 0xA0;  // shorter forms are overlong
    if (lead == 0xED) most = 0x9F;   // above are the surrogates
    if (lead == 0xF0) least = 0x90;  // shorter forms are overlong
    if (lead == 0xF4) most = 0x8F;   // above is beyond U+10FFFF
    range.least[lead & 0x3F] = static_cast<TByte>(least);
    range.most[lead & 0x3F] = static_cast<TByte>(most);
  }
  return range;
}

constexpr TSecondByteRange kSecondByteRange = MakeSecondByteRange();

// Byte indexes that put the four bytes from each of 16 positions into the
// 32-bit lane of that position, lead byte lowest: for positions 0-15, 16-31
// and 32-47 of a block, and for 48-63 out of the block loaded from three
// bytes on.
struct TSequenceGather {
  alignas(64) TByte bytes[4][64];
};

constexpr TSequenceGather MakeSequenceGather() {
  TSequenceGather gather{};
  for (int group = 0; group < 4; ++group) {
    const int first = 16 * group - (group == 3 ? 3 : 0);
    for (int k = 0; k < 64; ++k) gather.bytes[group][k] = static_cast<TByte>(first + k / 4 + k % 4);
  }
  return gather;
}

constexpr TSequenceGather kSequenceGather = MakeSequenceGather();

// Indexed by the high half of a lead byte: the bits of the four bytes of a
// lane that carry the value (the lead's own bits, then six of each byte
// after it), and how far the value put together from all four is shifted to
// drop the bytes after the sequence.
alignas(64) constexpr std::uint32_t kValueBits[16] = {
    0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F, 0x3F3F3F7F,
    0x3F3F3F3F, 0x3F3F3F3F, 0x3F3F3F3F, 0x3F3F3F3F, 0x3F3F3F1F, 0x3F3F3F1F, 0x3F3F3F0F, 0x3F3F3F07,
};
alignas(64) constexpr std::uint32_t kValueShift[16] = {18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0};

// The 64 bytes of a block and the three after it, each of the four
// starting one byte further on; zero past the end of the text.
struct TBlock512 {
  __m512i at0, at1, at2, at3;
};

// The positions of the block that start a valid sequence, as a bit mask; a
// zero byte after the end of the text cuts short any sequence it should
// continue. Positions at or past the end must be masked out by the caller.
U4_AVX512 inline std::uint64_t ValidStarts512(const TBlock512& b) {
  const __m512i continuationLimit = _mm512_set1_epi8(static_cast<char>(0xC0));
  const std::uint64_t ascii = ~_mm512_movepi8_mask(b.at0);
  const std::uint64_t lead = _mm512_cmpge_epu8_mask(b.at0, continuationLimit);
  const __m512i least = _mm512_permutexvar_epi8(b.at0, _mm512_load_si512(kSecondByteRange.least));
  const __m512i most = _mm512_permutexvar_epi8(b.at0, _mm512_load_si512(kSecondByteRange.most));
  const std::uint64_t second = _mm512_cmpge_epu8_mask(b.at1, least) & _mm512_cmple_epu8_mask(b.at1, most);
  // Signed, 80 to BF are the bytes below C0.
  const std::uint64_t third = _mm512_cmplt_epi8_mask(b.at2, continuationLimit);
  const std::uint64_t fourth = _mm512_cmplt_epi8_mask(b.at3, continuationLimit);
  const std::uint64_t needsThird = _mm512_cmpge_epu8_mask(b.at0, _mm512_set1_epi8(static_cast<char>(0xE0)));
  const std::uint64_t needsFourth = _mm512_cmpge_epu8_mask(b.at0, _mm512_set1_epi8(static_cast<char>(0xF0)));
  return ascii | (lead & second & (third | ~needsThird) & (fourth | ~needsFourth));
}

// The code points of the 16 sequences that would start at positions 16 *
// group onwards; valid only where a valid sequence starts.
U4_AVX512 inline __m512i CodePoints512(const TBlock512& b, int group) {
  const __m512i source = group < 3 ? b.at0 : b.at3;
  const __m512i word = _mm512_permutexvar_epi8(_mm512_load_si512(kSequenceGather.bytes[group]), source);
  const __m512i leadHigh = _mm512_srli_epi32(word, 4);  // only its low four bits index
  const __m512i bits = _mm512_and_si512(word, _mm512_permutexvar_epi32(leadHigh, _mm512_load_si512(kValueBits)));
  // Byte pairs to 12 bits (lead and third byte times 64), then to 24.
  const __m512i pairs = _mm512_maddubs_epi16(bits, _mm512_set1_epi16(0x0140));
  const __m512i value = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
  return _mm512_srlv_epi32(value, _mm512_permutexvar_epi32(leadHigh, _mm512_load_si512(kValueShift)));
}

U4_AVX512 inline TBlock512 LoadLastBlock512(const TByte* p, const TByte* end) {
  return {LoadUpTo512(p, end), LoadUpTo512(p + 1, end), LoadUpTo512(p + 2, end), LoadUpTo512(p + 3, end)};
}

// The block at `p`, whose first 64 bytes are `first`; reads up to p[66].
U4_AVX512 inline TBlock512 LoadBlock512(const TByte* p, __m512i first) {
  return {first, _mm512_loadu_si512(p + 1), _mm512_loadu_si512(p + 2), _mm512_loadu_si512(p + 3)};
}

// Stores the code points of the block's valid starts, `starts`, at `out`;
// may write up to 64 slots.
U4_AVX512 inline void StoreStarts512(const TBlock512& block, std::uint64_t starts, UCS4Char* out) {
#pragma GCC unroll 4
  for (int group = 0; group < 4; ++group) {
    const auto lanes = static_cast<__mmask16>(starts >> (16 * group));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(lanes, CodePoints512(block, group)));
    out += std::popcount(static_cast<unsigned>(lanes));
  }
}

// Decodes (or counts) all of [p, end) into `out`, which has room for `room`
// code points; returns the count.
template <bool kStore>
U4_AVX512 std::size_t Decode512(const TByte* p, const TByte* const end, UCS4Char* out, std::size_t room) {
  std::size_t count = 0;
  // Whole blocks, with full-width stores while 64 slots (128 for two) are free.
  while (end - p >= 67 && (!kStore || room - count >= 64)) {
    const __m512i first = _mm512_loadu_si512(p);
    if (_mm512_movepi8_mask(first) == 0) {
      if constexpr (kStore) {
        UCS4Char* const at = out + count;
        // Eight 32-byte stores: an output block seldom starts on a cache line,
        // and 64-byte stores would each straddle two.
#pragma GCC unroll 8
        for (std::ptrdiff_t k = 0; k < 64; k += 8) Store256(at + k, Widen8AVX2(p + k));
      }
      count += 64;
      p += 64;
      continue;
    }
    const TBlock512 block = LoadBlock512(p, first);
    const std::uint64_t starts = ValidStarts512(block);
    // Where the text and the room allow, the block after goes along: its
    // checks overlap this block's packing.
    if (end - p >= 64 + 67 && (!kStore || room - count >= 128)) {
      const TBlock512 after = LoadBlock512(p + 64, _mm512_loadu_si512(p + 64));
      const std::uint64_t startsAfter = ValidStarts512(after);
      if constexpr (kStore) {
        StoreStarts512(block, starts, out + count);
        StoreStarts512(after, startsAfter, out + count + std::popcount(starts));
      }
      count += static_cast<std::size_t>(std::popcount(starts) + std::popcount(startsAfter));
      p += 128;
      continue;
    }
    if constexpr (kStore) StoreStarts512(block, starts, out + count);
    count += static_cast<std::size_t>(std::popcount(starts));
    p += 64;
  }
  // The rest, with loads and stores masked to the text and the room.
  while (p < end) {
    const TBlock512 block = LoadLastBlock512(p, end);
    const std::uint64_t starts = ValidStarts512(block) & LowBits64(end - p);
    if constexpr (kStore) {
      for (int group = 0; group < 4; ++group) {
        const auto lanes = static_cast<__mmask16>(starts >> (16 * group));
        const int n = std::popcount(static_cast<unsigned>(lanes));
        _mm512_mask_storeu_epi32(out + count, static_cast<__mmask16>((1u << n) - 1),
                                 _mm512_maskz_compress_epi32(lanes, CodePoints512(block, group)));
        count += static_cast<std::size_t>(n);
      }
    } else {
      count += static_cast<std::size_t>(std::popcount(starts));
    }
    p += 64;
  }
  return count;
}

// For encoding, by the number of leading zero bits of a code point (0 to
// 31; values above U+10FFFF are made U+FFFD first), per byte of its form:
// where in the code point the byte's bits start, which of them it keeps and
// the marker bits it gets. Bytes past the form keep nothing.
struct TEncodeSteps {
  alignas(64) std::uint32_t from[32];
  alignas(64) std::uint32_t keep[32];
  alignas(64) std::uint32_t marker[32];
};

constexpr TEncodeSteps MakeEncodeSteps() {
  TEncodeSteps steps{};
  for (int zeros = 0; zeros < 32; ++zeros) {
    const int length = zeros >= 25 ? 1 : zeros >= 21 ? 2 : zeros >= 16 ? 3 : 4;
    constexpr std::uint32_t kLeadKeep[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr std::uint32_t kLeadMarker[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int k = 0; k < length; ++k) {
      const int shift = 8 * k;
      steps.from[zeros] |= static_cast<std::uint32_t>(6 * (length - 1 - k)) << shift;
      steps.keep[zeros] |= (k == 0 ? kLeadKeep[length] : 0x3Fu) << shift;
      steps.marker[zeros] |= (k == 0 ? kLeadMarker[length] : 0x80u) << shift;
    }
  }
  return steps;
}

constexpr TEncodeSteps kEncodeSteps = MakeEncodeSteps();

// A 32-entry table lookup for each lane of `index` (its low five bits).
U4_AVX512 inline __m512i Lookup32(const std::uint32_t (&table)[32], __m512i index) {
  return _mm512_permutex2var_epi32(_mm512_load_si512(table), index, _mm512_load_si512(table + 16));
}

// The UTF-8 form of 16 code points, each in its lane lead byte lowest (U+FFFD
// for values above U+10FFFF), and the bytes of the lanes that belong to it:
// bit 4 * lane + k for its byte k.
struct TEncoded512 {
  __m512i bytes;
  std::uint64_t used;
};

U4_AVX512 inline TEncoded512 EncodeSixteen512(__m512i cp) {
  cp = _mm512_mask_mov_epi32(cp, _mm512_cmpgt_epu32_mask(cp, _mm512_set1_epi32(0x10FFFF)), _mm512_set1_epi32(0xFFFD));
  const __m512i zeros = _mm512_lzcnt_epi32(_mm512_or_si512(cp, _mm512_set1_epi32(1)));
  // Byte offsets count within 64 bits: those of odd lanes start at 32.
  const __m512i from = _mm512_or_si512(Lookup32(kEncodeSteps.from, zeros), _mm512_set1_epi64(0x2020202000000000));
  const __m512i keep = Lookup32(kEncodeSteps.keep, zeros);
  const __m512i bits = _mm512_multishift_epi64_epi8(from, cp);
  // (bits & keep) | marker
  const __m512i bytes = _mm512_ternarylogic_epi32(bits, keep, Lookup32(kEncodeSteps.marker, zeros), 0xEA);
  return {bytes, _mm512_test_epi8_mask(keep, keep)};
}

// Encodes `count` code points at `in` into `out`, which has room for four
// bytes each; returns the bytes written.
U4_AVX512 std::size_t Encode512(const UCS4Char* in, std::size_t count, char* const out) {
  const UCS4Char* const end = in + count;
  char* at = out;
  const __m512i notAscii = _mm512_set1_epi32(~0x7F);
  // Each step writes 64 bytes at most, within the room of the 16 code points
  // it reads and those before. Only long runs of ASCII take the short way:
  // checking shorter ones costs more in wrong guesses than it saves.
  while (end - in >= 64) {
    const __m512i a = _mm512_loadu_si512(in);
    const __m512i b = _mm512_loadu_si512(in + 16);
    const __m512i c = _mm512_loadu_si512(in + 32);
    const __m512i d = _mm512_loadu_si512(in + 48);
    const __m512i all = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
    if (_mm512_test_epi32_mask(all, notAscii) == 0) {
      _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(at)), _mm512_cvtepi32_epi8(a));
      _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(at + 16)), _mm512_cvtepi32_epi8(b));
      _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(at + 32)), _mm512_cvtepi32_epi8(c));
      _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(at + 48)), _mm512_cvtepi32_epi8(d));
      at += 64;
    } else {
      for (const __m512i cp : {a, b, c, d}) {
        const TEncoded512 encoded = EncodeSixteen512(cp);
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(encoded.used, encoded.bytes));
        at += std::popcount(encoded.used);
      }
    }
    in += 64;
  }
  // The rest, with loads and stores masked to the code points and the room.
  while (in < end) {
    const std::ptrdiff_t left = std::min<std::ptrdiff_t>(end - in, 16);
    const auto lanes = static_cast<__mmask16>((1u << left) - 1);
    const TEncoded512 encoded = EncodeSixteen512(_mm512_maskz_loadu_epi32(lanes, in));
    const std::uint64_t used = encoded.used & LowBits64(4 * left);
    const int length = std::popcount(used);
    _mm512_mask_storeu_epi8(at, LowBits64(length), _mm512_maskz_compress_epi8(used, encoded.bytes));
    at += length;
    in += left;
  }
  return static_cast<std::size_t>(at - out);
}

#endif  // U4_UTF8_X86

// --- Choosing a path --------------------------------------------------------

// Texts shorter than this go straight to the sequence loop: the block paths
// would hand them back to it anyway.
constexpr std::size_t kBlockMinimum = 64;

detail::TUTF8Path DetectBestPath() {
#if defined(U4_UTF8_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
    return detail::TUTF8Path::kAVX512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return detail::TUTF8Path::kAVX2;
  if (__builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt")) return detail::TUTF8Path::kSSE42;
#endif
  return detail::TUTF8Path::kScalar;
}

std::atomic<detail::TUTF8Path>& PathSetting() {
  static std::atomic<detail::TUTF8Path> setting{detail::BestUTF8Path()};
  return setting;
}

detail::TUTF8Path ActivePath() { return PathSetting().load(std::memory_order_relaxed); }

// Decodes (or counts) `text` with the block path in use, then the sequence
// loop; `out` has room for `room` code points.
template <bool kStore>
std::size_t DecodeLong(std::string_view text, UCS4Char* out, std::size_t room) {
  const TByte* const begin = AsBytes(text.data());
  const TByte* const end = begin + text.size();
  TBlockProgress progress{begin, 0};
  switch (ActivePath()) {
#if defined(U4_UTF8_X86)
    case detail::TUTF8Path::kAVX512:
      return Decode512<kStore>(begin, end, out, room);
    case detail::TUTF8Path::kAVX2:
      progress = DecodeBlocksAVX2<kStore>(begin, end, out, room);
      break;
    case detail::TUTF8Path::kSSE42:
      progress = DecodeBlocksSSE<kStore>(begin, end, out, room);
      break;
#endif
    default:
      break;
  }
  return Walk < kStore ? TWalk::kDecode : TWalk::kCount > (progress.p, end, out, progress.count);
}

// Encodes `count` code points at `in` into `out`, which has room for four
// bytes each, with the path in use; returns the bytes written.
std::size_t EncodeAll(const UCS4Char* in, std::size_t count, char* const out) {
#if defined(U4_UTF8_X86)
  if (count >= 16) {
    switch (ActivePath()) {
      case detail::TUTF8Path::kAVX512:
        return Encode512(in, count, out);
      case detail::TUTF8Path::kAVX2:
        return EncodeAVX2(in, count, out);
      case detail::TUTF8Path::kSSE42:
        return EncodeSSE(in, count, out);
      default:
        break;
    }
  }
#endif
  char* at = out;
  for (std::size_t i = 0; i < count; ++i) {
    const UCS4Char codePoint = in[i];
    if (codePoint < 0x80) {
      *at++ = static_cast<char>(codePoint);
    } else {
      at += EncodeInto(codePoint, at);
    }
  }
  return static_cast<std::size_t>(at - out);
}

// CountLeadBytes with the path in use.
std::size_t LeadByteCount(const TByte* p, const TByte* const end) {
#if defined(U4_UTF8_X86)
  if (ActivePath() >= detail::TUTF8Path::kAVX2) return CountLeadBytesAVX2(p, end);
#endif
  return CountLeadBytes(p, end);
}

// Decodes `text` (already checked for size) into a new string.
IU4String* StringFromUTF8(std::string_view text) {
  if (text.empty()) return U4Empty();
  if (text.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    const std::size_t count = detail::DecodeUTF8(text, slots, kStackSlots);
    return U4FromArray({slots, count});
  }
  // A longer text is decoded straight into the block of a new string sized
  // by a count: no temporary array, whose fresh pages would cost as much as
  // the block's own. The AVX-512 path counts exactly as fast as the others
  // bound the count by the bytes that are not continuation bytes.
  const TByte* p = AsBytes(text.data());
  const std::size_t room =
      ActivePath() == detail::TUTF8Path::kAVX512 ? detail::CountUTF8(text) : LeadByteCount(p, p + text.size());
  if (room == 0) return U4Empty();
  detail::TNewString block(detail::CheckedU32(room));
  const std::size_t count = detail::DecodeUTF8(text, block.CodePoints(), room);
  return block.Finish(static_cast<std::uint32_t>(count));
}

}  // namespace

namespace detail {

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out, std::size_t room) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kDecode>(text, out);
  return DecodeLong<true>(text, out, room);
}

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kDecode>(text, out);
  return DecodeLong<true>(text, out, CountUTF8(text));
}

std::size_t CountUTF8(std::string_view text) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kCount>(text, nullptr);
  return DecodeLong<false>(text, nullptr, 0);
}

TU4ByteString EncodeUTF8(const UCS4Char* codePoints, std::size_t count) {
  if (count == 0) return TU4ByteString();
  CheckByteLength(count);  // at least one byte each
  // One pass into room for the worst case (4 bytes per code point; pages
  // never written are never touched), then one exact copy into the result.
  // Short texts use the stack.
  char stackRoom[kStackSlots * 4];
  std::unique_ptr<char[]> heapRoom;
  if (count > kStackSlots) heapRoom = std::make_unique_for_overwrite<char[]>(count * 4);
  char* const room = heapRoom ? heapRoom.get() : stackRoom;
  const std::size_t total = EncodeAll(codePoints, count, room);
  CheckByteLength(total);
  return TU4ByteString(std::string(room, total));
}

std::size_t EncodeUTF8Into(const UCS4Char* codePoints, std::size_t count, char* out) {
  return EncodeAll(codePoints, count, out);
}

TUTF8Path BestUTF8Path() {
  static const TUTF8Path best = DetectBestPath();
  return best;
}

bool SetUTF8PathForTesting(TUTF8Path path) {
  if (static_cast<int>(path) > static_cast<int>(BestUTF8Path())) return false;
  PathSetting().store(path, std::memory_order_relaxed);
  return true;
}

}  // namespace detail

bool U4DecodeUTF8Char(const char* p, UCS4Char& codePoint, std::int32_t& length) {
  if (p == nullptr) throw ERangeError();
  const TByte* bytes = AsBytes(p);
  const std::uint32_t lead = bytes[0];
  // Continuation bytes the lead asks for: none for ASCII and for bytes that
  // cannot lead (0x80 to 0xBF, 0xF8 to 0xFF).
  const int wanted = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : 0;
  // Gather them in order, stopping at the first byte that is not one:
  // nothing after it is read.
  std::uint32_t word = lead;
  for (int k = 1; k <= wanted && (bytes[k] & 0xC0) == 0x80; ++k) word |= std::uint32_t{bytes[k]} << (8 * k);
  const int decoded = DecodeSequence(word, codePoint);
  length = decoded != 0 ? decoded : 1;
  return decoded != 0;
}

IU4String* U4FromUTF8Buffer(const char* p, std::int64_t byteCount) {
  if (p == nullptr || byteCount <= 0) return U4Empty();
  // Byte positions are signed 32-bit: a longer input would pass the limit
  // while being decoded, so it is refused before anything is read.
  if (static_cast<std::uint64_t>(byteCount) > detail::kMaxUTF8Bytes) throw ERangeError();
  return StringFromUTF8(std::string_view(p, static_cast<std::size_t>(byteCount)));
}

IU4String* U4FromUTF8(std::string_view text) {
  CheckByteLength(text.size());
  return StringFromUTF8(text);
}

std::int32_t U4EncodeUTF8Char(UCS4Char codePoint, char (&out)[4]) { return EncodeInto(codePoint, out); }

TU4ByteString U4ToUTF8(const IU4String* S) {
  const detail::TCodePoints points(S);
  if (points.empty()) return TU4ByteString();
  return detail::EncodeUTF8(points.data(), points.size());
}

bool U4IsValidUTF8(std::string_view text) {
  CheckByteLength(text.size());
#if defined(U4_UTF8_X86)
  if (text.size() >= kBlockMinimum) {
    switch (ActivePath()) {
      case detail::TUTF8Path::kAVX512:
        return IsValidAVX512(AsBytes(text.data()), text.size());
      case detail::TUTF8Path::kAVX2:
        return IsValidAVX2(AsBytes(text.data()), text.size());
      case detail::TUTF8Path::kSSE42:
        return IsValidSSE(AsBytes(text.data()), text.size());
      default:
        break;
    }
  }
#endif
  return WalkAny<TWalk::kValidate>(text, nullptr) != kInvalid;
}

}  // namespace u4
