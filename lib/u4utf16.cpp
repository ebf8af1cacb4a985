#include "u4utf16.h"

#include <string>

namespace u4 {
namespace {

// Short inputs are converted through the stack: no allocation besides the result.
constexpr std::size_t kStackSlots = 256;

[[noreturn]] void RaiseRangeError() { throw ERangeError(); }

void CheckUnitCount(std::size_t size) {
  if (size > detail::kMaxUTF16Units) [[unlikely]]
    RaiseRangeError();
}

bool IsSurrogate(char16_t unit) { return static_cast<char16_t>(unit - 0xD800) < 0x800; }
bool IsHighSurrogate(char16_t unit) { return static_cast<char16_t>(unit - 0xD800) < 0x400; }
bool IsLowSurrogate(char16_t unit) { return static_cast<char16_t>(unit - 0xDC00) < 0x400; }

UCS4Char Combine(char16_t high, char16_t low) {
  return 0x10000 + ((UCS4Char{high} - 0xD800) << 10) + (UCS4Char{low} - 0xDC00);
}

// The code units [p, end) one code point at a time: a unit outside the
// surrogates as it is, a high-low pair as one code point, any other surrogate
// dropped. Stores at out[count...] when kStore; returns the new count.
template <bool kStore>
std::size_t WalkUTF16(const char16_t* p, const char16_t* const end, UCS4Char* out, std::size_t count) {
  while (p < end) {
    const char16_t unit = *p;
    if (!IsSurrogate(unit)) {
      if constexpr (kStore) out[count] = unit;
      ++count;
      ++p;
    } else if (IsHighSurrogate(unit) && end - p >= 2 && IsLowSurrogate(p[1])) {
      if constexpr (kStore) out[count] = Combine(unit, p[1]);
      ++count;
      p += 2;
    } else {
      ++p;
    }
  }
  return count;
}

// The first unpaired surrogate in [p, end), or end.
const char16_t* FirstUnpaired(const char16_t* p, const char16_t* const end) {
  while (p < end) {
    const char16_t unit = *p;
    if (!IsSurrogate(unit)) {
      ++p;
    } else if (IsHighSurrogate(unit) && end - p >= 2 && IsLowSurrogate(p[1])) {
      p += 2;
    } else {
      return p;
    }
  }
  return end;
}

// Writes the UTF-16 form of `codePoint` at `out` and returns its length.
int EncodeInto(UCS4Char codePoint, char16_t* out) {
  if (codePoint < 0xD800 || (codePoint >= 0xE000 && codePoint < 0x10000)) {
    out[0] = static_cast<char16_t>(codePoint);
    return 1;
  }
  if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) {
    out[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return 2;
  }
  out[0] = 0xFFFD;
  return 1;
}

}  // namespace

namespace detail {

std::size_t CountUTF16(std::u16string_view text) {
  CheckUnitCount(text.size());
  return WalkUTF16<false>(text.data(), text.data() + text.size(), nullptr, 0);
}

std::size_t DecodeUTF16(std::u16string_view text, UCS4Char* out) {
  CheckUnitCount(text.size());
  return WalkUTF16<true>(text.data(), text.data() + text.size(), out, 0);
}

std::size_t UTF16Length(const UCS4Char* codePoints, std::size_t count) {
  std::size_t total = count;
  for (std::size_t i = 0; i < count; ++i) total += std::size_t{codePoints[i] - 0x10000 < 0x100000};
  return total;
}

std::size_t EncodeUTF16(const UCS4Char* codePoints, std::size_t count, char16_t* out) {
  char16_t* at = out;
  for (std::size_t i = 0; i < count; ++i) at += EncodeInto(codePoints[i], at);
  return static_cast<std::size_t>(at - out);
}

}  // namespace detail

IU4String* U4FromUTF16(std::u16string_view Text) {
  CheckUnitCount(Text.size());
  if (Text.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    return U4FromArray({slots, detail::DecodeUTF16(Text, slots)});
  }
  const std::size_t count = detail::CountUTF16(Text);
  if (count == 0) return U4Empty();
  detail::TNewBlock block(detail::CheckedU32(count));
  detail::DecodeUTF16(Text, block.CodePoints());
  return block.Finish(static_cast<std::uint32_t>(count));
}

std::u16string U4ToUTF16(const IU4String* S) {
  const detail::TCodePoints points(S);
  if (points.empty()) return {};
  const std::size_t units = detail::UTF16Length(points.data(), points.size());
  CheckUnitCount(units);
  std::u16string out(units, u'\0');
  detail::EncodeUTF16(points.data(), points.size(), out.data());
  return out;
}

bool U4IsValidUTF16(std::u16string_view Text) {
  CheckUnitCount(Text.size());
  const char16_t* const end = Text.data() + Text.size();
  return FirstUnpaired(Text.data(), end) == end;
}

}  // namespace u4
