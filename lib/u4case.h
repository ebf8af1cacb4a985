// u4case: case mapping of code points and strings.
//
// Mappings come from compiled-in tables built from the Unicode Character
// Database 16.0.0 (plus three later case pairs): simple one-to-one mappings for
// U+0000..U+FFFF, and upper-case expansions such as U+00DF to "SS". Code points
// above U+FFFF, and any other value without a mapping, map to themselves. The
// functions accept every 32-bit value and a null string wherever a string is
// taken; nothing here takes a lock or keeps state.
#pragma once

#include <cstdint>
#include <span>

#include "u4intf.h"

namespace u4 {

// TU4LocaleCase
//
// Tailors the case mappings. Only `lcTurkish` changes anything (the dotted and
// dotless i); `lcLithuanian` and `lcDutch` behave exactly as `lcDefault`.
enum TU4LocaleCase : std::uint8_t { lcDefault, lcTurkish, lcLithuanian, lcDutch };

// U4SimpleCaseMap
//
// One row per code point up to U+FFFF that has a simple case mapping, sorted
// by code point: {code point, lower, upper}, where 0 means "no mapping". The
// four title-case letters U+01C5, U+01C8, U+01CB and U+01F2 are the only rows
// with both mappings.
extern const UCS4Char U4SimpleCaseMap[2375][3];

// U4SpecialUpperMap
//
// The upper-case expansions, sorted by code point: {code point, first, second,
// third}, unused trailing fields 0. Every row expands to two or three code
// points. Only U4ToUpper applies them.
extern const UCS4Char U4SpecialUpperMap[40][4];

namespace detail {

// The simple mappings as two-stage tables of deltas over U+0000..U+FFFF,
// generated beside U4SimpleCaseMap (u4case_tables.inc) and checked against
// it: the 32 deltas of the block holding `c` start at
// index[c >> kCaseBlockShift] << kCaseBlockShift, and the mapping is
// (c + delta) mod 0x10000, exact since every key and mapping lies below
// U+10000. Inline, because callers map one code point at a time.
inline constexpr unsigned kCaseBlockShift = 5;
extern const std::uint8_t kLowerCaseIndex[0x10000 >> kCaseBlockShift];
extern const std::uint16_t kLowerCaseDelta[];
extern const std::uint8_t kUpperCaseIndex[0x10000 >> kCaseBlockShift];
extern const std::uint16_t kUpperCaseDelta[];

inline UCS4Char MapCase(const std::uint8_t* index, const std::uint16_t* delta, UCS4Char C) noexcept {
  if (C > 0xFFFF) return C;
  const UCS4Char blockStart = UCS4Char{index[C >> kCaseBlockShift]} << kCaseBlockShift;
  return (C + delta[blockStart | (C & ((UCS4Char{1} << kCaseBlockShift) - 1))]) & 0xFFFF;
}

}  // namespace detail

// U4CharToLower()
//
// The simple lower-case mapping of `C`, or `C` itself when it has none. With
// `lcTurkish`, U+0049 maps to U+0131 (dotless i).
//
// Example:
//   U4CharToLower(U'A')                  // U'a'
//   U4CharToLower(0x212A)                // U'k' (Kelvin sign)
//   U4CharToLower(U'I', lcTurkish)       // 0x0131
inline UCS4Char U4CharToLower(UCS4Char C) {
  return detail::MapCase(detail::kLowerCaseIndex, detail::kLowerCaseDelta, C);
}
UCS4Char U4CharToLower(UCS4Char C, TU4LocaleCase Locale);

// U4CharToUpper()
//
// The simple upper-case mapping of `C`, or `C` itself when it has none (so
// U+00DF stays). With `lcTurkish`, U+0069 maps to U+0130 (capital I with dot).
//
// Example:
//   U4CharToUpper(U'a')                  // U'A'
//   U4CharToUpper(0x00B5)                // 0x039C (micro sign to capital mu)
//   U4CharToUpper(U'i', lcTurkish)       // 0x0130
inline UCS4Char U4CharToUpper(UCS4Char C) {
  return detail::MapCase(detail::kUpperCaseIndex, detail::kUpperCaseDelta, C);
}
UCS4Char U4CharToUpper(UCS4Char C, TU4LocaleCase Locale);

// U4ToLower()
//
// `S` with every code point lower-cased under `Locale` (default `lcDefault`);
// always as long as `S`. A null or empty `S` gives null (not an empty string).
// The result is a new string (see TU4StringPool).
//
// Example:
//   U4ToLower(U4FromUTF8("ÀB"))              // "àb"
//   U4ToLower(U4FromUTF8("I"), lcTurkish)    // "ı"
//   U4ToLower(U4Empty())                     // null
IU4String* U4ToLower(const IU4String* S);
IU4String* U4ToLower(const IU4String* S, TU4LocaleCase Locale);

// U4ToUpper()
//
// `S` upper-cased under `Locale` (default `lcDefault`), with the expansions of
// U4SpecialUpperMap applied first, for every locale: the result has between
// one and three times as many code points as `S`. A null or empty `S` gives
// null. The result is a new string (see TU4StringPool).
//
// Example:
//   U4ToUpper(U4FromUTF8("straße"))          // "STRASSE"
//   U4ToUpper(U4FromUTF8("i"), lcTurkish)    // "İ"
//   U4ToUpper(nullptr)                       // null
IU4String* U4ToUpper(const IU4String* S);
IU4String* U4ToUpper(const IU4String* S, TU4LocaleCase Locale);

// U4SwapCase()
//
// `S` with upper-case letters lower-cased and lower-case letters upper-cased
// (simple mappings, no locale, no expansion); title-case letters and code
// points without case stay. A null or empty `S` gives null. The result is a
// new string (see TU4StringPool).
//
// Example:
//   U4SwapCase(U4FromUTF8("Hello"))          // "hELLO"
IU4String* U4SwapCase(const IU4String* S);

// U4IsUpper()
//
// True when `C` has a lower-case mapping (title-case letters count as upper).
bool U4IsUpper(UCS4Char C);

// U4IsLower()
//
// True when `C` has an upper-case mapping and no lower-case one. U+00DF is not
// lower case here: it has no simple upper-case mapping.
bool U4IsLower(UCS4Char C);

// U4IsLetter()
//
// True when `C` is upper or lower case, that is, has a simple case mapping.
// Letters without case (ideographs, Arabic, Hebrew, ...) are not letters here.
bool U4IsLetter(UCS4Char C);

// U4IsDigit()
//
// True for U'0' to U'9' only.
bool U4IsDigit(UCS4Char C);

// U4IsLetterOrDigit()
//
// U4IsLetter(C) or U4IsDigit(C).
bool U4IsLetterOrDigit(UCS4Char C);

// Internal: for tests.

// The index of `C`'s row in U4SimpleCaseMap (binary search), or -1.
std::int32_t U4FindSimpleCase(UCS4Char C);

// Writes the upper-case expansion of `C` to `out` and returns its length (2 or
// 3), or returns 0 without touching `out` when `C` has none. Raises
// ERangeError instead of writing past the end of `out`.
std::int32_t U4FindSpecialUpper(UCS4Char C, std::span<UCS4Char> out);

}  // namespace u4
