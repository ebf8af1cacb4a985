/*
 * Each query reads the packed properties word that detail::PropsWord returns for the code point
 * and extracts one field: the combining class, a two-bit width or a single flag bit. The
 * general-category stage tables are compiled in here.
 */
#include "u4props.h"

#include <cstdint>

#include "internal/u4props_lookup.h"

namespace u4 {

namespace detail {
// kCategoryTop, kCategoryMid and kCategoryData, declared in u4props.h.
#include "u4category_tables.inc"
}  // namespace detail

std::uint8_t U4CombiningClass(UCS4Char C) {
  return static_cast<std::uint8_t>(detail::CombiningClassOf(detail::PropsWord(C)));
}

std::int32_t U4CharWidth(UCS4Char C) {
  // The width is held in two bits at kWidthShift, so the mask limits the result to 0..3.
  return static_cast<std::int32_t>((detail::PropsWord(C) >> detail::kWidthShift) & 3);
}

bool U4IsCased(UCS4Char C) { return (detail::PropsWord(C) & detail::kCased) != 0; }

bool U4IsCaseIgnorable(UCS4Char C) { return (detail::PropsWord(C) & detail::kCaseIgnorable) != 0; }

bool U4IsSoftDotted(UCS4Char C) { return (detail::PropsWord(C) & detail::kSoftDotted) != 0; }

}  // namespace u4
