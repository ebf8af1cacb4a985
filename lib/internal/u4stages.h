// The lookup of the three-stage tables written by tools/ucd_tables.mjs:
// top[c >> high] picks a block of the middle stage, whose entry for c picks a
// block of the data stage. Callers keep c below 0x110000.
#pragma once

#include <cstdint>

#include "u4intf.h"

namespace u4::detail {

template <int ShiftHigh, int ShiftLow, class Top, class Mid, class Data>
constexpr Data StageLookup(const Top* top, const Mid* mid, const Data* data, UCS4Char c) noexcept {
  constexpr UCS4Char kMidMask = (UCS4Char{1} << (ShiftHigh - ShiftLow)) - 1;
  constexpr UCS4Char kLowMask = (UCS4Char{1} << ShiftLow) - 1;
  const UCS4Char block = (UCS4Char{top[c >> ShiftHigh]} << (ShiftHigh - ShiftLow)) + ((c >> ShiftLow) & kMidMask);
  return data[(UCS4Char{mid[block]} << ShiftLow) + (c & kLowMask)];
}

}  // namespace u4::detail
