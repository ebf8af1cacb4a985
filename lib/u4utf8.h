// u4utf8: conversion between UTF-8 bytes and strings.
//
// Decoding never fails on bad input: every byte that does not start a valid
// sequence (bad lead byte, missing continuation byte, overlong form,
// surrogate, value above U+10FFFF) is dropped on its own and decoding goes on
// with the next byte; no replacement character is inserted. A zero byte is an
// ordinary code point. Encoding never fails either: values above U+10FFFF
// become U+FFFD. Inputs and outputs beyond 2147483647 bytes raise ERangeError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "u4intf.h"

namespace u4 {

// TU4ByteString
//
// A byte string tagged with a code page; the library makes only UTF-8 ones
// (code page 65001). The bytes live in a std::string, so a zero byte always
// follows the last one. Converts implicitly to std::string_view, so a result
// of U4ToUTF8 can be passed straight back to U4FromUTF8.
//
// Example:
//   TU4ByteString t = U4ToUTF8(U4FromUTF8("€"));
//   t.Bytes();     // "\xE2\x82\xAC"
//   t.CodePage();  // 65001
class TU4ByteString {
 public:
  static constexpr std::uint16_t kCodePageUTF8 = 65001;

  // Empty, tagged UTF-8.
  TU4ByteString() = default;
  explicit TU4ByteString(std::string bytes, std::uint16_t codePage = kCodePageUTF8)
      : FBytes(std::move(bytes)), FCodePage(codePage) {}

  const std::string& Bytes() const noexcept { return FBytes; }
  std::uint16_t CodePage() const noexcept { return FCodePage; }
  operator std::string_view() const noexcept { return FBytes; }

  friend bool operator==(const TU4ByteString&, const TU4ByteString&) = default;

