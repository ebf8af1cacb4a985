// Internal: the Two-Way string matcher of Crochemore and Perrin, the linear
// fallback of the code-point search. At most 2n comparisons over a text of n
// code points, constant memory, any needle.
//
// It reads text and needle through views, so that the same code searches
// backwards over reversed views.
#ifndef U4_SEARCH_TWOWAY_H
#define U4_SEARCH_TWOWAY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "u4intf.h"

namespace u4::detail {

// Code points read from `at` on.
struct TForwardView {
  const UCS4Char* at;
  UCS4Char operator[](std::ptrdiff_t i) const { return at[i]; }
};

// Code points read from just below `end` downwards.
struct TBackwardView {
  const UCS4Char* end;
  UCS4Char operator[](std::ptrdiff_t i) const { return end[-1 - i]; }
};

// The start and period of the maximal suffix of `x` (m code points) under
// the order of code points (`inverted`: the opposite order). The start is -1
// when the suffix is the whole of x.
template <typename TView>
void MaximalSuffix(TView x, std::ptrdiff_t m, bool inverted, std::ptrdiff_t& start, std::ptrdiff_t& period) {
  std::ptrdiff_t ms = -1;
  std::ptrdiff_t j = 0;
  std::ptrdiff_t k = 1;
  std::ptrdiff_t p = 1;
  while (j + k < m) {
    const UCS4Char a = x[j + k];
    const UCS4Char b = x[ms + k];
    if (a == b) {
      if (k == p) {
        j += p;
        k = 1;
      } else {
        ++k;
      }
    } else if ((a < b) != inverted) {
      j += k;
      k = 1;
      p = j - ms;
    } else {
      ms = j;
      j = ms + 1;
      k = p = 1;
    }
  }
  start = ms;
  period = p;
}

// The first index >= `from` where `x` (m >= 1 code points) occurs in `y`
// (n code points), else kNoMatch.
template <typename TView>
std::size_t TwoWayFind(TView y, std::ptrdiff_t n, TView x, std::ptrdiff_t m, std::ptrdiff_t from) {
  std::ptrdiff_t i1 = 0;
  std::ptrdiff_t p1 = 0;
  std::ptrdiff_t i2 = 0;
  std::ptrdiff_t p2 = 0;
  MaximalSuffix(x, m, false, i1, p1);
  MaximalSuffix(x, m, true, i2, p2);
  // The critical factorization: x = x[0..ell] x[ell+1..m-1].
  const std::ptrdiff_t ell = std::max(i1, i2);
  std::ptrdiff_t period = i1 > i2 ? p1 : p2;
  bool periodic = period < m;
  for (std::ptrdiff_t i = 0; periodic && i <= ell; ++i) periodic = x[i] == x[i + period];
  std::ptrdiff_t pos = from;
  if (periodic) {
    // The left part repeats with the period: after a shift by it, the first
    // m - period code points are known to match (`memory`).
    std::ptrdiff_t memory = -1;
    while (pos <= n - m) {
      std::ptrdiff_t i = std::max(ell, memory) + 1;
      while (i < m && x[i] == y[pos + i]) ++i;
      if (i < m) {
        pos += i - ell;
        memory = -1;
        continue;
      }
      i = ell;
      while (i > memory && x[i] == y[pos + i]) --i;
      if (i <= memory) return static_cast<std::size_t>(pos);
      pos += period;
      memory = m - period - 1;
    }
  } else {
    period = std::max(ell + 1, m - ell - 1) + 1;
    while (pos <= n - m) {
      std::ptrdiff_t i = ell + 1;
      while (i < m && x[i] == y[pos + i]) ++i;
      if (i < m) {
        pos += i - ell;
        continue;
      }
      i = ell;
      while (i >= 0 && x[i] == y[pos + i]) --i;
      if (i < 0) return static_cast<std::size_t>(pos);
      pos += period;
    }
  }
  return kNoMatch;
}

}  // namespace u4::detail

#endif  // U4_SEARCH_TWOWAY_H
