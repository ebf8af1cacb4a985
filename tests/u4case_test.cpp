/*
 * Tests the code-point case tables and everything built on them. The simple-case rows hold a code
 * point with its lower and upper mapping, and the expansion rows map one code point to two or
 * three upper-case ones. The tests cover the row lookups, the per-code-point mappings with locale
 * tailoring, the whole-string conversions and the letter and digit predicates. SearchedLower,
 * SearchedUpper and ModelUpper rebuild the mappings straight from the rows, so the library is
 * checked against them over whole code-point ranges. String tests open a TU4StringPool first, make
 * strings with S and read them back with Of.
 */
#include "u4case.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "u4test.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using u4::UCS4Char;

// Pins the table shapes the tests index into: 2375 simple rows of {key, lower, upper} and 40
// expansion rows of {key, three output slots}, where a zero in the last slot means a
// two-code-point expansion.
static_assert(std::size(u4::U4SimpleCaseMap) == 2375);
static_assert(std::size(u4::U4SimpleCaseMap[0]) == 3);
static_assert(std::size(u4::U4SpecialUpperMap) == 40);
static_assert(std::size(u4::U4SpecialUpperMap[0]) == 4);
// The tailoring values are also used as plain integers, in the traces and in the cast of 200
// below, so their numbering is fixed here.
static_assert(u4::lcDefault == 0 && u4::lcTurkish == 1 && u4::lcLithuanian == 2 && u4::lcDutch == 3);

// A zero field in a row means there is no mapping in that direction; the case tables spell it
// kNone.
constexpr UCS4Char kNone = 0;

// The mapping as the rows define it: a binary search, then the row's field.
UCS4Char SearchedLower(UCS4Char c) {
  // U4FindSimpleCase gives a row index, or a negative value when c is not a key. A missing row and
  // a zero field both leave c as it is: U+00DF has no row, so it maps to itself.
  const std::int32_t row = u4::U4FindSimpleCase(c);
  if (row < 0 || u4::U4SimpleCaseMap[row][1] == 0) return c;
  return u4::U4SimpleCaseMap[row][1];
}

// The same rule on the upper field: U+0131 finds its row, and field 2 gives U+0049.
UCS4Char SearchedUpper(UCS4Char c) {
  const std::int32_t row = u4::U4FindSimpleCase(c);
  if (row < 0 || u4::U4SimpleCaseMap[row][2] == 0) return c;
  return u4::U4SimpleCaseMap[row][2];
}

// ---------------------------------------------------------------------------
// The tables

TEST(U4SimpleCaseMap, RowsAreSortedSelfFreeAndWithinTheBasicPlane) {
  // Collects keys whose rows carry both a lower and an upper mapping; only the four title-case
  // digraph rows listed at the end may do so.
  std::vector<UCS4Char> withBoth;
  for (std::size_t i = 0; i < std::size(u4::U4SimpleCaseMap); ++i) {
    const auto& row = u4::U4SimpleCaseMap[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " U+" << std::hex << row[0]);
    if (i > 0) {
      // Keys rise strictly, so no key occurs twice and the row order matches code-point order.
      EXPECT_LT(u4::U4SimpleCaseMap[i - 1][0], row[0]);
    }
    // Every row maps somewhere, never to itself, and all three fields stay within U+FFFF. This is
    // why the mapping tests expect code points above U+FFFF to come back unchanged.
    EXPECT_TRUE(row[1] != 0 || row[2] != 0);
    EXPECT_NE(row[1], row[0]);
    EXPECT_NE(row[2], row[0]);
    EXPECT_LE(std::max({row[0], row[1], row[2]}), 0xFFFFu);
    if (row[1] != 0 && row[2] != 0) withBoth.push_back(row[0]);
  }
  EXPECT_THAT(withBoth, testing::ElementsAre(0x01C5u, 0x01C8u, 0x01CBu, 0x01F2u));
  // A table written out short would be padded with zero rows.
  const auto filled = [](const auto& table) {
    // Counts rows with a non-zero key; no real key is 0, so an initializer with too few rows would
    // count short of the array size.
    return std::count_if(std::begin(table), std::end(table), [](const auto& row) { return row[0] != 0; });
  };
  EXPECT_EQ(filled(u4::U4SimpleCaseMap), 2375);
  EXPECT_EQ(filled(u4::U4SpecialUpperMap), 40);
}