 private:
  std::string FBytes;
  std::uint16_t FCodePage = kCodePageUTF8;
};

// U4DecodeUTF8Char()
//
// Decodes the one sequence that starts at `p` into `codePoint` and its byte
// count into `length`, and returns whether it is valid. On failure `length`
// is 1 (a caller that goes on skips one byte) and `codePoint` is 0 for a bad
// byte pattern, or the computed value for an overlong form, a surrogate or a
// value above U+10FFFF. Continuation bytes are read in order and reading
// stops at the first byte that is not one, so a zero byte after the input
// (as std::string and TU4ByteString keep) ends any sequence cut short. A null
// `p` raises ERangeError.
//
// Example:
//   U4DecodeUTF8Char("\xC3\xA9", cp, len)  // true, cp 0xE9, len 2
//   U4DecodeUTF8Char("\xC1\xBF", cp, len)  // false, cp 0x7F, len 1
bool U4DecodeUTF8Char(const char* p, UCS4Char& codePoint, std::int32_t& length);

// As above, for the sequence at the start of `Text`, reading nothing past its
// end: a sequence the end cuts short is invalid. An empty `Text` gives false,
// `codePoint` 0 and `length` 0.
//
// Example:
//   U4DecodeUTF8Char(std::string_view("\xE2\x82", 2), cp, len)  // false, len 1
bool U4DecodeUTF8Char(std::string_view Text, UCS4Char& codePoint, std::int32_t& length);

// U4FromUTF8Buffer()
//
// A new string of the code points decoded from the `byteCount` bytes at `p`;
// invalid bytes are dropped. The end of the buffer cuts a sequence short, so
// nothing past it is read. A null `p` or a count of 0 or less gives an empty
// string; never null. Raises ERangeError above 2147483647 bytes.
//
// Example:
//   U4FromUTF8Buffer("A\xFF" "B", 3)   // "AB"
//   U4FromUTF8Buffer("\xE2\x82\xAC", 2)  // "" (the sequence needs a third byte)
IU4String* U4FromUTF8Buffer(const char* p, std::int64_t byteCount);

// U4FromUTF8()
//
// A new string of the code points decoded from `text` (see U4FromUTF8Buffer);
// never null. Nothing past the end of the view is read.
//
// Example:
//   U4FromUTF8("Hello, мир!")->Length()  // 11
//   U4FromUTF8("\xED\xA0\x80")           // "" (a surrogate: all three bytes dropped)
IU4String* U4FromUTF8(std::string_view text);

// U4FromUTF8Replacing()
//
// As U4FromUTF8, but each maximal ill-formed subsequence becomes one U+FFFD
// instead of being dropped: a lead byte with as many of its continuation
// bytes as could still begin a valid sequence is one subsequence, any other
// byte that starts no valid sequence is one on its own (the practice Unicode
// recommends, "substitution of maximal subparts"). Never null; raises
// ERangeError above 2147483647 bytes.
//
// Example:
//   U4FromUTF8Replacing("caf\xE9!")         // "caf\uFFFD!"
//   U4FromUTF8Replacing("\xE2\x82\x41")     // "\uFFFDA" (one subsequence)
//   U4FromUTF8Replacing("\xED\xA0\x80")     // "\uFFFD\uFFFD\uFFFD" (ED A0 begins nothing valid)
IU4String* U4FromUTF8Replacing(std::string_view Text);

// U4FirstInvalidUTF8()
//
// The byte offset in `Text` of the first byte that U4FromUTF8 drops (one that
// starts no valid sequence and belongs to none), or -1 when `Text` is valid.
// Raises ERangeError above 2147483647 bytes.
//
// Example:
//   U4FirstInvalidUTF8("na\xEFve")  // 2
//   U4FirstInvalidUTF8("naïve")     // -1
std::int64_t U4FirstInvalidUTF8(std::string_view Text);

// U4InvalidUTF8Count()
//
// The number of bytes of `Text` that U4FromUTF8 drops; 0 when `Text` is
// valid. Raises ERangeError above 2147483647 bytes.
//
// Example:
//   U4InvalidUTF8Count("caf\xE9 na\xEFve")  // 2
//   U4InvalidUTF8Count("\xED\xA0\x80")      // 3
std::int64_t U4InvalidUTF8Count(std::string_view Text);

// U4EncodeUTF8Char()
//
// Writes the UTF-8 form of `codePoint` to the start of `out` and returns the
// number of bytes written (1 to 4); the rest of `out` is left as it was.
// Surrogates are encoded as they are; values of 0x110000 and above give
// U+FFFD (EF BF BD).
//
// Example:
//   char out[4];
//   U4EncodeUTF8Char(0x20AC, out)  // 3: E2 82 AC
std::int32_t U4EncodeUTF8Char(UCS4Char codePoint, char (&out)[4]);

// U4ToUTF8()
//
// The UTF-8 form of `S`, tagged code page 65001. A null or empty `S` gives an
// empty byte string. Raises ERangeError when the result would exceed
// 2147483647 bytes.
//
// Example:
//   U4ToUTF8(U4FromUTF8("A€")).Bytes()  // "A\xE2\x82\xAC"
TU4ByteString U4ToUTF8(const IU4String* S);

// U4IsValidUTF8()
//
// True when `text` is made only of valid sequences; the empty text is valid.
// Raises ERangeError above 2147483647 bytes.
//
// Example:
//   U4IsValidUTF8("A\xE2\x82\xAC")  // true
//   U4IsValidUTF8("\xC0\x80")       // false (overlong)
bool U4IsValidUTF8(std::string_view text);

// Internal: for tests.
//
// Also shared with the builder.
namespace detail {

// Inputs longer than this raise ERangeError: byte positions are signed 32-bit.
inline constexpr std::size_t kMaxUTF8Bytes = 2147483647;

// Decodes `text` into `out`, dropping invalid bytes one at a time, and
// returns the number of code points written: exactly CountUTF8(text), at most
// text.size(). `out` has room for `room` code points, at least that many; the
// fast paths may use the slots past the result as scratch space, never past
// `room`. Reads nothing outside `text`. Raises ERangeError, before writing
// anything, when text.size() exceeds kMaxUTF8Bytes. The one decoding loop of
// the library.
std::size_t DecodeUTF8(std::string_view text, UCS4Char* out, std::size_t room);

// As above for an `out` with room for exactly CountUTF8(text) code points:
// nothing is written past them.
std::size_t DecodeUTF8(std::string_view text, UCS4Char* out);

// The number of code points DecodeUTF8 makes of `text`, without storing them.
// Raises ERangeError as DecodeUTF8 does.
std::size_t CountUTF8(std::string_view text);

// As DecodeUTF8 with the U+FFFD rule of U4FromUTF8Replacing: `out` has room
// for `room` code points, at least CountUTF8Replacing(text) (text.size() is
// always enough); nothing is written past them.
std::size_t DecodeUTF8Replacing(std::string_view text, UCS4Char* out, std::size_t room);

// The number of code points DecodeUTF8Replacing makes of `text`.
std::size_t CountUTF8Replacing(std::string_view text);

// The UTF-8 form of `codePoints` (encoded as U4EncodeUTF8Char does), made
// by measuring first: it needs no memory beyond the result and a few bytes.
TU4ByteString EncodeUTF8(const UCS4Char* codePoints, std::size_t count);

// The number of bytes of the UTF-8 form of `codePoints`.
std::size_t UTF8Length(const UCS4Char* codePoints, std::size_t count);

// Writes the UTF-8 form of `codePoints` to `out`, which has room for four
// bytes each (all of which may be used as scratch space), and returns the
// number of bytes of the result. No size limit.
std::size_t EncodeUTF8Into(const UCS4Char* codePoints, std::size_t count, char* out);

}  // namespace detail
}  // namespace u4
