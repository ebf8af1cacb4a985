// The property record of a code point, shared by u4props and u4norm: one
// 32-bit word holding the general category, the canonical combining class,
// the width, the normalization quick checks and the case flags.
#pragma once

#include <cstdint>

#include "internal/u4stages.h"
#include "u4intf.h"

namespace u4::detail {

#include "u4props_tables.inc"

// Fields of a property word.
inline constexpr std::uint32_t kCategoryMask = 0xFF;
inline constexpr int kCccShift = 8;
inline constexpr int kWidthShift = 16;
inline constexpr std::uint32_t kNfdQcNo = std::uint32_t{1} << 18;
inline constexpr std::uint32_t kNfkdQcNo = std::uint32_t{1} << 19;
inline constexpr int kNfcQcShift = 20;   // 0 Yes, 1 Maybe, 2 No
inline constexpr int kNfkcQcShift = 22;  // same
inline constexpr std::uint32_t kCased = std::uint32_t{1} << 24;
inline constexpr std::uint32_t kCaseIgnorable = std::uint32_t{1} << 25;
inline constexpr std::uint32_t kSoftDotted = std::uint32_t{1} << 26;

inline constexpr UCS4Char kCodePointLimit = 0x110000;

inline std::uint32_t PropsWord(UCS4Char c) noexcept {
  if (c >= kCodePointLimit) return kPropsRecords[0];
  return kPropsRecords[StageLookup<kPropsShiftHigh, kPropsShiftLow>(kPropsTop, kPropsMid, kPropsData, c)];
}

inline std::uint32_t CombiningClassOf(std::uint32_t word) noexcept { return (word >> kCccShift) & 0xFF; }

}  // namespace u4::detail
