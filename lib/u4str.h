// u4str: free functions over string handles.
//
// Every string parameter accepts a null handle and raises no error for one;
// each function says what null gives. Code points are compared by their exact
// 32-bit value (no normalisation); only U4CompareText maps case first, with
// the simple one-to-one mapping. Positions are zero-based, except the
// one-based results of U4Pos and U4LastPos. Strings returned are new strings
// owned by the current TU4StringPool; arrays are returned by value and their
// elements may be null (U4SplitWords never gives a null element).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "u4intf.h"

namespace u4 {

// ---------------------------------------------------------------------------
// Search, split and join

// U4Pos()
//
// One-based position of the first occurrence of `SubStr` in `S`: 0 when `S`
// is null (nothing to search), -1 when `SubStr` does not occur. A null or
// empty `SubStr` never occurs.
//
// Example:
//   U4Pos(U4FromUTF8("b"), U4FromUTF8("abcb"))  // 2
//   U4Pos(U4FromUTF8("x"), U4FromUTF8(""))      // -1
//   U4Pos(U4FromUTF8("x"), nullptr)             // 0
std::int32_t U4Pos(const IU4String* SubStr, const IU4String* S);

// U4LastPos()
//
// As U4Pos, for the last occurrence.
//
// Example:
//   U4LastPos(U4FromUTF8("b"), U4FromUTF8("abcb"))  // 4
std::int32_t U4LastPos(const IU4String* SubStr, const IU4String* S);

// U4Contains()
//
// Whether `SubStr` occurs in `S`; false when either is null or `SubStr` is empty.
bool U4Contains(const IU4String* S, const IU4String* SubStr);

// U4StartsWith()
//
// Whether `S` begins with `Prefix`. False when either is null; an empty
// `Prefix` begins every present string.
//
// Example:
//   U4StartsWith(U4FromUTF8("abc"), U4FromUTF8(""))  // true
//   U4StartsWith(nullptr, U4FromUTF8(""))            // false
bool U4StartsWith(const IU4String* S, const IU4String* Prefix);

// U4EndsWith()
//
// Whether `S` ends with `Suffix`. False when either is null; an empty
// `Suffix` ends every present string.
bool U4EndsWith(const IU4String* S, const IU4String* Suffix);

// U4SplitByChar()
//
// Cuts `S` at every `Sep` and returns the pieces in order: n separators
// give n + 1 elements. An empty piece (a separator at either end, or two
// in a row) is a null element, never an empty string. A null or empty `S`
// gives an empty array. Elements are new strings, never sharing storage
// with `S`.
//
// Example:
//   U4SplitByChar(U4FromUTF8("a,,b"), U',')  // ["a", null, "b"]
//   U4SplitByChar(U4FromUTF8(","), U',')     // [null, null]
//   U4SplitByChar(nullptr, U',')             // []
TU4StringArray U4SplitByChar(const IU4String* S, UCS4Char Sep);

// U4SplitByString()
//
// Cuts `S` at every occurrence of `Sep`, taken left to right without
// overlap, into m + 1 pieces for m occurrences; empty pieces are null
// elements. A null or empty `S` or `Sep` gives an empty array (an empty
// separator does not split into one piece). A `Sep` that does not occur gives
// one element, a copy of `S`.
//
// Example:
//   U4SplitByString(U4FromUTF8("a--b--"), U4FromUTF8("--"))  // ["a", "b", null]
//   U4SplitByString(U4FromUTF8("aaa"), U4FromUTF8("aa"))     // [null, "a"]
//   U4SplitByString(U4FromUTF8("abc"), U4FromUTF8(""))       // []
TU4StringArray U4SplitByString(const IU4String* S, const IU4String* Sep);

// U4Join()
//
// The elements of `Parts` in order with `Sep` between every two neighbours;
// a null element counts as an empty string, so n elements always give n - 1
// separators. Always a new string (empty for an empty array), never null.
// Joining what U4SplitByChar(S, c) returns with c gives S's code points back.
// Raises ERangeError when the result would hold more than 4294967295 code
// points; one above 2147483647 is made but cannot be measured.
//
// Example:
//   U4Join({}, U',')                     // ""
//   U4Join({nullptr, nullptr}, U',')     // ","
//   U4Join({a, U4Empty(), b}, U'-')      // "a--b" for a = "a", b = "b"
IU4String* U4Join(const TU4StringArray& Parts, UCS4Char Sep);

// ---------------------------------------------------------------------------
// Comparison and similarity

// U4Compare()
//
// Three-way ordinal comparison: -1, 0 or 1. The first differing code point
// decides by unsigned value; when one string is a prefix of the other the
// shorter is less. A null handle counts as the empty string, so null and
// empty compare equal and both are less than any non-empty string.
//
// Example:
//   U4Compare(nullptr, U4Empty())               // 0
//   U4Compare(U4FromUTF8("B"), U4FromUTF8("a"))  // -1 (U+0042 < U+0061)
//   U4Compare(U4FromUTF8("ab"), U4FromUTF8("a")) // 1
std::int32_t U4Compare(const IU4String* A, const IU4String* B);

// U4CompareText()
//
// U4Compare of the two strings after U4LowerCase (the simple one-to-one
// mapping, no locale): -1, 0 or 1. Makes no string; the lower-cased code
// points are compared as they are read.
//
// Example:
//   U4CompareText(U4FromUTF8("ABC"), U4FromUTF8("abc"))  // 0
//   U4CompareText(U4FromUTF8("B"), U4FromUTF8("a"))      // 1
std::int32_t U4CompareText(const IU4String* A, const IU4String* B);

// U4Levenshtein()
//
// The edit distance of `A` and `B`: the least number of single code-point
// insertions, deletions and substitutions that turn one into the other
// (no transpositions). A null handle counts as the empty string. Symmetric.
// No distance matrix is stored: once a common prefix and suffix are set
// aside, working memory grows with the shorter string alone (at most about
// 100 bytes per code point of it and 40 KB, under 1 MB for 100 000 Latin or
// Cyrillic code points), plus a copy of an argument that does not expose its
// storage block. Time is about L1 * L2 / 64 word steps.
//
// Example:
//   U4Levenshtein(U4FromUTF8("saturday"), U4FromUTF8("sunday"))  // 3
//   U4Levenshtein(nullptr, U4FromUTF8("abc"))                     // 3
std::int32_t U4Levenshtein(const IU4String* A, const IU4String* B);

// U4Similarity()
//
// 1 - U4Levenshtein(A, B) / max(L1, L2), from 0.0 to 1.0; 1.0 when both are
// null or empty.
//
// Example:
//   U4Similarity(U4FromUTF8("saturday"), U4FromUTF8("sunday"))  // 0.625
//   U4Similarity(U4FromUTF8("abc"), nullptr)                     // 0.0
double U4Similarity(const IU4String* A, const IU4String* B);

// ---------------------------------------------------------------------------
// Classification and case

// U4IsPunctuation()
//
// Whether `C` is punctuation: U+0021-U+002F, U+003A-U+0040, U+005B-U+0060,
// U+007B-U+007E (every printable ASCII character that is not a letter, a
// digit or the space, symbols included), and the whole blocks U+2000-U+206F,
// U+3000-U+303F and U+FF00-U+FFEF, whatever they hold (so the typographic
// spaces, U+3000 and the fullwidth letters count).
//
// Example:
//   U4IsPunctuation(U'$')     // true
//   U4IsPunctuation(0xFF21)   // true (fullwidth capital A)
//   U4IsPunctuation(0x00A1)   // false
constexpr bool U4IsPunctuation(UCS4Char C) noexcept {
  return C - 0x21u <= 0x2Fu - 0x21u || C - 0x3Au <= 0x40u - 0x3Au || C - 0x5Bu <= 0x60u - 0x5Bu ||
         C - 0x7Bu <= 0x7Eu - 0x7Bu || C - 0x2000u <= 0x206Fu - 0x2000u || C - 0x3000u <= 0x303Fu - 0x3000u ||
         C - 0xFF00u <= 0xFFEFu - 0xFF00u;
}

// U4IsWhiteSpace()
//
// Whether `C` is white space: U+0009-U+000D, U+0020, U+00A0, U+2000-U+200A
// and U+3000. A smaller set than Trim's: U+2028, U+2029, U+202F and U+205F
// are not white space here.
//
// Example:
//   U4IsWhiteSpace(0x00A0)   // true
//   U4IsWhiteSpace(0x2028)   // false
constexpr bool U4IsWhiteSpace(UCS4Char C) noexcept {
  return C - 0x09u <= 0x0Du - 0x09u || C == 0x20u || C == 0xA0u || C - 0x2000u <= 0x200Au - 0x2000u || C == 0x3000u;
}

// U4SplitWords()
//
// The words of `S` in order: the longest runs of code points that are
// neither white space nor punctuation. Every element is a new, non-empty
// string (no null elements). A null or empty `S`, or one without a word,
// gives an empty array.
//
// Example:
//   U4SplitWords(U4FromUTF8("  Hello, world!  "))  // ["Hello", "world"]
//   U4SplitWords(U4FromUTF8("a_b-c"))              // ["a", "b", "c"]
//   U4SplitWords(U4FromUTF8(",,, "))               // []
TU4StringArray U4SplitWords(const IU4String* S);

// U4RemovePunctuation()
//
// A new string of the code points of `S` that are not punctuation; white
// space outside the punctuation ranges stays. Null when `S` is null; a new
// empty string when nothing remains (also for an empty `S`).
//
// Example:
//   U4RemovePunctuation(U4FromUTF8("a, b."))  // "a b"
//   U4RemovePunctuation(U4FromUTF8("?!"))     // ""
IU4String* U4RemovePunctuation(const IU4String* S);

// U4NormalizeText()
//
// A new string: `S` lower-cased code point by code point (U4CharToLower),
// without leading and trailing white space, every inner run of white space
// (tested after lower-casing) replaced by one U+0020. Punctuation stays.
// Null when `S` is null; a new empty string when nothing remains.
//
// Example:
//   U4NormalizeText(U4FromUTF8("  Hello,\t\tWORLD  "))  // "hello, world"
//   U4NormalizeText(U4FromUTF8(" \n "))                 // ""
IU4String* U4NormalizeText(const IU4String* S);

// U4LowerCase()
//
// A new string of the same length: every code point of `S` mapped by
// U4CharToLower (simple mapping, no locale). Null when `S` is null; a new
// empty string for an empty `S` (U4ToLower of u4case.h gives null there).
//
// Example:
//   U4LowerCase(U4FromUTF8("ABC déF"))  // "abc déf"
//   U4LowerCase(U4Empty())              // ""
IU4String* U4LowerCase(const IU4String* S);

// U4UpperCase()
//
// As U4LowerCase, with U4CharToUpper (so U+00DF stays one code point).
//
// Example:
//   U4UpperCase(U4FromUTF8("abc déf"))  // "ABC DÉF"
IU4String* U4UpperCase(const IU4String* S);

// ---------------------------------------------------------------------------
// Internal: for tests.
//
// The edit-distance engine, with its method open to tests and benchmarks.

namespace detail {

// How EditDistance walks the matrix. `dmBest` picks by the sizes and the
// pattern's alphabet; the others force one method (for tests and benchmarks).
enum TDistanceMethod : std::uint8_t {
  dmBest,
  dmRows,         // two rows of cells, one cell per step
  dmDenseMasks,   // bit-parallel, a mask word per distinct code point and block
  dmSparseMasks,  // bit-parallel, mask words only where a code point occurs
};

// The edit distance of `a` and `b` (unit costs, no transpositions). Memory
// grows with the shorter run only.
std::size_t EditDistance(std::span<const UCS4Char> a, std::span<const UCS4Char> b, TDistanceMethod method = dmBest);

}  // namespace detail
}  // namespace u4