// Spot checks chosen for their edge cases: the first and last keys, one-way rows such as the long
// s, final sigma and Kelvin sign, the four two-way title-case rows, and the six rows in the A7xx
// range.
TEST(U4SimpleCaseMap, TellingRows) {
  const struct {
    UCS4Char cp, lower, upper;
  } kRows[] = {
      {0x0041, 0x0061, kNone},                                                      // first row
      {0x0069, kNone, 0x0049},  {0x00B5, kNone, 0x039C},                            // micro sign
      {0x0130, 0x0069, kNone},  {0x0131, kNone, 0x0049},  {0x017F, kNone, 0x0053},  // long s
      {0x01C5, 0x01C6, 0x01C4}, {0x01C8, 0x01C9, 0x01C7}, {0x01CB, 0x01CC, 0x01CA},
      {0x01F2, 0x01F3, 0x01F1}, {0x03C2, kNone, 0x03A3},  // final sigma
      {0x1E9E, 0x00DF, kNone},  {0x212A, 0x006B, kNone},  // Kelvin sign
      {0xA7CE, 0xA7CF, kNone},                            // the six added rows
      {0xA7CF, kNone, 0xA7CE},  {0xA7D2, 0xA7D3, kNone},  {0xA7D3, kNone, 0xA7D2},
      {0xA7D4, 0xA7D5, kNone},  {0xA7D5, kNone, 0xA7D4},  {0xFF5A, kNone, 0xFF3A},  // last row
  };
  for (const auto& want : kRows) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << want.cp);
    // ASSERT ends the case before a negative index could be used on the table.
    const std::int32_t row = u4::U4FindSimpleCase(want.cp);
    ASSERT_GE(row, 0);
    EXPECT_EQ(u4::U4SimpleCaseMap[row][1], want.lower);
    EXPECT_EQ(u4::U4SimpleCaseMap[row][2], want.upper);
  }
  // The ends of the table: index 0 for U+0041 and index 2374, the last of 2375 rows, for U+FF5A.
  EXPECT_EQ(u4::U4FindSimpleCase(0x0041), 0);
  EXPECT_EQ(u4::U4FindSimpleCase(0xFF5A), 2374);
  // A value below the first key, a gap, a value past the last key, one above U+FFFF and the top of
  // the 32-bit range must all report -1.
  for (UCS4Char absent : {0x0000u, 0x0040u, 0x00DFu, 0x4E00u, 0xFF5Bu, 0x10400u, 0xFFFFFFFFu}) {
    EXPECT_EQ(u4::U4FindSimpleCase(absent), -1) << std::hex << absent;
  }
}

// Every expansion key has at least two output code points, and the lookup writes exactly the row's
// non-zero slots.
TEST(U4SpecialUpperMap, RowsAreSortedAndExpandToTwoOrThreeCodePoints) {
  for (std::size_t i = 0; i < std::size(u4::U4SpecialUpperMap); ++i) {
    const auto& row = u4::U4SpecialUpperMap[i];
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << row[0]);
    if (i > 0) {
      EXPECT_LT(u4::U4SpecialUpperMap[i - 1][0], row[0]);
    }
    EXPECT_NE(row[1], 0u);
    EXPECT_NE(row[2], 0u);
    // U4ToUpper relies on this: a key's simple upper-case mapping is itself.
    EXPECT_EQ(u4::U4CharToUpper(row[0]), row[0]);
    // Three slots hold the longest row; k must be 2 when slot 3 is zero and 3 otherwise, e.g. 2
    // for U+00DF and 3 for U+FB03.
    std::array<UCS4Char, 3> out{};
    const std::int32_t k = u4::U4FindSpecialUpper(row[0], out);
    EXPECT_EQ(k, row[3] == 0 ? 2 : 3);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + k, &row[1]));
  }
  // The sorted expansion keys run from U+00DF up to U+FB17.
  EXPECT_EQ(u4::U4SpecialUpperMap[0][0], 0x00DFu);
  EXPECT_EQ(u4::U4SpecialUpperMap[39][0], 0xFB17u);
}

