#include "u4utf16.h"

#include <algorithm>
#include <bit>
#include <string>

#include "internal/dispatch.h"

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

// high * 1024 + low + kPairBias is the code point of a surrogate pair (modulo 2^32).
constexpr UCS4Char kPairBias = 0x10000u - (0xD800u << 10) - 0xDC00u;

UCS4Char Combine(char16_t high, char16_t low) { return (UCS4Char{high} << 10) + low + kPairBias; }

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

// The kernels, one file per instruction set, reached through the library's dispatch.

#include "utf16/scalar.inc"
#if defined(U4_X86)
#include "utf16/sse42.inc"
#include "utf16/avx2.inc"
#include "utf16/avx512.inc"
#endif

namespace detail {

std::size_t CountUTF16(std::u16string_view text) {
  CheckUnitCount(text.size());
  const TUTF16Census census = Active()->censusUTF16(text.data(), text.data() + text.size());
  return text.size() - census.surrogates + census.pairs;
}

std::size_t DecodeUTF16(std::u16string_view text, UCS4Char* out) {
  const std::size_t count = CountUTF16(text);
  return Active()->decodeUTF16(text.data(), text.data() + text.size(), out, count);
}

std::size_t UTF16Length(const UCS4Char* codePoints, std::size_t count) {
  return Active()->utf16Length(codePoints, count);
}

std::size_t EncodeUTF16(const UCS4Char* codePoints, std::size_t count, char16_t* out) {
  return Active()->encodeUTF16(codePoints, count, out, UTF16Length(codePoints, count));
}

}  // namespace detail

IU4String* U4FromUTF16(std::u16string_view Text) {
  const std::size_t count = detail::CountUTF16(Text);
  if (count == 0) return U4Empty();
  const char16_t* const end = Text.data() + Text.size();
  if (count <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    return U4FromArray({slots, detail::Active()->decodeUTF16(Text.data(), end, slots, count)});
  }
  detail::TNewString block(detail::CheckedU32(count));
  detail::Active()->decodeUTF16(Text.data(), end, block.CodePoints(), count);
  return block.Finish(static_cast<std::uint32_t>(count));
}

std::u16string U4ToUTF16(const IU4String* S) {
  const detail::TCodePoints points(S);
  if (points.empty()) return {};
  const detail::TKernels* const kernels = detail::Active();
  const std::size_t units = kernels->utf16Length(points.data(), points.size());
  CheckUnitCount(units);
  // Measured first, then encoded a stretch at a time into the stack and
  // appended: the peak is the result, and no unit of it is written twice.
  constexpr std::size_t kStretch = 2048;
  char16_t stretch[2 * kStretch];
  std::u16string out;
  out.reserve(units);
  for (std::size_t done = 0; done < points.size(); done += kStretch) {
    const std::size_t n = std::min(kStretch, points.size() - done);
    out.append(stretch, kernels->encodeUTF16(points.data() + done, n, stretch, 2 * kStretch));
  }
  return out;
}

bool U4IsValidUTF16(std::u16string_view Text) {
  CheckUnitCount(Text.size());
  const detail::TUTF16Census census = detail::Active()->censusUTF16(Text.data(), Text.data() + Text.size());
  return census.surrogates == 2 * census.pairs;
}

}  // namespace u4
