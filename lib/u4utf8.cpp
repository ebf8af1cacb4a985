#include "u4utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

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
  if (size > detail::kMaxUTF8Bytes) [[unlikely]] RaiseRangeError();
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

// Decodes `text` (already checked for size) into a new string.
IU4String* StringFromUTF8(std::string_view text) {
  if (text.empty()) return U4Empty();
  if (text.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    const std::size_t count = detail::DecodeUTF8(text, slots);
    return U4FromArray({slots, count});
  }
  // A longer text is decoded straight into the block of a new string sized
  // by a quick count, which is exact for valid text: no temporary array,
  // whose fresh pages would cost as much as the block's own.
  const TByte* p = AsBytes(text.data());
  const std::size_t bound = CountLeadBytes(p, p + text.size());
  if (bound == 0) return U4Empty();
  auto s = std::make_unique<TU4String>(detail::CheckedU32(bound));
  // The block was just allocated writable by the zero-filled constructor;
  // Data only hands it out read-only. Nobody else sees the string yet.
  auto* block = const_cast<UCS4Char*>(s->Data());
  const std::size_t count = detail::DecodeUTF8(text, block + 1);
  if (count == bound) return detail::Adopt(s.release());
  // Invalid bytes were dropped: the block is too big, so copy the code points
  // into one of the exact size.
  return U4FromArray({block + 1, count});
}

}  // namespace

namespace detail {

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out) {
  CheckByteLength(text.size());
  return WalkAny<TWalk::kDecode>(text, out);
}

std::size_t CountUTF8(std::string_view text) {
  CheckByteLength(text.size());
  return WalkAny<TWalk::kCount>(text, nullptr);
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
  char* out = room;
  for (std::size_t i = 0; i < count; ++i) {
    const UCS4Char codePoint = codePoints[i];
    if (codePoint < 0x80) {
      *out++ = static_cast<char>(codePoint);
    } else {
      out += EncodeInto(codePoint, out);
    }
  }
  const auto total = static_cast<std::size_t>(out - room);
  CheckByteLength(total);
  return TU4ByteString(std::string(room, total));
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
  return WalkAny<TWalk::kValidate>(text, nullptr) != kInvalid;
}

}  // namespace u4
