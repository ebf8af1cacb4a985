// u4utf16: conversion between UTF-16 and strings.
//
// The lossy rule of UTF-8 carried over: decoding never fails, a surrogate
// that is not half of a high-low pair is dropped on its own; encoding never
// fails, a value that is not a Unicode scalar value (a surrogate, or above
// U+10FFFF) becomes U+FFFD. Inputs and outputs beyond 2147483647 code units
// raise ERangeError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "u4intf.h"

namespace u4 {

// U4FromUTF16()
//
// A new string of the code points of `Text`: each code unit outside
// D800..DFFF as it is, each high surrogate (D800..DBFF) followed by a low one
// (DC00..DFFF) as the supplementary code point they encode; any other
// surrogate is dropped. Never null. Raises ERangeError above 2147483647 code
// units.
//
// Example:
//   U4FromUTF16(u"A\xD83D\xDE00")->Length()  // 2: 'A', U+1F600
//   U4FromUTF16(u"A\xDE00" "B")              // "AB" (a lone low surrogate)
IU4String* U4FromUTF16(std::u16string_view Text);

// U4ToUTF16()
//
// The UTF-16 form of `S`: code points below U+10000 as one code unit,
// U+10000..U+10FFFF as a surrogate pair, surrogates and values above U+10FFFF
// as U+FFFD. A null or empty `S` gives an empty string. Raises ERangeError
// when the result would exceed 2147483647 code units.
//
// Example:
//   U4ToUTF16(U4FromU32String(U"A\U0001F600"))  // u"A\xD83D\xDE00"
//   U4ToUTF16(U4FromChar(0xD800))               // u"\xFFFD"
std::u16string U4ToUTF16(const IU4String* S);

// U4IsValidUTF16()
//
// True when every surrogate of `Text` is half of a high-low pair; the empty
// text is valid.
//
// Example:
//   U4IsValidUTF16(u"\xD83D\xDE00")  // true
//   U4IsValidUTF16(u"\xDE00\xD83D")  // false (the wrong order)
bool U4IsValidUTF16(std::u16string_view Text);

// Internal: for tests.
namespace detail {

// Inputs and outputs longer than this raise ERangeError.
inline constexpr std::size_t kMaxUTF16Units = 2147483647;

// The number of code points DecodeUTF16 makes of `text`.
std::size_t CountUTF16(std::u16string_view text);

// Decodes `text` into `out`, which has room for exactly CountUTF16(text) code
// points, and returns that number.
std::size_t DecodeUTF16(std::u16string_view text, UCS4Char* out);

// The number of code units of the UTF-16 form of `codePoints`.
std::size_t UTF16Length(const UCS4Char* codePoints, std::size_t count);

// Writes the UTF-16 form of `codePoints` to `out`, which has room for exactly
// UTF16Length(codePoints, count) code units, and returns that number.
std::size_t EncodeUTF16(const UCS4Char* codePoints, std::size_t count, char16_t* out);

}  // namespace detail
}  // namespace u4