// ---------------------------------------------------------------------------
// Code-point mappings

TEST(U4CharToLower, AgreesWithTheRowsForEveryValue) {
  // Every code point, then a sample above U+10FFFF including the extremes.
  std::vector<UCS4Char> values;
  // All 1,114,112 code points first, then 200000 values above U+10FFFF from a fixed seed, so every
  // run checks the same values.
  for (UCS4Char c = 0; c <= 0x10FFFF; ++c) values.push_back(c);
  std::mt19937 random(20240917);
  std::uniform_int_distribution<UCS4Char> above(0x110000, 0xFFFFFFFF);
  for (int i = 0; i < 200000; ++i) values.push_back(above(random));
  // Alongside the extremes, 0x00010041 and 0x80000041 share their low 16 bits with the key U+0041,
  // so they must not map as if truncated to 16 bits.
  for (UCS4Char c : {0x110000u, 0x7FFFFFFFu, 0x80000000u, 0x80000041u, 0x00010041u, 0xFFFFFFFFu}) values.push_back(c);

  int mismatches = 0;
  for (UCS4Char c : values) {
    // Both directions are checked for each value, and a mismatch in either one reports both pairs.
    if (u4::U4CharToLower(c) != SearchedLower(c) || u4::U4CharToUpper(c) != SearchedUpper(c)) {
      ADD_FAILURE() << "U+" << std::hex << c << ": lower " << u4::U4CharToLower(c) << " vs " << SearchedLower(c)
                    << ", upper " << u4::U4CharToUpper(c) << " vs " << SearchedUpper(c);
      // Stops after ten reported mismatches, so a broken table does not flood the output with a
      // million failures.
      if (++mismatches == 10) return;
    }
  }
}

// Compares the lookup with a linear walk that moves to the next row whenever the current code
// point equals that row's key.
TEST(U4FindSimpleCase, FindsEveryRowAndNothingElse) {
  // Walk the code points and the rows side by side: an independent model.
  std::size_t next = 0;
  // Runs to U+10000 inclusive, one past the highest possible key, so the first value above the
  // rows is covered too.
  for (UCS4Char c = 0; c <= 0x10000; ++c) {
    const bool isKey = next < std::size(u4::U4SimpleCaseMap) && u4::U4SimpleCaseMap[next][0] == c;
    ASSERT_EQ(u4::U4FindSimpleCase(c), isKey ? static_cast<std::int32_t>(next) : -1) << std::hex << c;
    if (isKey) ++next;
  }
  // The walk must end past the last row, which means it met each of the 2375 keys exactly once and
  // in order.
  EXPECT_EQ(next, std::size(u4::U4SimpleCaseMap));
}

