/*
 * Checks the per-code-point property lookups (general category, canonical combining class, display
 * width and case flags) against hand-picked code points. It then sweeps every value from 0 to a
 * little past U+10FFFF for invariants that tie the three main lookups together. Surrogates and
 * values above U+10FFFF, up to 0xFFFFFFFF, are expected to report the same properties as an
 * unassigned code point.
 */
#include "u4props.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "u4test.h"

namespace {

using u4::UCS4Char;

// Pins the numeric values of a few categories, so a reordering of TU4Category breaks the build
// here instead of silently changing category numbers that code may store or compare.
static_assert(u4::ucLu == 0 && u4::ucMn == 5 && u4::ucZs == 22 && u4::ucCn == 29);

TEST(U4GeneralCategory, TellingCodePoints) {
  const struct {
    UCS4Char c;
    u4::TU4Category want;
  } kCases[] = {
      {U'A', u4::ucLu},
      {U'a', u4::ucLl},
      {0x01C5, u4::ucLt},
      {0x02B0, u4::ucLm},
      {U'中', u4::ucLo},
      {U'ا', u4::ucLo},
      {0x0301, u4::ucMn},
      {0x0903, u4::ucMc},
      {0x20DD, u4::ucMe},
      {U'7', u4::ucNd},
      {0x2160, u4::ucNl},
      {0x00BD, u4::ucNo},
      {U'_', u4::ucPc},
      {U'-', u4::ucPd},
      {U'(', u4::ucPs},
      {U')', u4::ucPe},
      {0x00AB, u4::ucPi},
      {0x00BB, u4::ucPf},
      {U'!', u4::ucPo},
      {U'+', u4::ucSm},
      {U'$', u4::ucSc},
      {U'^', u4::ucSk},
      {0x00A9, u4::ucSo},
      {U' ', u4::ucZs},
      {0x2028, u4::ucZl},
      {0x2029, u4::ucZp},
      {0x0000, u4::ucCc},
      {0x00AD, u4::ucCf},
      {0xE000, u4::ucCo},
      {0x10FFFD, u4::ucCo},
      {0x0378, u4::ucCn},
      {0xFFFF, u4::ucCn},
      {0x3400, u4::ucLo},
      {0x4DBF, u4::ucLo},
      {0xAC00, u4::ucLo},
      {0xD7A3, u4::ucLo},
      {0x1F600, u4::ucSo},
      {0x1E900, u4::ucLu},
      {0x10400, u4::ucLu},
      {0x10428, u4::ucLl},
      // Not scalar values: the properties of an unassigned code point.
      {0xD800, u4::ucCn},
      {0xDFFF, u4::ucCn},
      {0x110000, u4::ucCn},
      {0xFFFFFFFF, u4::ucCn},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(u4::U4GeneralCategory(c.c), c.want);
  }
}

TEST(U4CombiningClass, TellingCodePoints) {
  const struct {
    UCS4Char c;
    std::uint8_t want;
  } kCases[] = {
      {U'a', 0},   {0x0301, 230},  {0x0316, 220}, {0x0328, 202}, {0x05B0, 10},
      {0x094D, 9}, {0x1D165, 216}, {0x0345, 240}, {0xD800, 0},   {0x110000, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(u4::U4CombiningClass(c.c), c.want);
  }
}

// The cases fix these widths. Controls, nonspacing and enclosing marks, narrow spacing marks,
// zero-width space, the line and paragraph separators, and medial or final Hangul jamo are 0.
// Leading jamo, wide and fullwidth forms, syllables and emoji-presentation pictographs are 2. The
// soft hyphen, text-presentation symbols such as U+263A, unassigned and private-use code points,
// and non-scalar values are 1.
TEST(U4CharWidth, DocumentedChoices) {
  const struct {
    UCS4Char c;
    std::int32_t want;
  } kCases[] = {
      {U'a', 1},    {0x0000, 0},  {0x001B, 0}, {0x007F, 0},   {0x0301, 0},     {0x20DD, 0},
      {0x0903, 0},  {0x16FF0, 2},  // spacing marks: narrow ones 0, East Asian Wide ones 2
      {0x200B, 0},  {0x00AD, 1},  {0x2028, 0}, {0x2029, 0},   {0x1160, 0},     {0x11FF, 0},
      {0xD7B0, 0},  {0xD7FF, 0},  {0x1100, 2}, {U'中', 2},    {0xFF21, 2},     {0xAC00, 2},
      {0x1F600, 2}, {0x1F1E6, 2}, {0x231A, 2}, {0x263A, 1},   {0x00A1, 1},     {0x03B1, 1},
      {0x0378, 1},  {0xE000, 1},  {0xD800, 1}, {0x110000, 1}, {0xFFFFFFFF, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(u4::U4CharWidth(c.c), c.want);
  }
}

// Invariants over every code point: widths stay in range, classes belong to
// marks, non-scalar values look unassigned.
TEST(U4Props, EveryCodePoint) {
  int failures = 0;
  // The loop runs 0x100 values past U+10FFFF, so the non-scalar branch sees values above the range
  // as well as surrogates. Failures are counted, but only the first ten are reported, which keeps
  // a broken table from flooding the log.
  for (UCS4Char c = 0; c <= 0x110100; ++c) {
    const u4::TU4Category cat = u4::U4GeneralCategory(c);
    const std::int32_t width = u4::U4CharWidth(c);
    const bool scalar = c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
    bool ok = width >= 0 && width <= 2;
    // A nonzero combining class is allowed only on Mn or Mc, and Mn, Me and Cc must have width 0;
    // each check is folded into ok so one code point can fail several rules but counts once.
    if (u4::U4CombiningClass(c) != 0) ok = ok && (cat == u4::ucMn || cat == u4::ucMc);
    if (cat == u4::ucMn || cat == u4::ucMe || cat == u4::ucCc) ok = ok && width == 0;
    if (!scalar) ok = ok && cat == u4::ucCn && u4::U4CombiningClass(c) == 0 && width == 1;
    if (!ok && ++failures <= 10) ADD_FAILURE() << "U+" << std::hex << c;
  }
  EXPECT_EQ(failures, 0);
}

TEST(U4Props, CaseFlags) {
  EXPECT_TRUE(u4::U4IsCased(U'A'));
  EXPECT_FALSE(u4::U4IsCased(U'1'));
  EXPECT_TRUE(u4::U4IsCaseIgnorable(U'\''));
  EXPECT_TRUE(u4::U4IsCaseIgnorable(0x0301));
  EXPECT_TRUE(u4::U4IsSoftDotted(U'i'));
  EXPECT_FALSE(u4::U4IsSoftDotted(U'I'));
  EXPECT_FALSE(u4::U4IsCased(0x110000));
}

}  // namespace
