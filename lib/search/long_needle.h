// Internal: the search for needles longer than the vector filter's window.
// The vector kernels find where the needle's first kFilterWidth code points
// occur (a cost linear in the text whatever the input); the rest of each
// candidate is then compared. Text built so that many candidates share long
// parts of the needle would make that comparison quadratic: once it has cost
// more than the text passed plus a few needle lengths, the Two-Way matcher
// takes over from the current candidate, so the whole search stays linear
// and its results are those of a plain scan.
#ifndef U4_SEARCH_LONG_NEEDLE_H
#define U4_SEARCH_LONG_NEEDLE_H

#include <cstddef>
#include <span>

#include "u4intf.h"

namespace u4::detail {

// The longest needle the kernels verify in full.
inline constexpr std::size_t kFilterWidth = 16;

// As FindCodePoints and FindLastCodePoints, for kFilterWidth < needle.size()
// <= text.size() (and from <= text.size() - needle.size()).
std::size_t FindLongNeedle(std::span<const UCS4Char> text, std::span<const UCS4Char> needle, std::size_t from);
std::size_t FindLastLongNeedle(std::span<const UCS4Char> text, std::span<const UCS4Char> needle);

}  // namespace u4::detail

#endif  // U4_SEARCH_LONG_NEEDLE_H