// Each case gives the input, the locale and the expected lower and upper result; the lcDefault
// rows also check the one-argument overloads.
TEST(U4CharToLower, PlainAndTailoredResults) {
  const struct {
    UCS4Char in;
    u4::TU4LocaleCase locale;
    UCS4Char lower, upper;
  } kCases[] = {
      {0x0041, u4::lcDefault, 0x0061, 0x0041},
      {0x0061, u4::lcDefault, 0x0061, 0x0041},
      {0x0416, u4::lcDefault, 0x0436, 0x0416},  // basic Cyrillic
      {0x0436, u4::lcDefault, 0x0436, 0x0416},
      {0x0401, u4::lcDefault, 0x0451, 0x0401},  // Cyrillic outside U+0410..U+044F
      {0x0130, u4::lcDefault, 0x0069, 0x0130},
      {0x0131, u4::lcDefault, 0x0131, 0x0049},
      {0x0049, u4::lcDefault, 0x0069, 0x0049},
      {0x0069, u4::lcDefault, 0x0069, 0x0049},
      {0x00DF, u4::lcDefault, 0x00DF, 0x00DF},  // no simple upper-case mapping
      {0x01C5, u4::lcDefault, 0x01C6, 0x01C4},
      {0x00B5, u4::lcDefault, 0x00B5, 0x039C},
      {0x1E9E, u4::lcDefault, 0x00DF, 0x1E9E},
      {0x212A, u4::lcDefault, 0x006B, 0x212A},
      {0xA7D3, u4::lcDefault, 0xA7D3, 0xA7D2},
      {0xA7CE, u4::lcDefault, 0xA7CF, 0xA7CE},
      {0x10400, u4::lcDefault, 0x10400, 0x10400},  // no rows above U+FFFF
      {0xFFFFFFFF, u4::lcDefault, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x0049, u4::lcTurkish, 0x0131, 0x0049},
      {0x0069, u4::lcTurkish, 0x0069, 0x0130},
      {0x0130, u4::lcTurkish, 0x0069, 0x0130},
      {0x0131, u4::lcTurkish, 0x0131, 0x0049},
      {0x0041, u4::lcTurkish, 0x0061, 0x0041},
      {0x0049, u4::lcLithuanian, 0x0069, 0x0049},
      {0x0069, u4::lcLithuanian, 0x0069, 0x0049},
      {0x0049, u4::lcDutch, 0x0069, 0x0049},
      {0x0069, u4::lcDutch, 0x0069, 0x0049},
      {0x0049, static_cast<u4::TU4LocaleCase>(200), 0x0069, 0x0049},  // any other value: no tailoring
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.in << " locale " << int{c.locale});
    EXPECT_EQ(u4::U4CharToLower(c.in, c.locale), c.lower);
    EXPECT_EQ(u4::U4CharToUpper(c.in, c.locale), c.upper);
    // The overloads without a locale must agree with lcDefault.
    if (c.locale == u4::lcDefault) {
      EXPECT_EQ(u4::U4CharToLower(c.in), c.lower);
      EXPECT_EQ(u4::U4CharToUpper(c.in), c.upper);
    }
  }
}

// Up to U+10000, lcLithuanian and lcDutch change no mapping at all, and lcTurkish changes only I
// (U+0049) and i (U+0069).
TEST(U4CharToLower, NonTurkishLocalesChangeNothingAnywhere) {
  for (UCS4Char c = 0; c <= 0x10000; ++c) {
    for (auto locale : {u4::lcDefault, u4::lcLithuanian, u4::lcDutch}) {
      ASSERT_EQ(u4::U4CharToLower(c, locale), u4::U4CharToLower(c)) << std::hex << c;
      ASSERT_EQ(u4::U4CharToUpper(c, locale), u4::U4CharToUpper(c)) << std::hex << c;
    }
    if (c != 0x0049 && c != 0x0069) {
      ASSERT_EQ(u4::U4CharToLower(c, u4::lcTurkish), u4::U4CharToLower(c)) << std::hex << c;
      ASSERT_EQ(u4::U4CharToUpper(c, u4::lcTurkish), u4::U4CharToUpper(c)) << std::hex << c;
    }
  }
}

// Each case expects either the expansion's code points or nothing written at all.
TEST(U4FindSpecialUpper, WritesTheExpansionOrLeavesTheOutputAlone) {
  const struct {
    UCS4Char in;
    std::vector<UCS4Char> want;
  } kCases[] = {
      {0x00DF, {0x0053, 0x0053}},
      {0xFB03, {0x0046, 0x0046, 0x0049}},
      {0x1FF7, {0x03A9, 0x0342, 0x0345}},
      {0x0041, {}},
      {0x1FB3, {}},  // iota subscript: simple mapping only
      {0xFFFFFFFF, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.in);
    // A fourth slot outside the three-slot span guards against writes past the span's end.
    std::array<UCS4Char, 4> out;
    // The marker value shows which slots were written and which were left alone.
    out.fill(0xAAAAAAAA);
    const std::int32_t k = u4::U4FindSpecialUpper(c.in, std::span<UCS4Char>(out).first(3));
    ASSERT_EQ(k, static_cast<std::int32_t>(c.want.size()));
    EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), out.begin()));
    // Every slot from k onward still holds the marker: k = 0 leaves all four, k = 2 leaves the
    // third slot and the guard.
    EXPECT_TRUE(std::all_of(out.begin() + k, out.end(), [](UCS4Char v) { return v == 0xAAAAAAAA; }));
  }
}

