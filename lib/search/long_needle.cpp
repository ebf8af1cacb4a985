#include "search/long_needle.h"

#include "internal/dispatch.h"
#include "search/twoway.h"

namespace u4::detail {
namespace {

// The comparison of candidates' remaining code points may cost this much
// beyond the positions the search has passed before Two-Way takes over.
constexpr std::size_t kSpareNeedleLengths = 4;

}  // namespace

std::size_t FindLongNeedle(std::span<const UCS4Char> text, std::span<const UCS4Char> needle, std::size_t from) {
  const TKernels* kernels = Active();
  const std::size_t n = needle.size();
  const std::size_t rest = n - kFilterWidth;
  // Only candidates where the whole needle fits: the head must start below
  // text.size() - n + 1.
  const std::size_t headRoom = text.size() - rest;
  std::size_t spent = 0;
  for (std::size_t pos = from;;) {
    const std::size_t at = kernels->findCodePoints(text.data(), headRoom, needle.data(), kFilterWidth, pos);
    if (at == kNoMatch) return kNoMatch;
    const std::size_t same =
        kernels->firstDifference(text.data() + at + kFilterWidth, needle.data() + kFilterWidth, rest);
    if (same == rest) return at;
    spent += same + 1;
    pos = at + 1;
    if (spent > pos - from + kSpareNeedleLengths * n) {
      return TwoWayFind(TForwardView{text.data()}, static_cast<std::ptrdiff_t>(text.size()),
                        TForwardView{needle.data()}, static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(pos));
    }
    if (pos + n > text.size()) return kNoMatch;
  }
}

std::size_t FindLastLongNeedle(std::span<const UCS4Char> text, std::span<const UCS4Char> needle) {
  const TKernels* kernels = Active();
  const std::size_t n = needle.size();
  const std::size_t rest = n - kFilterWidth;
  // The needle's last kFilterWidth code points are searched in the text past
  // `rest`: a tail found at index t of that part puts the needle at t.
  const UCS4Char* tails = text.data() + rest;
  const UCS4Char* tail = needle.data() + rest;
  const std::size_t candidates = text.size() - n + 1;  // the needle may start below this
  std::size_t end = candidates;                        // candidates left: those below end
  std::size_t spent = 0;
  while (end > 0) {
    const std::size_t at = kernels->findLastCodePoints(tails, end - 1 + kFilterWidth, tail, kFilterWidth);
    if (at == kNoMatch) return kNoMatch;
    const std::size_t same = kernels->firstDifference(text.data() + at, needle.data(), rest);
    if (same == rest) return at;
    spent += same + 1;
    end = at;
    if (spent > candidates - end + kSpareNeedleLengths * n) {
      // Backwards over reversed views: the needle ending highest, below end - 1 + n.
      const std::size_t found =
          TwoWayFind(TBackwardView{text.data() + end - 1 + n}, static_cast<std::ptrdiff_t>(end - 1 + n),
                     TBackwardView{needle.data() + n}, static_cast<std::ptrdiff_t>(n), 0);
      return found == kNoMatch ? kNoMatch : end - 1 - found;
    }
  }
  return kNoMatch;
}

}  // namespace u4::detail
