// u4case: case mapping of code points and strings, comparators, and the
// sorting and searching of string arrays.
//
// Mappings come from compiled-in tables built from the Unicode Character
// Database 16.0.0 (plus three later case pairs): simple one-to-one mappings for
// U+0000..U+FFFF, and upper-case expansions such as U+00DF to "SS". Code points
// above U+FFFF, and any other value without a mapping, map to themselves. The
// functions accept every 32-bit value and a null string wherever a string is
// taken; nothing here takes a lock or keeps state. Comparators treat a null
// string like the empty one; array positions are signed 32-bit.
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

// ---------------------------------------------------------------------------
// Comparators

// TU4CompareFunc
//
// An order on strings: negative when `A` orders before `B`, 0 when they order
// alike, positive when `A` orders after `B`. Either argument may be null. The
// sorts and searches below look only at the sign. The five comparators here
// return exactly -1, 0 or 1, treat null like the empty string, read their
// arguments without allocating, and raise only what `Length` raises (a count
// above 2147483647) and, for the dictionary order, ERangeError for a value
// whose sort key does not fit (see U4CharSortKey).
using TU4CompareFunc = std::int32_t (*)(const IU4String* A, const IU4String* B);

// U4CompareOrdinal()
//
// Code point by code point as unsigned values, then the shorter first: the
// order of IU4String::CompareTo, with a null `A` allowed.
//
// Example:
//   U4CompareOrdinal(U4FromUTF8("ab"), U4FromUTF8("abc"))   // -1
//   U4CompareOrdinal(U4FromChar(0x10000), U4FromChar(0xFFFF))  // 1
//   U4CompareOrdinal(nullptr, U4Empty())                     // 0
std::int32_t U4CompareOrdinal(const IU4String* A, const IU4String* B);

// U4CompareIgnoreCase()
//
// As U4CompareOrdinal over the simple lower-case mappings (no locale, no
// expansion: U+00DF and "ss" differ).
//
// Example:
//   U4CompareIgnoreCase(U4FromUTF8("ABC"), U4FromUTF8("abc"))  // 0
//   U4CompareIgnoreCase(U4FromUTF8("I"), U4FromUTF8("ı"))      // -1
std::int32_t U4CompareIgnoreCase(const IU4String* A, const IU4String* B);

// U4CompareNatural()
//
// Where both strings hold a run of ASCII digits at the same place, the runs
// compare by their exact numeric value, however many digits they have, and
// runs of equal value by length (fewer leading zeros first). Elsewhere code
// points compare by their simple lower-case mappings; the first two that
// differ only in case decide at once by code point (upper case first). A
// string that runs out first orders first.
//
// Example:
//   U4CompareNatural(U4FromUTF8("file2"), U4FromUTF8("file10"))   // -1
//   U4CompareNatural(U4FromUTF8("file10"), U4FromUTF8("file010")) // -1
//   U4CompareNatural(U4FromUTF8("Ab"), U4FromUTF8("aa"))          // -1
//   U4CompareNatural(U4FromUTF8("18446744073709551616"), U4FromUTF8("1"))  // 1
std::int32_t U4CompareNatural(const IU4String* A, const IU4String* B);

// U4CompareNaturalIgnoreCase()
//
// As U4CompareNatural, but code points with the same lower-case mapping are
// equal: case never decides.
//
// Example:
//   U4CompareNaturalIgnoreCase(U4FromUTF8("Ab"), U4FromUTF8("aa"))  // 1
//   U4CompareNaturalIgnoreCase(U4FromUTF8("A"), U4FromUTF8("a"))    // 0
std::int32_t U4CompareNaturalIgnoreCase(const IU4String* A, const IU4String* B);

// U4CompareDictionary()
//
// Code point by code point by U4CharSortKey: space, tab, ASCII punctuation,
// ASCII digits, then everything else by its lower-case mapping. Two different
// code points with the same key (case forms such as "A" and "a", or "K" and
// the Kelvin sign U+212A) order the one that is its own lower-case mapping
// after the other, and by code point when both or neither are. Then the
// shorter first. Raises ERangeError where U4CharSortKey does.
//
// Example:
//   U4CompareDictionary(U4FromUTF8("a-b"), U4FromUTF8("a1b"))      // -1
//   U4CompareDictionary(U4FromUTF8("apple"), U4FromUTF8("Zebra"))  // -1
//   U4CompareDictionary(U4FromUTF8("Apple"), U4FromUTF8("apple"))  // -1
//   U4CompareDictionary(U4FromUTF8("K"), U4FromChar(0x212A))       // -1
std::int32_t U4CompareDictionary(const IU4String* A, const IU4String* B);

// ---------------------------------------------------------------------------
// Sorting and searching string arrays
//
// The sorts rearrange the caller's array in place and the searches only read
// it; none copies, makes or releases a string. Elements may be null. Every
// element access is checked, so a comparator that does not order consistently
// gives an unspecified order or ERangeError, never a read outside the array.
// An exception from the comparator passes to the caller and leaves the array
// a permutation of what it held. An array of more than 2147483648 elements
// raises ERangeError (more than 2147483647 for U4LowerBound).