TEST(U4FindSpecialUpper, RaisesInsteadOfWritingPastTheOutput) {
  std::array<UCS4Char, 3> out;
  out.fill(0xAAAAAAAA);
  // U+FB03 needs three slots but the span has two. The call raises ERangeError with "Range check
  // error", and out[2], just past the span, keeps its marker.
  EXPECT_THAT([&] { u4::U4FindSpecialUpper(0xFB03, std::span<UCS4Char>(out).first(2)); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_EQ(out[2], 0xAAAAAAAAu);
  // An empty span raises as soon as an expansion exists, even a two-code-point one.
  EXPECT_THROW(u4::U4FindSpecialUpper(0x00DF, std::span<UCS4Char>()), u4::ERangeError);
  // No row: nothing to write, so an empty output is fine.
  EXPECT_EQ(u4::U4FindSpecialUpper(0x0041, std::span<UCS4Char>()), 0);
}

// ---------------------------------------------------------------------------
// String conversions

using Convert = u4::IU4String* (*)(const u4::IU4String*);

// Each conversion returns nullptr for a null source and for an empty one, not an empty string.
TEST(U4ToLower, NullAndEmptyGiveNull) {
  u4::TU4StringPool pool;
  // The casts pick the one-argument overloads of U4ToLower and U4ToUpper out of their locale
  // forms; U4SwapCase has only the one form.
  for (Convert convert : {static_cast<Convert>(u4::U4ToLower), static_cast<Convert>(u4::U4ToUpper), u4::U4SwapCase}) {
    EXPECT_EQ(convert(nullptr), nullptr);
    EXPECT_EQ(convert(u4::U4Empty()), nullptr);
  }
  for (auto locale : {u4::lcDefault, u4::lcTurkish}) {
    EXPECT_EQ(u4::U4ToLower(nullptr, locale), nullptr);
    EXPECT_EQ(u4::U4ToLower(u4::U4Empty(), locale), nullptr);
    EXPECT_EQ(u4::U4ToUpper(nullptr, locale), nullptr);
    EXPECT_EQ(u4::U4ToUpper(u4::U4Empty(), locale), nullptr);
  }
}

// One conversion case: a source, a locale and the expected result, all as views over literals.
struct TConversionCase {
  std::u32string_view in;
  u4::TU4LocaleCase locale;
  std::u32string_view want;
};

TEST(U4ToLower, LowerCasesOneToOne) {
  u4::TU4StringPool pool;
  const TConversionCase kCases[] = {
      {U"ÀB", u4::lcDefault, U"àb"},
      {U"\u0130", u4::lcDefault, U"i"},  // no combining dot added
      {U"I", u4::lcTurkish, U"\u0131"},
      {U"I\u0130", u4::lcTurkish, U"\u0131i"},
      {U"I", u4::lcLithuanian, U"i"},
      {U"I", u4::lcDutch, U"i"},
      {U"ПРИВЕТ Ёж", u4::lcDefault, U"привет ёж"},
      {U"\u1E9E\u212A\u01C5", u4::lcDefault, U"\u00DFk\u01C6"},
      {U"\U00010400\u4E00 9", u4::lcDefault, U"\U00010400\u4E00 9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " locale " + std::to_string(c.locale));
    u4::IU4String* source = S(c.in);
    EXPECT_EQ(Of(u4::U4ToLower(source, c.locale)), std::u32string(c.want));
    EXPECT_EQ(Of(source), std::u32string(c.in));  // the source is only read
    if (c.locale == u4::lcDefault) {
      EXPECT_EQ(Of(u4::U4ToLower(source)), std::u32string(c.want));
    }
  }
}

// Expansion rows apply in every locale; all other code points take the locale's simple upper
// mapping, e.g. U+0149 then x gives U+02BC N X.
TEST(U4ToUpper, AppliesExpansionsThenSimpleMappings) {
  u4::TU4StringPool pool;
  const TConversionCase kCases[] = {
      {U"straße", u4::lcDefault, U"STRASSE"},
      {U"\uFB03", u4::lcDefault, U"FFI"},
      {U"i", u4::lcTurkish, U"\u0130"},
      {U"i\u0131", u4::lcTurkish, U"\u0130I"},
      {U"i", u4::lcLithuanian, U"I"},
      {U"i", u4::lcDutch, U"I"},
      {U"\u00DF", u4::lcTurkish, U"SS"},      // expansions apply in every locale
      {U"\u1FB3", u4::lcDefault, U"\u1FBC"},  // simple mapping, no expansion row
      {U"\u1FF7", u4::lcDefault, U"\u03A9\u0342\u0345"},
      {U"\u0149x", u4::lcDefault, U"\u02BCNX"},
      {U"\u00B5\u01C5\u03C2", u4::lcDefault, U"\u039C\u01C4\u03A3"},
      {U"a\U00010428", u4::lcDefault, U"A\U00010428"},  // no rows above U+FFFF
      {U"\uA7D3\uA7CF", u4::lcDefault, U"\uA7D2\uA7CE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " locale " + std::to_string(c.locale));
    u4::IU4String* source = S(c.in);
    EXPECT_EQ(Of(u4::U4ToUpper(source, c.locale)), std::u32string(c.want));
    EXPECT_EQ(Of(source), std::u32string(c.in));
    if (c.locale == u4::lcDefault) {
      EXPECT_EQ(Of(u4::U4ToUpper(source)), std::u32string(c.want));
    }
  }
}

// The conversion as written out plainly: one code point at a time into a
// growing array.
std::u32string ModelUpper(std::u32string_view in, u4::TU4LocaleCase locale) {
  std::u32string out;
  for (char32_t ch : in) {
    std::array<UCS4Char, 3> expansion{};
    // The three-slot array holds the longest row, so the lookup never runs short of room here.
    const std::int32_t k = u4::U4FindSpecialUpper(ch, expansion);
    if (k > 0) {
      out.append(expansion.begin(), expansion.begin() + k);
    } else {
      out.push_back(u4::U4CharToUpper(ch, locale));
    }
  }
  return out;
}

TEST(U4ToUpper, GrowsPastTheFirstReservation) {
  u4::TU4StringPool pool;
  // Ten ligatures need 30 code points, more than the 2n + 4 = 24 first taken.
  std::u32string tenTimesFfi;
  for (int i = 0; i < 10; ++i) tenTimesFfi += U"FFI";
  // Each U+FB03 expands to F F I, so ten of them give the 30 code points built above.
  EXPECT_EQ(Of(u4::U4ToUpper(S(std::u32string(10, U'\uFB03')))), tenTimesFfi);
  // Lengths around the switch from a stack to a heap working array, and
  // expansions bunched at the start, the end or spread out.
  std::mt19937 random(7);
  const char32_t kAlphabet[] = {U'a', U'Z', U'\u00DF', U'\uFB03', U'\u1FF7', U'i', U'\u0131', U'\u0587', U'7'};
  // Lengths 125 to 128 bracket the switch from the stack to the heap array, and the longer ones
  // make many more expansions.
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 125u, 126u, 127u, 128u, 200u, 1000u, 5000u}) {
    for (int trial = 0; trial < 6; ++trial) {
      // A pool per iteration, so the strings of one input are released before the next is built.
      u4::TU4StringPool iteration;
      std::u32string in;
      for (std::size_t i = 0; i < n; ++i) {
        // Trial 0 uses only U+FB03, trial 1 puts it in the second half, trial 2 in the first
        // third, and trials 3 to 5 draw only from the alphabet.
        const bool expand = trial == 0 ? true : trial == 1 ? i >= n / 2 : trial == 2 ? i < n / 3 : false;
        in.push_back(expand ? U'\uFB03' : kAlphabet[random() % std::size(kAlphabet)]);
      }
      // Even trials use lcDefault and odd trials lcTurkish, so the i and ı tailoring mixes with
      // expansions.
      const auto locale = trial % 2 == 0 ? u4::lcDefault : u4::lcTurkish;
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      ASSERT_EQ(Of(u4::U4ToUpper(S(in), locale)), ModelUpper(in, locale));
    }
  }
}

// Swapping maps each code point one to one with no expansion. U+01C5 has both mappings and stays,
// U+00DF has no upper mapping and stays, and U+1E9E lowers to U+00DF.
TEST(U4SwapCase, InvertsCaseWithoutExpansion) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in, want;
  } kCases[] = {
      {U"Hello", U"hELLO"},
      {U"\u01C5", U"\u01C5"},  // title case stays
      {U"\u00DF", U"\u00DF"},
      {U"\u1E9E", U"\u00DF"},
      {U"\u00DFA", U"\u00DFa"},
      {U"\u0130\u0131", U"iI"},
      {U"Ёж 1\U00010400", U"ёЖ 1\U00010400"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4SwapCase(S(c.in))), std::u32string(c.want));
  }
}

