// u4seg: user-perceived characters and words. Boundaries of extended grapheme
// clusters and of words as Unicode 16.0 defines them (UAX #29, every rule),
// and the display width of a text in terminal columns.
//
// Every function accepts a null string and says what it gives. Positions are
// zero-based code-point indexes; a position outside [0, Length] raises
// ERangeError. Any 32-bit value is accepted as a code point; one that is not a
// Unicode scalar value (a surrogate, or above U+10FFFF) breaks like an
// unassigned code point. Strings and arrays returned hold new strings owned
// by the current TU4StringPool. Nothing here takes a lock or keeps state, and
// finding a boundary makes no string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "u4intf.h"

namespace u4 {

// U4NextGraphemeBreak()
//
// The first grapheme-cluster boundary after `Pos` in `S`: the end of the
// cluster that holds the code point at `Pos`, or Length when `Pos` is Length.
// `Pos` need not lie on a boundary. A null `S` is the empty string (0 for
// `Pos` 0). Raises ERangeError when `Pos` lies outside [0, Length]. The code
// points before `Pos` that shape its cluster are read again (a run of
// regional indicators entirely), so walk a whole text with U4SplitGraphemes
// or U4GraphemeCount.
//
// Example:
//   s = U4FromUTF8("e\u0301🇩🇪!")          // 5 code points
//   U4NextGraphemeBreak(s, 0)            // 2
//   U4NextGraphemeBreak(s, 2)            // 4 (the flag is one cluster)
//   U4NextGraphemeBreak(s, 3)            // 4
//   U4NextGraphemeBreak(s, 5)            // 5
std::int32_t U4NextGraphemeBreak(const IU4String* S, std::int32_t Pos);

// U4GraphemeCount()
//
// The number of extended grapheme clusters in `S`: what a reader counts as
// characters. Null and empty give 0.
//
// Example:
//   U4GraphemeCount(U4FromUTF8("e\u0301 👨‍👩‍👧"))  // 3 (of 8 code points)
std::int32_t U4GraphemeCount(const IU4String* S);

// U4SplitGraphemes()
//
// The clusters of `S` in order, each a new non-empty string; joining them
// gives `S`. Null and empty give an empty array.
//
// Example:
//   U4SplitGraphemes(U4FromUTF8("ae\u0301\r\n"))  // ["a", "e\u0301", "\r\n"]
TU4StringArray U4SplitGraphemes(const IU4String* S);

// U4ReverseGraphemes()
//
// `S` with its clusters in reverse order, each cluster intact, so accents
// stay on their letters and emoji sequences and flags stay whole. Null gives
// null; an empty `S` a new empty string.
//
// Example:
//   U4ReverseGraphemes(U4FromUTF8("ae\u0301 🇩🇪"))  // "🇩🇪 e\u0301a"
IU4String* U4ReverseGraphemes(const IU4String* S);

// U4TruncateGraphemes()
//
// The first `MaxClusters` clusters of `S`, as a new string: all of `S` when
// it has no more, an empty string for 0. Never cuts a cluster. Null gives
// null. Raises ERangeError when `MaxClusters` is negative.
//
// Example:
//   U4TruncateGraphemes(U4FromUTF8("e\u0301te\u0301"), 2)  // "e\u0301t"
IU4String* U4TruncateGraphemes(const IU4String* S, std::int32_t MaxClusters);

// U4NextWordBreak()
//
// The first word boundary after `Pos` in `S`, or Length when `Pos` is
// Length; `Pos` need not lie on a boundary. Between two boundaries lies a
// word, a number, a run of spaces, one punctuation mark or one ideograph
// (Unicode's default word rules: no dictionary). A null `S` is the empty
// string (0 for `Pos` 0). Raises ERangeError when `Pos` lies outside
// [0, Length]. As for U4NextGraphemeBreak, the code points before `Pos` that
// shape its segment are read again.
//
// Example:
//   s = U4FromUTF8("can't stop")
//   U4NextWordBreak(s, 0)   // 5 ("can't")
//   U4NextWordBreak(s, 5)   // 6 (" ")
//   U4NextWordBreak(s, 7)   // 10
std::int32_t U4NextWordBreak(const IU4String* S, std::int32_t Pos);

// U4SplitWordBoundaries()
//
// Every segment between two word boundaries, in order, spaces and
// punctuation included: each a new non-empty string, and joining them gives
// `S`. Null and empty give an empty array.
//
// Example:
//   U4SplitWordBoundaries(U4FromUTF8("«Bonjour», l'homme"))
//   // ["«", "Bonjour", "»", ",", " ", "l'homme"]
TU4StringArray U4SplitWordBoundaries(const IU4String* S);

// U4SplitWordsUnicode()
//
// The segments of U4SplitWordBoundaries that hold a letter (General_Category
// L), a decimal digit (Nd) or an ideograph (Ideographic): words and numbers
// without the spaces and punctuation between them. Each ideograph is a word
// of its own. Null and empty give an empty array.
//
// Example:
//   U4SplitWordsUnicode(U4FromUTF8("«Bonjour», l'homme! 3.5 日本"))
//   // ["Bonjour", "l'homme", "3.5", "日", "本"]
TU4StringArray U4SplitWordsUnicode(const IU4String* S);

// U4WordSegmentCount()
//
// The number of segments U4SplitWordBoundaries gives, without making them.
// Null and empty give 0.
//
// Example:
//   U4WordSegmentCount(U4FromUTF8("can't stop"))  // 3
std::int32_t U4WordSegmentCount(const IU4String* S);

// U4DisplayWidth()
//
// The columns `S` takes in a terminal, summed per grapheme cluster: a cluster
// is as wide as its widest code point (U4CharWidth: 0, 1 or 2), except an
// emoji sequence, which takes 2: a cluster with U+FE0F (emoji presentation)
// after its first code point, or one that starts with an Extended_Pictographic
// and holds a ZWJ. Controls, CR and LF take 0 columns. Null and empty give 0.
// Raises ERangeError when the sum exceeds 2147483647.
//
// Example:
//   U4DisplayWidth(U4FromUTF8("e\u0301t\u00E9"))   // 3
//   U4DisplayWidth(U4FromUTF8("日本"))             // 4
//   U4DisplayWidth(U4FromUTF8("👨‍👩‍👧 ❤️"))          // 5
//   U4DisplayWidth(U4FromUTF8("\u1100\u1161\u11A8"))  // 2 (one syllable)
std::int32_t U4DisplayWidth(const IU4String* S);

// Internal: for tests.
namespace detail {

// The class of a code point for grapheme clusters: its Grapheme_Cluster_Break
// value, with Other split by Extended_Pictographic and InCB=Consonant and
// Extend by InCB (Linker, Extend), so one table lookup serves every rule.
enum TGraphemeClass : std::uint8_t {
  gcOther,
  gcCR,
  gcLF,
  gcControl,
  gcExtend,
  gcExtendLinker,
  gcExtendInCB,
  gcZWJ,
  gcRegionalIndicator,
  gcPrepend,
  gcSpacingMark,
  gcL,
  gcV,
  gcT,
  gcLV,
  gcLVT,
  gcExtPict,
  gcConsonant,
  gcCount
};

// The class of a code point for words: its Word_Break value, with Other and
// ALetter split by Extended_Pictographic.
enum TWordClass : std::uint8_t {
  wcOther,
  wcCR,
  wcLF,
  wcNewline,
  wcExtend,
  wcZWJ,
  wcFormat,
  wcRegionalIndicator,
  wcKatakana,
  wcHebrewLetter,
  wcALetter,
  wcSingleQuote,
  wcDoubleQuote,
  wcMidNumLet,
  wcMidLetter,
  wcMidNum,
  wcNumeric,
  wcExtendNumLet,
  wcWSegSpace,
  wcExtPict,
  wcALetterExtPict,
  wcCount
};

// Set beside the word class of a letter, a decimal digit or an ideograph.
inline constexpr std::uint8_t kWordContentBit = 0x20;

TGraphemeClass GraphemeClassOf(UCS4Char C) noexcept;
TWordClass WordClassOf(UCS4Char C) noexcept;
bool IsWordContent(UCS4Char C) noexcept;

// The boundaries of `text` as the segmenters find them, for any run of code
// points: NextGraphemeBoundary and NextWordBoundary return the first boundary
// after `pos` (text.size() at the end; `pos` <= text.size()); the counts
// give the number of segments.
std::size_t NextGraphemeBoundary(std::span<const UCS4Char> text, std::size_t pos) noexcept;
std::size_t NextWordBoundary(std::span<const UCS4Char> text, std::size_t pos) noexcept;
std::size_t CountGraphemes(std::span<const UCS4Char> text) noexcept;
std::size_t CountWordSegments(std::span<const UCS4Char> text) noexcept;

}  // namespace detail
}  // namespace u4
