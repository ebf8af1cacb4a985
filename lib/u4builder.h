// u4builder: a growable buffer of code points for assembling text.
//
// Pieces (code points, strings, UTF-8 text, numbers, runs of spaces or tabs,
// line breaks) are copied into one buffer that grows by doubling. The builder
// validates nothing and raises no error of its own for ordinary use: reads
// outside the text give 0, counts of 0 or below are ignored. Only a size the
// doubling cannot reach within 2147483647 code points raises ERangeError,
// before anything changes.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string_view>

#include "u4intf.h"
#include "u4utf8.h"

namespace u4 {

// TU4StringBuilder
//
// Collects code points in a buffer it owns; whoever creates the builder owns
// it. `Capacity` starts at the initial capacity (at least 16) and only ever
// doubles, as often as a piece needs; `Clear` and `Truncate` change `Count`
// alone, so a cleared builder reuses its buffer. Code points are stored
// unchanged (surrogates, U+0000 and values above U+10FFFF included). Every
// piece is copied in, and every result is a new string: the builder keeps no
// reference to what it is given. One thread at a time.
//
// Example:
//   TU4StringBuilder b(64);
//   b.Append("Hello, ");       // UTF-8 text
//   b.Append(U'w');            // one code point
//   b.AppendInt(42);
//   b.AppendLine();
//   b.ToUTF8().Bytes();        // "Hello, w42\n"
//   b.Count();                 // 11
//   b.Capacity();              // 64
class TU4StringBuilder {
 public:
  // An empty builder whose capacity is `initialCapacity`, raised to 16.
  explicit TU4StringBuilder(std::int32_t initialCapacity);
  virtual ~TU4StringBuilder();

  TU4StringBuilder(const TU4StringBuilder&) = delete;
  TU4StringBuilder& operator=(const TU4StringBuilder&) = delete;
  TU4StringBuilder(TU4StringBuilder&&) = delete;
  TU4StringBuilder& operator=(TU4StringBuilder&&) = delete;

  // Appends one code point.
  void Append(UCS4Char codePoint) {
    if (FCount == FCapacity) Grow(std::int64_t{FCount} + 1);
    FBuffer[static_cast<std::size_t>(FCount)] = codePoint;
    ++FCount;
  }
  // Any other integer is taken as a code point too, so that `Append(0)` or
  // `Append('a')` means a code point rather than a null string.
  template <std::integral T>
  void Append(T codePoint) {
    Append(static_cast<UCS4Char>(codePoint));
  }
  // Appends the code points of `S`; null or empty appends nothing. A string
  // that exposes its storage block is copied in one move.
  void Append(const IU4String* S);
  // Appends the code points decoded from the UTF-8 `text`, dropping invalid
  // bytes as U4FromUTF8 does; Count and Capacity end as if the string
  // U4FromUTF8 makes of it were appended. Raises ERangeError above 2147483647
  // bytes.
  void Append(std::string_view text) {
    // Each code point takes at least one byte: text that fits the spare room
    // as bytes needs no growth and is decoded straight into the buffer.
    if (text.size() <= static_cast<std::size_t>(FCapacity - FCount)) {
      FCount += static_cast<std::int32_t>(
          detail::DecodeUTF8(text, FBuffer.get() + FCount, static_cast<std::size_t>(FCapacity - FCount)));
    } else {
      AppendGrowing(text);
    }
  }

  // Same as Append with a code point.
  void AppendCodePoint(UCS4Char codePoint) { Append(codePoint); }

  // Appends a line break, U+000A (never U+000D).
  void AppendLine();
  // Appends `S` (null appends nothing), then a line break.
  void AppendLine(const IU4String* S);
  // Appends the UTF-8 `text`, then a line break.
  void AppendLine(std::string_view text);

  // Appends `value` in decimal: "-" for negative values, no leading zeros.
  //   AppendInt(-42)         // "-42"
  //   AppendInt(INT64_MIN)   // "-9223372036854775808"
  void AppendInt(std::int64_t value);
  // Appends `value`'s 64-bit two's complement in upper-case hexadecimal,
  // filled with leading zeros to at least `minDigits` digits (0 counts as 1;
  // a negative count asks for none, so zero then appends nothing).
  //   AppendHex(255, 4)   // "00FF"
  //   AppendHex(291, 2)   // "123"
  //   AppendHex(-1, 1)    // "FFFFFFFFFFFFFFFF"
  //   AppendHex(0, -1)    // nothing
  void AppendHex(std::int64_t value, std::int32_t minDigits);
  // Appends `count` spaces (U+0020); 0 or below appends nothing.
  void AppendSpaces(std::int32_t count);
  // Appends `count` tabs (U+0009); 0 or below appends nothing.
  void AppendTabs(std::int32_t count);

  // Empties the builder; the buffer and Capacity stay.
  void Clear() noexcept { FCount = 0; }
  // Shortens the text to `newCount` code points (below 0 counts as 0); never
  // lengthens it. Capacity stays.
  void Truncate(std::int32_t newCount) noexcept;
  // Grows, by doubling, until Capacity >= `needed`; nothing when it already is.
  //   TU4StringBuilder(16).EnsureCapacity(100)  // Capacity 128
  void EnsureCapacity(std::int32_t needed);

  // A new string holding the text; a new empty string when there is none.
  IU4String* ToU4String() const;
  // The text as UTF-8 (code page 65001); values above U+10FFFF become U+FFFD.
  TU4ByteString ToUTF8() const;
  // The code point at `index`, or 0 when `index` is outside 0 .. Count - 1.
  UCS4Char Chars(std::int32_t index) const noexcept;

  std::int32_t Count() const noexcept { return FCount; }
  std::int32_t Capacity() const noexcept { return FCapacity; }

 private:
  // Doubles Capacity until it is at least `needed`. Raises ERangeError,
  // changing nothing, when that passes 2147483647.
  void Grow(std::int64_t needed);
  // Appends `count` copies of `codePoint`, growing at most once.
  void AppendRepeated(UCS4Char codePoint, std::int32_t count);
  // Appends UTF-8 text longer than the spare room.
  void AppendGrowing(std::string_view text);

  // Released with std::free: the buffer grows with std::realloc, which can
  // extend it in place or remap its pages instead of copying them.
  struct TFree {
    void operator()(UCS4Char* p) const noexcept;
  };
  std::unique_ptr<UCS4Char[], TFree> FBuffer;
  std::int32_t FCount = 0;
  std::int32_t FCapacity = 0;
};

}  // namespace u4