// A string that keeps its code points to itself (no storage block), and one
// whose length cannot be measured.
class TForeignString final : public TForeignText {
 public:
  // TForeignText holds the code points; with unmeasurable set, Length raises ERangeError the way
  // an over-long string would.
  TForeignString(std::u32string text, bool unmeasurable) : TForeignText(std::move(text)), FUnmeasurable(unmeasurable) {}
  std::int32_t Length() const override {
    if (FUnmeasurable) throw u4::ERangeError();
    return TForeignText::Length();
  }

 private:
  bool FUnmeasurable;
};

// With no block, the conversions must read code points through the interface, and an error from
// Length must pass through to the caller.
TEST(U4ToUpper, ReadsStringsWithoutStorageAndPassesLengthErrorsOn) {
  u4::TU4StringPool pool;
  const TForeignString foreign(U"Straße", false);
  EXPECT_EQ(Of(u4::U4ToUpper(&foreign)), U"STRASSE");
  EXPECT_EQ(Of(u4::U4ToLower(&foreign)), U"straße");
  EXPECT_EQ(Of(u4::U4SwapCase(&foreign)), U"sTRAßE");

  const TForeignString unmeasurable(U"x", true);
  // The pool size is compared before and after, so a failed conversion must leave no partial
  // result in the pool.
  const std::size_t before = pool.Size();
  for (Convert convert : {static_cast<Convert>(u4::U4ToLower), static_cast<Convert>(u4::U4ToUpper), u4::U4SwapCase}) {
    EXPECT_THAT([&] { convert(&unmeasurable); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  }
  EXPECT_EQ(pool.Size(), before);
}

// ---------------------------------------------------------------------------
// Predicates

TEST(U4IsLetter, ClassifiesByCaseMapping) {
  // Upper, lower and letter follow the case rows: title case counts as upper, and U+00DF has no
  // row, so it is none of them. Only ASCII 0 to 9 count as digits, not U+0660.
  const struct {
    UCS4Char c;
    bool upper, lower, letter, digit;
  } kCases[] = {
      {U'A', true, false, true, false},      {U'z', false, true, true, false},
      {0x01C5, true, false, true, false},  // title case counts as upper
      {0x00DF, false, false, false, false},  {0x00B5, false, true, true, false},
      {0x4E00, false, false, false, false},  {0x05D0, false, false, false, false},  // Hebrew alef: no case
      {0x10400, false, false, false, false}, {U'0', false, false, false, true},
      {U'9', false, false, false, true},     {U'/', false, false, false, false},
      {U':', false, false, false, false},    {0x0660, false, false, false, false},  // Arabic-Indic zero
      {U' ', false, false, false, false},    {0xFFFFFFFF, false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.c);
    EXPECT_EQ(u4::U4IsUpper(c.c), c.upper);
    EXPECT_EQ(u4::U4IsLower(c.c), c.lower);
    EXPECT_EQ(u4::U4IsLetter(c.c), c.letter);
    EXPECT_EQ(u4::U4IsDigit(c.c), c.digit);
    EXPECT_EQ(u4::U4IsLetterOrDigit(c.c), c.letter || c.digit);
  }
}

// U4IsLetter is true exactly when a simple-case row exists, checked for every value up to U+10000.
TEST(U4IsLetter, IsExactlyHavingARow) {
  for (UCS4Char c = 0; c <= 0x10000; ++c) {
    ASSERT_EQ(u4::U4IsLetter(c), u4::U4FindSimpleCase(c) >= 0) << std::hex << c;
  }
}

}  // namespace
