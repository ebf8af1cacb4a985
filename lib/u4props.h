// u4props: Unicode 16.0 properties of one code point.
//
// Every 32-bit value is accepted. A value that is not a Unicode scalar value
// (a surrogate, or above U+10FFFF) has the properties of an unassigned code
// point: category ucCn, combining class 0, width 1. The data comes from
// compiled-in tables generated from the Unicode Character Database 16.0.0;
// nothing here allocates, locks or throws.
#pragma once

#include <cstdint>

#include "u4intf.h"

namespace u4 {

// TU4Category
//
// The general categories of the Unicode Character Database, in its order.
// clang-format off
enum TU4Category : std::uint8_t {
  ucLu, ucLl, ucLt, ucLm, ucLo, ucMn, ucMc, ucMe, ucNd, ucNl, ucNo, ucPc, ucPd, ucPs, ucPe,
  ucPi, ucPf, ucPo, ucSm, ucSc, ucSk, ucSo, ucZs, ucZl, ucZp, ucCc, ucCf, ucCs, ucCo, ucCn
};
// clang-format on

// U4GeneralCategory()
//
// The general category of `C`; ucCn for unassigned code points and for every
// value that is not a scalar value (surrogates included).
//
// Example:
//   U4GeneralCategory(U'中')     // ucLo
//   U4GeneralCategory(0x0301)    // ucMn
//   U4GeneralCategory(0x110000)  // ucCn
inline TU4Category U4GeneralCategory(UCS4Char C);

// U4CombiningClass()
//
// The canonical combining class of `C` (0 for starters and non-scalar values).
//
// Example:
//   U4CombiningClass(0x0301)  // 230
//   U4CombiningClass(U'a')    // 0
std::uint8_t U4CombiningClass(UCS4Char C);

// U4CharWidth()
//
// The columns `C` takes in a terminal: 0, 1 or 2.
// - 0: nonspacing and enclosing marks; spacing marks that are not East Asian
//   Wide; format characters except U+00AD; controls; line and paragraph
//   separators; the Hangul medial vowels and final consonants
//   (U+1160..U+11FF, U+D7B0..U+D7FF), which join the syllable before them.
// - 2: East Asian Wide and Fullwidth, and Emoji_Presentation characters
//   (regional indicators included).
// - 1: everything else, including U+00AD (shown as a hyphen at a line
//   break), East Asian Ambiguous (narrow, the usual setting outside East
//   Asia) and unassigned and non-scalar values.
//
// Example:
//   U4CharWidth(U'a')          // 1
//   U4CharWidth(U'中')         // 2
//   U4CharWidth(0x1F600)       // 2
//   U4CharWidth(0x0301)        // 0
std::int32_t U4CharWidth(UCS4Char C);

// U4IsCased() / U4IsCaseIgnorable() / U4IsSoftDotted()
//
// The Cased, Case_Ignorable and Soft_Dotted properties of `C` (the contexts
// of the full case mappings).
//
// Example:
//   U4IsCased(U'A')            // true
//   U4IsCaseIgnorable(U'\'')   // true
//   U4IsSoftDotted(U'i')       // true
bool U4IsCased(UCS4Char C);
bool U4IsCaseIgnorable(UCS4Char C);
bool U4IsSoftDotted(UCS4Char C);

// Internal: the category lookup, inline so that a loop over a text pays no
// call per code point (tables in lib/u4category_tables.inc).
namespace detail {
inline constexpr int kCategoryShiftHigh = 9;
inline constexpr int kCategoryShiftLow = 4;
extern const std::uint16_t kCategoryTop[];
extern const std::uint16_t kCategoryMid[];
extern const std::uint8_t kCategoryData[];
}  // namespace detail

inline TU4Category U4GeneralCategory(UCS4Char C) {
  if (C > 0x10FFFF) return ucCn;
  // The stages hold block starts, so the lookup is three loads and masks.
  constexpr UCS4Char kMidMask = (UCS4Char{1} << (detail::kCategoryShiftHigh - detail::kCategoryShiftLow)) - 1;
  constexpr UCS4Char kLowMask = (UCS4Char{1} << detail::kCategoryShiftLow) - 1;
  const UCS4Char block =
      detail::kCategoryTop[C >> detail::kCategoryShiftHigh] + ((C >> detail::kCategoryShiftLow) & kMidMask);
  return static_cast<TU4Category>(detail::kCategoryData[detail::kCategoryMid[block] + (C & kLowMask)]);
}

}  // namespace u4
