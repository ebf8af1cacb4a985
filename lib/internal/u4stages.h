// The lookup of the three-stage tables written by tools/ucd_tables.mjs with
// block starts (its `offsets` option): top[c >> high] is where c's block of
// the middle stage starts, whose entry for c is where its block of the data
// stage starts. Callers keep c below 0x110000.
#pragma once

#include <cstdint>

#include "u4intf.h"

namespace u4::detail {

template <int ShiftHigh, int ShiftLow, class Top, class Mid, class Data>
constexpr Data StageLookup(const Top* top, const Mid* mid, const Data* data, UCS4Char c) noexcept {
  constexpr UCS4Char kMidMask = (UCS4Char{1} << (ShiftHigh - ShiftLow)) - 1;
  constexpr UCS4Char kLowMask = (UCS4Char{1} << ShiftLow) - 1;
  return data[UCS4Char{mid[UCS4Char{top[c >> ShiftHigh]} + ((c >> ShiftLow) & kMidMask)]} + (c & kLowMask)];
}

}  // namespace u4::detail
