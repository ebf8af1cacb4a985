/*
 * Tests the public UTF-16 conversions: U4FromUTF16 from code units to a string, U4IsValidUTF16,
 * and U4ToUTF16 back to units. They are checked with fixed cases, every scalar value, and random
 * texts compared against the reference. Each test opens a u4::TU4StringPool before it makes any
 * string. Inputs are read from exact-size copies, so reads past the end are reported.
 */
#include "u4utf16.h"

#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"
#include "utf_reference.h"

namespace {

// The code units of `text` in a heap block of their own size, so that
// AddressSanitizer reports any read past the end.
std::vector<char16_t> ExactCopy(std::u16string_view text) { return {text.begin(), text.end()}; }

// The view borrows the vector's storage, so the vector must outlive it. The library then reads
// from the exact-size block rather than from a string that carries a terminator.
std::u16string_view View(const std::vector<char16_t>& units) { return {units.data(), units.size()}; }

TEST(U4FromUTF16, PairsSurrogatesAndDropsTheUnpairedOnes) {
  u4::TU4StringPool pool;
  // Literals are split where a letter follows a \x escape, as in u"A\xDE00" u"B", because
  // otherwise the letter would be read as another hex digit. Unpaired surrogates are dropped, not
  // replaced. In u"\xD83D\xD83D\xDE00", the first high surrogate is dropped and the second pairs
  // with the low one to give U+1F600.
  const struct {
    std::u16string_view units;
    std::u32string_view want;
    bool valid;
  } kCases[] = {
      {u"", U"", true},
      {u"Hello, мир!", U"Hello, мир!", true},
      {std::u16string_view(u"A\0B", 3), std::u32string_view(U"A\0B", 3), true},
      {u"\xD7FF\xE000\xFFFF", U"\uD7FF\uE000\uFFFF", true},
      {u"\xD83D\xDE00", U"\U0001F600", true},
      {u"\xD800\xDC00\xDBFF\xDFFF", U"\U00010000\U0010FFFF", true},
      {u"A\xDE00"
       u"B",
       U"AB", false},  // a lone low surrogate
      {u"A\xD83D"
       u"B",
       U"AB", false},                                 // a lone high surrogate
      {u"\xDE00\xD83D", U"", false},                  // the wrong order
      {u"\xD83D\xD83D\xDE00", U"\U0001F600", false},  // the second high one pairs
      {u"\xD83D", U"", false},                        // cut short by the end
      {u"abc\xDE00\xDE00", U"abc", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.units)));
    const std::vector<char16_t> exact = ExactCopy(c.units);
    u4::IU4String* s = u4::U4FromUTF16(View(exact));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Of(s), Text(c.want));
    EXPECT_EQ(u4::U4IsValidUTF16(View(exact)), c.valid);
  }
}

TEST(U4ToUTF16, WritesPairsAndReplacesWhatIsNoScalarValue) {
  u4::TU4StringPool pool;
  // A null string and the empty string both give no units.
  EXPECT_EQ(u4::U4ToUTF16(nullptr), u"");
  EXPECT_EQ(u4::U4ToUTF16(u4::U4Empty()), u"");
  const struct {
    std::u32string_view codePoints;
    std::u16string_view want;
  } kCases[] = {
      {U"A\U0001F600", u"A\xD83D\xDE00"},
      {U"\U00010000\U0010FFFF\uFFFF\uE000\uD7FF", u"\xD800\xDC00\xDBFF\xDFFF\xFFFF\xE000\xD7FF"},
      {std::u32string_view(U"\0", 1), std::u16string_view(u"\0", 1)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(u4::U4ToUTF16(S(c.codePoints)), c.want);
    const TForeignText foreign{std::u32string(c.codePoints)};  // no storage block
    // The same code points, passed through a string not made by the library, must give the same
    // units.
    EXPECT_EQ(u4::U4ToUTF16(&foreign), c.want);
  }
  // Each of these six values is not a scalar value and becomes the single unit U+FFFD. The value
  // is printed on failure.
  const u4::UCS4Char kNotScalar[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000, 0xFFFFFFFF};
  for (const u4::UCS4Char v : kNotScalar) EXPECT_EQ(u4::U4ToUTF16(u4::U4FromChar(v)), u"\xFFFD") << v;
}

TEST(U4ToUTF16, EveryScalarValueRoundTrips) {
  u4::TU4StringPool pool;
  std::u32string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
  }
  const std::u16string units = u4::U4ToUTF16(S(all));
  EXPECT_EQ(units, reference::EncodeUTF16(all));
  EXPECT_TRUE(u4::U4IsValidUTF16(units));
  EXPECT_EQ(Of(u4::U4FromUTF16(units)), Text(all));
}

// Random code units (surrogates likely) and random values, short and long
// (the stack and the block of the string), against the references.
TEST(U4FromUTF16, AgreesWithTheReferencesOnRandomUnits) {
  u4::TU4StringPool pool;
  const char16_t kUnits[] = {u'a',   0x00E9, 0x4E2D, 0xD7FF, 0xD800, 0xD83D,
                             0xDBFF, 0xDC00, 0xDE00, 0xDFFF, 0xE000, 0xFFFF};
  const char32_t kValues[] = {U'a', 0xE9, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000};
  for (std::uint32_t trial = 0; trial < 3000; ++trial) {
    std::mt19937 random(trial);
    // One trial in ten is 200 to 2199 units long; the rest are under 40.
    const std::size_t size = trial % 10 == 0 ? 200 + random() % 2000 : random() % 40;
    const std::uint32_t plainSixteenths = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 12 : 15;
    std::u16string units;
    std::u32string values;
    for (std::size_t i = 0; i < size; ++i) {
      // One draw decides plainness for both sequences, so units and values have the same length
      // and the same plain positions. The special entries are drawn independently.
      const bool plain = random() % 16 < plainSixteenths;
      units.push_back(plain ? u'a' : kUnits[random() % std::size(kUnits)]);
      values.push_back(plain ? U'a' : kValues[random() % std::size(kValues)]);
    }
    SCOPED_TRACE(testing::PrintToString(units));
    const std::vector<char16_t> exact = ExactCopy(units);
    const std::u32string want = reference::DecodeUTF16(units);
    ASSERT_EQ(Of(u4::U4FromUTF16(View(exact))), Text(want));
    ASSERT_EQ(u4::U4IsValidUTF16(View(exact)), reference::EncodeUTF16(want) == units);
    // The values include surrogates and 0x110000, so replacement during encoding is also compared
    // with the reference.
    ASSERT_EQ(u4::U4ToUTF16(S(values)), reference::EncodeUTF16(values));
  }
}

}  // namespace
