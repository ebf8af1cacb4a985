/*
 * Implements the builder's appends over one buffer taken with malloc. Each append that may need
 * room calls Grow first, and only then writes and raises FCount, so a Grow that raises leaves the
 * text and count as they were. UTF-8 text that fits the spare room as bytes is decoded by the
 * inline Append in the header; longer text comes to AppendGrowing, which counts code points before
 * growing. ToU4String and ToUTF8 copy out the first FCount code points, and the builder keeps its
 * buffer.
 */
#include "u4builder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace u4 {
namespace {

constexpr std::int32_t kMinCapacity = 16;
constexpr std::int64_t kMaxCapacity = std::numeric_limits<std::int32_t>::max();

constexpr UCS4Char kLineFeed = 0x0A;

}  // namespace

void TU4StringBuilder::TFree::operator()(UCS4Char* p) const noexcept { std::free(p); }

TU4StringBuilder::TU4StringBuilder(std::int32_t initialCapacity) : FCapacity(std::max(initialCapacity, kMinCapacity)) {
  FBuffer.reset(static_cast<UCS4Char*>(std::malloc(static_cast<std::size_t>(FCapacity) * sizeof(UCS4Char))));
  if (!FBuffer) throw std::bad_alloc();
}

TU4StringBuilder::~TU4StringBuilder() = default;

void TU4StringBuilder::Grow(std::int64_t needed) {
  if (needed <= FCapacity) return;
  std::int64_t capacity = FCapacity;
  while (capacity < needed) capacity *= 2;
  if (capacity > kMaxCapacity) throw ERangeError();
  // On failure realloc leaves the old buffer as it was: nothing changes.
  void* grown = std::realloc(FBuffer.get(), static_cast<std::size_t>(capacity) * sizeof(UCS4Char));
  if (grown == nullptr) throw std::bad_alloc();
  // The old block was already moved or freed by realloc, so the pointer is released first;
  // resetting without it would make the deleter free that block a second time.
  static_cast<void>(FBuffer.release());
  FBuffer.reset(static_cast<UCS4Char*>(grown));
  FCapacity = static_cast<std::int32_t>(capacity);
}

void TU4StringBuilder::AppendRepeated(UCS4Char codePoint, std::int32_t count) {
  if (count <= 0) return;
  Grow(std::int64_t{FCount} + count);
  std::fill_n(FBuffer.get() + FCount, count, codePoint);
  FCount += count;
}

void TU4StringBuilder::Append(const IU4String* S) {
  if (S == nullptr) return;
  const std::int32_t length = S->Length();
  if (length == 0) return;
  // Grown before anything is read; read in place, straight into the buffer.
  Grow(std::int64_t{FCount} + length);
  const detail::TCodePoints points(S, detail::kInPlace);
  // Room was grown for exactly `length` code points, so a string whose code point count disagrees
  // with Length is refused before anything is written.
  if (points.size() != static_cast<std::uint32_t>(length)) throw ERangeError();
  UCS4Char* const out = FBuffer.get() + FCount;
  if (points.InBlock()) {
    std::memcpy(out, points.data(), static_cast<std::size_t>(length) * sizeof(UCS4Char));
  } else {
    for (std::uint32_t i = 0; i < points.size(); ++i) out[i] = points[i];
  }
  FCount += length;
}

void TU4StringBuilder::AppendGrowing(std::string_view text) {
  if (text.size() > detail::kMaxUTF8Bytes) throw ERangeError();
  // The growth depends on the number of code points, as it would for the
  // converted string: count them first, then decode straight into the buffer.
  const std::size_t count = detail::CountUTF8(text);
  if (count == 0) return;
  Grow(std::int64_t{FCount} + static_cast<std::int64_t>(count));
  // The count guarantees the spare room holds every decoded code point; FCount grows by what
  // DecodeUTF8 reports it wrote.
  FCount += static_cast<std::int32_t>(
      detail::DecodeUTF8(text, FBuffer.get() + FCount, static_cast<std::size_t>(FCapacity - FCount)));
}

void TU4StringBuilder::AppendLine() { Append(kLineFeed); }

void TU4StringBuilder::AppendLine(const IU4String* S) {
  Append(S);
  Append(kLineFeed);
}

void TU4StringBuilder::AppendLine(std::string_view text) {
  Append(text);
  Append(kLineFeed);
}

void TU4StringBuilder::AppendInt(std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TU4StringBuilder::AppendHex(std::int64_t value, std::int32_t minDigits) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint64_t>(value);
  // Four bits per hex digit, rounded up: 255 has bit width 8, so 2 digits; 291 has 9, so 3; zero
  // has 0.
  const std::int64_t significant = (std::bit_width(bits) + 3) / 4;
  // A minDigits of 0 becomes 1 and a negative one becomes 0, so AppendHex(0, -1) reaches zero
  // digits and returns below.
  const std::int64_t fixed = minDigits == 0 ? 1 : std::max(minDigits, 0);
  const std::int64_t digits = std::max(fixed, significant);
  if (digits == 0) return;
  Grow(std::int64_t{FCount} + digits);
  // Written straight into the buffer, most significant digit first; digits
  // above the sixteen of a 64-bit value are zeros.
  UCS4Char* out = FBuffer.get() + FCount;
  for (std::int64_t k = digits - 1; k >= 0; --k) {
    *out++ = static_cast<UCS4Char>(static_cast<unsigned char>(k < 16 ? kHexDigits[bits >> (4 * k) & 0xF] : '0'));
  }
  FCount += static_cast<std::int32_t>(digits);
}

void TU4StringBuilder::AppendSpaces(std::int32_t count) { AppendRepeated(0x20, count); }

void TU4StringBuilder::AppendTabs(std::int32_t count) { AppendRepeated(0x09, count); }

void TU4StringBuilder::Truncate(std::int32_t newCount) noexcept {
  // Only shortens the text: a larger newCount leaves it as it is, and a negative one empties it.
  if (newCount < FCount) FCount = std::max(newCount, 0);
}

void TU4StringBuilder::EnsureCapacity(std::int32_t needed) { Grow(needed); }

IU4String* TU4StringBuilder::ToU4String() const {
  // An empty builder yields U4Empty() rather than a string made from the buffer.
  if (FCount == 0) return U4Empty();
  return U4FromBuffer(FBuffer.get(), static_cast<std::uint32_t>(FCount));
}

TU4ByteString TU4StringBuilder::ToUTF8() const {
  // Encodes the buffer itself: same bytes as U4ToUTF8(ToU4String()), with no
  // intermediate string.
  return detail::EncodeUTF8(FBuffer.get(), static_cast<std::size_t>(FCount));
}

UCS4Char TU4StringBuilder::Chars(std::int32_t index) const noexcept {
  // Out-of-range reads give 0, which is indistinguishable from a stored U+0000.
  if (index < 0 || index >= FCount) return 0;
  return FBuffer[static_cast<std::size_t>(index)];
}

}  // namespace u4
