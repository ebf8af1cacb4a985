#include "u4utf8.h"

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

// Walks the bytes [p, end) one sequence at a time. In decoding mode it stores
// every valid code point at `out` (room for end - p of them), drops each
// invalid byte and returns the number stored. In validating mode it stores
// nothing and returns 0 at the first invalid byte, 1 when all are valid.
// Runs of ASCII go eight bytes at a time; this is where a wider path slots in.
template <bool kValidate>
std::size_t Walk(const TByte* p, const TByte* const end, UCS4Char* out) {
  UCS4Char* const first = out;
  UCS4Char codePoint;
  // While eight bytes remain, `out` may be written eight slots ahead: it
  // never runs ahead of `p`, and there is one slot per input byte.
  while (end - p >= 8) {
    const std::uint64_t high = HighBits8(p);
    if constexpr (!kValidate) {
      Widen8(p, out);
    }
    if (high == 0) {
      p += 8;
      if constexpr (!kValidate) out += 8;
      continue;
    }
    const int ascii = AsciiPrefix(high);
    p += ascii;
    if constexpr (!kValidate) out += ascii;
    // Stay here while sequences with a non-ASCII lead follow each other.
    while (end - p >= 4 && *p >= 0x80) {
      const int length = DecodeSequence(Load32(p), codePoint);
      if constexpr (kValidate) {
        if (length == 0) return 0;
        p += length;
      } else if (length != 0) {
        *out++ = codePoint;
        p += length;
      } else {
        ++p;
      }
    }
  }
  while (p < end) {
    if (*p < 0x80) {
      if constexpr (!kValidate) *out++ = *p;
      ++p;
      continue;
    }
    const int length = DecodeSequence(SequenceWord(p, end), codePoint);
    if constexpr (kValidate) {
      if (length == 0) return 0;
      p += length;
    } else if (length != 0) {
      *out++ = codePoint;
      p += length;
    } else {
      ++p;
    }
  }
  if constexpr (kValidate) {
    return 1;
  } else {
    return static_cast<std::size_t>(out - first);
  }
}

[[noreturn]] void RaiseRangeError() { throw ERangeError(); }

inline void CheckByteLength(std::size_t size) {
  if (size > detail::kMaxUTF8Bytes) [[unlikely]] RaiseRangeError();
}

// Writes the UTF-8 form of `codePoint` at `out` and returns its length.
int EncodeInto(UCS4Char codePoint, char* out) {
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

// Byte length of the UTF-8 form of `codePoint` (values above U+10FFFF take
// the three bytes of U+FFFD).
std::size_t EncodedLength(UCS4Char codePoint) {
  return 1 + std::size_t{codePoint >= 0x80} + std::size_t{codePoint >= 0x800} +
         std::size_t{codePoint - 0x10000u < 0x100000u};
}

// Decodes `text` (already checked for size) into a new string.
IU4String* StringFromUTF8(std::string_view text) {
  if (text.empty()) return U4Empty();
  if (text.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    const std::size_t count = detail::DecodeUTF8(text, slots);
    return U4FromArray({slots, count});
  }
  const auto slots = std::make_unique_for_overwrite<UCS4Char[]>(text.size());
  const std::size_t count = detail::DecodeUTF8(text, slots.get());
  return U4FromArray({slots.get(), count});
}

}  // namespace

namespace detail {

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out) {
  CheckByteLength(text.size());
  const TByte* p = AsBytes(text.data());
  return Walk<false>(p, p + text.size(), out);
}

TU4ByteString EncodeUTF8(const UCS4Char* codePoints, std::size_t count) {
  // First pass sizes the result exactly, so it is allocated once and never shrunk.
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += EncodedLength(codePoints[i]);
  CheckByteLength(total);
  std::string bytes(total, '\0');
  char* out = bytes.data();
  for (std::size_t i = 0; i < count; ++i) {
    const UCS4Char codePoint = codePoints[i];
    if (codePoint < 0x80) {
      *out++ = static_cast<char>(codePoint);
    } else {
      out += EncodeInto(codePoint, out);
    }
  }
  return TU4ByteString(std::move(bytes));
}

}  // namespace detail

bool U4DecodeUTF8Char(const char* p, UCS4Char& codePoint, std::int32_t& length) {
  if (p == nullptr) throw ERangeError();
  const TByte* bytes = AsBytes(p);
  const std::uint32_t lead = bytes[0];
  const int wanted = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  // Gather only the continuation bytes the lead asks for, stopping at the
  // first byte that is not one: nothing after it is read.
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
  const TByte* p = AsBytes(text.data());
  return Walk<true>(p, p + text.size(), nullptr) != 0;
}

}  // namespace u4