// U4Sort()
//
// Sorts `Arr` by `Cmp` with a quicksort (middle element as pivot; not
// stable; no extra storage). Fewer than two elements: no call of `Cmp`.
// O(n log n) calls whatever the input: a path whose partitions keep coming
// out lopsided samples its pivots instead, then is heapsorted; ordinary
// input never gets that far, and sees exactly the middle-pivot calls.
//
// Example:
//   TU4StringArray a = {U4FromUTF8("b"), U4FromUTF8("a"), U4FromUTF8("c")};
//   U4Sort(a, U4CompareOrdinal);  // a, b, c
void U4Sort(TU4StringArray& Arr, TU4CompareFunc Cmp);

// U4SortOrdinal(), U4SortIgnoreCase(), U4SortNatural(),
// U4SortNaturalIgnoreCase(), U4SortDictionary()
//
// U4Sort with U4CompareOrdinal, U4CompareIgnoreCase, U4CompareNatural,
// U4CompareNaturalIgnoreCase and U4CompareDictionary.
//
// Example:
//   // file10, file2, file1
//   U4SortNatural(names);  // file1, file2, file10
void U4SortOrdinal(TU4StringArray& Arr);
void U4SortIgnoreCase(TU4StringArray& Arr);
void U4SortNatural(TU4StringArray& Arr);
void U4SortNaturalIgnoreCase(TU4StringArray& Arr);
void U4SortDictionary(TU4StringArray& Arr);

// U4StableSort()
//
// Sorts `Arr` by `Cmp` with a merge sort that keeps elements comparing equal
// in their input order. Uses one scratch array of the same length. Fewer
// than two elements: no call of `Cmp`.
//
// Example:
//   // b, A, a, B
//   U4StableSort(a, U4CompareIgnoreCase);  // A, a, b, B
void U4StableSort(TU4StringArray& Arr, TU4CompareFunc Cmp);

// U4BinarySearch()
//
// A position in `Arr` (sorted by `Cmp`) whose element compares equal to
// `Value`, or -1. Among several equal elements, not necessarily the first.
// `Value` may be null.
//
// Example:
//   U4BinarySearch({a, b, c}, U4FromUTF8("b"), U4CompareOrdinal)  // 1
//   U4BinarySearch({a, b, c}, U4FromUTF8("d"), U4CompareOrdinal)  // -1
std::int32_t U4BinarySearch(const TU4StringArray& Arr, const IU4String* Value, TU4CompareFunc Cmp);

// U4LowerBound()
//
// The first position in `Arr` (sorted by `Cmp`) whose element does not order
// before `Value`, or the length of `Arr`: where `Value` goes in, before any
// equal elements. `Value` may be null.
//
// Example:
//   U4LowerBound({a, b, b, c}, U4FromUTF8("b"), U4CompareOrdinal)  // 1
//   U4LowerBound({a, b, b, c}, U4FromUTF8("z"), U4CompareOrdinal)  // 4
std::int32_t U4LowerBound(const TU4StringArray& Arr, const IU4String* Value, TU4CompareFunc Cmp);

// U4IsSorted()
//
// True when no element orders after the next one by `Cmp` (equal neighbours
// are allowed). Fewer than two elements: true, without a call.
bool U4IsSorted(const TU4StringArray& Arr, TU4CompareFunc Cmp);

// U4ArraysEqual()
//
// True when `A` and `B` have the same length and equal elements at every
// position: both null, or both present and equal by IU4String::Equals. Unlike
// the comparators, a null element and an empty string differ.
//
// Example:
//   U4ArraysEqual({nullptr}, {nullptr})    // true
//   U4ArraysEqual({nullptr}, {U4Empty()})  // false
bool U4ArraysEqual(const TU4StringArray& A, const TU4StringArray& B);

// Internal: for tests.

// The index of `C`'s row in U4SimpleCaseMap (binary search), or -1.
std::int32_t U4FindSimpleCase(UCS4Char C);

// Writes the upper-case expansion of `C` to `out` and returns its length (2 or
// 3), or returns 0 without touching `out` when `C` has none. Raises
// ERangeError instead of writing past the end of `out`.
std::int32_t U4FindSpecialUpper(UCS4Char C, std::span<UCS4Char> out);

// Reads the run of ASCII digits that starts at `start` in `S`: true with its
// `length` (leading zeros included) and its `value` modulo 2^64 (the
// comparators do not use the value: they compare runs exactly). False, with
// both 0, when `S` is null or holds no digit at `start`.
bool U4ReadDigitRun(const IU4String* S, std::uint32_t start, std::uint64_t& value, std::uint32_t& length);

// The dictionary key of `C`: 0x1000 for space, 0x1001 for tab, C + 0x2000 for
// ASCII punctuation and symbols, C + 0x3000 for ASCII digits, and the simple
// lower-case mapping + 0x10000 for everything else. Raises ERangeError when
// that mapping is 0xFFFF0000 or more (the key would not fit).
std::uint32_t U4CharSortKey(UCS4Char C);

// The quicksort behind U4Sort, over positions `L` to `R` of `Arr`. Reaching
// a position outside `Arr` raises ERangeError.
void U4QuickSortRange(TU4StringArray& Arr, std::int32_t L, std::int32_t R, TU4CompareFunc Cmp);

// The merge sort behind U4StableSort, over positions `L` to `R` of `Arr`,
// with `Tmp` as scratch space over the same positions. Reaching a position
// outside `Arr` or `Tmp` raises ERangeError.
void U4MergeSortRange(TU4StringArray& Arr, TU4StringArray& Tmp, std::int32_t L, std::int32_t R, TU4CompareFunc Cmp);

}  // namespace u4
