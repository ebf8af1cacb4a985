// Internal: the heapsort a quicksort falls back on for a range whose
// partitions keep coming out lopsided, so that no input makes it quadratic.
#ifndef U4_INTERNAL_U4HEAPSORT_H
#define U4_INTERNAL_U4HEAPSORT_H

#include <cstdint>
#include <utility>

namespace u4::detail {

// Sorts positions `first` to `last`: `at(p)` is the element at position p
// (a reference), `compare(a, b)` orders two elements by its sign. Elements
// only ever trade places, so when `compare` raises the range still holds a
// permutation of what it held.
template <typename TAt, typename TCompare>
void HeapSortRange(std::int64_t first, std::int64_t last, TAt at, TCompare compare) {
  const std::int64_t size = last - first + 1;
  const auto node = [&at, first ](std::int64_t k) -> auto& { return at(first + k); };
  // Floyd's order of work: follow the larger child down to a leaf (one
  // comparison a level), climb back to where the top element belongs, then
  // move the path up one level and put the top element there.
  const auto siftDown = [&](std::int64_t top, std::int64_t heapSize) {
    std::int64_t k = top;
    while (2 * k + 2 < heapSize) k = compare(node(2 * k + 1), node(2 * k + 2)) < 0 ? 2 * k + 2 : 2 * k + 1;
    if (2 * k + 1 < heapSize) k = 2 * k + 1;
    while (k > top && compare(node(top), node(k)) > 0) k = (k - 1) / 2;
    if (k == top) return;
    auto carried = node(top);
    for (;; k = (k - 1) / 2) {
      std::swap(carried, node(k));
      if (k == top) return;
    }
  };
  for (std::int64_t k = size / 2 - 1; k >= 0; --k) siftDown(k, size);
  for (std::int64_t end = size - 1; end > 0; --end) {
    std::swap(node(0), node(end));
    siftDown(0, end);
  }
}

}  // namespace u4::detail

#endif  // U4_INTERNAL_U4HEAPSORT_H
