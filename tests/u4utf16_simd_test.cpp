// The vector paths of the UTF-16 conversions (SSE4.2, AVX2, AVX-512) against
// the reference rules: every test runs once with each level forced; levels
// the processor lacks are skipped. Inputs and outputs sit in heap blocks of
// exactly their size, so AddressSanitizer reports any access past them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/dispatch.h"
#include "u4test.h"
#include "u4utf16.h"
#include "utf_reference.h"

namespace {

using u4::UCS4Char;
using u4::detail::TSimdLevel;

// The three results of one text through the library: the values DecodeUTF16 wrote, the count that
// CountUTF16 gave before decoding, and the verdict of U4IsValidUTF16.
struct TDecoded {
  std::u32string codePoints;
  std::size_t count;
  bool valid;
};

// Reads from a vector copy of exactly the input's size and writes into a vector of exactly the
// counted size. If CountUTF16 undercounts, or DecodeUTF16 writes more values than it counted, the
// access falls outside the block and AddressSanitizer reports it.
TDecoded Decode(std::u16string_view units) {
  const std::vector<char16_t> exact(units.begin(), units.end());
  const std::u16string_view text(exact.data(), exact.size());
  TDecoded d;
  d.count = u4::detail::CountUTF16(text);
  std::vector<UCS4Char> out(d.count);
  // This is EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
  // functions that return void, and Decode returns a value.
  EXPECT_EQ(u4::detail::DecodeUTF16(text, out.data()), d.count);
  d.codePoints.assign(out.begin(), out.end());
  d.valid = u4::U4IsValidUTF16(text);
  return d;
}

// The reference gives no verdict of its own, so the validity rule is derived. A text is valid
// exactly when encoding its reference decoding gives back the same units. Any unit that was
// dropped makes the round trip differ.
void ExpectDecodes(std::u16string_view units) {
  const std::u32string want = reference::DecodeUTF16(units);
  const TDecoded got = Decode(units);
  ASSERT_EQ(got.codePoints, want) << testing::PrintToString(std::u16string(units));
  ASSERT_EQ(got.count, want.size());
  ASSERT_EQ(got.valid, reference::EncodeUTF16(want) == units) << testing::PrintToString(std::u16string(units));
}

// UTF16Length must predict the exact number of units, because the output block is sized to the
// reference's length and EncodeUTF16 writes into it directly.
void ExpectEncodes(std::u32string_view codePoints) {
  const std::vector<UCS4Char> exact(codePoints.begin(), codePoints.end());
  const std::u16string want = reference::EncodeUTF16(codePoints);
  ASSERT_EQ(u4::detail::UTF16Length(exact.data(), exact.size()), want.size());
  std::vector<char16_t> out(want.size());
  ASSERT_EQ(u4::detail::EncodeUTF16(exact.data(), exact.size(), out.data()), want.size());
  ASSERT_EQ(std::u16string(out.begin(), out.end()), want) << testing::PrintToString(std::u32string(codePoints));
}

// The level is forced for as long as the fixture object lives. A level that cannot be forced on
// this processor skips the test instead of failing it.
class UTF16Paths : public testing::TestWithParam<TSimdLevel> {
 protected:
  void SetUp() override {
    if (!FForced.Forced()) GTEST_SKIP() << "the processor lacks this level";
  }

 private:
  // This is constructed from GetParam() together with the fixture, so the level is already in
  // force when SetUp checks it and stays in force for the whole test body.
  const u4::detail::TForcedLevel FForced{GetParam()};
};

// Each sequence of up to three units drawn from the surrogate edges and
// their neighbours, at every offset of the blocks (up to two blocks of 32
// and the unit after them), in texts of plain and other BMP units.
TEST_P(UTF16Paths, SurrogatesAtEveryBlockOffsetAgreeWithTheReference) {
  // These are the last unit before the surrogates, the first and last high surrogate, the first
  // and last low surrogate, and the first unit after them. That gives 7 + 49 + 343 = 399 pieces.
  const char16_t kUnits[] = {u'a', 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000};
  std::vector<std::u16string> pieces;
  for (const char16_t a : kUnits) {
    pieces.push_back({a});
    for (const char16_t b : kUnits) {
      pieces.push_back({a, b});
      for (const char16_t c : kUnits) pieces.push_back({a, b, c});
    }
  }
  for (const std::u16string& piece : pieces) {
    // Offsets 0 to 66 put the piece at every position of two 32-unit blocks and just past them.
    // The offset % 7 trailing units vary what follows it. For example, offset 33 gives 33 'x', the
    // piece, then 5 units of U+4E2D.
    for (std::size_t offset = 0; offset <= 66; ++offset) {
      std::u16string text(offset, u'x');
      text += piece;
      text.append(offset % 7, 0x4E2D);
      ExpectDecodes(text);
    }
  }
}

TEST_P(UTF16Paths, RandomUnitsAgreeWithTheReference) {
  const char16_t kUnits[] = {u'a',   0x00E9, 0x4E2D, 0xD7FF, 0xD800, 0xD83D,
                             0xDBFF, 0xDC00, 0xDE00, 0xDFFF, 0xE000, 0xFFFF};
  for (std::uint32_t trial = 0; trial < 2000; ++trial) {
    // Each trial is seeded with its own number, so a failing trial can be rerun alone.
    std::mt19937 random(trial);
    const std::size_t size = random() % 300;
    // This is the chance, out of 16, that a unit is 'a'. Trials cycle through 0, 8, 14 and 15,
    // from all-special texts to one special unit in sixteen. For example, trial 6 gives 6 % 4 = 2,
    // so 14.
    const std::uint32_t plainSixteenths = trial % 4 == 0 ? 0 : trial % 4 == 1 ? 8 : trial % 4 == 2 ? 14 : 15;
    std::u16string units;
    for (std::size_t i = 0; i < size; ++i) {
      units.push_back(random() % 16 < plainSixteenths ? u'a' : kUnits[random() % std::size(kUnits)]);
    }
    // Some texts of whole pairs only (valid), some with the pairs broken.
    if (trial % 5 == 0) units = reference::EncodeUTF16(reference::DecodeUTF16(units));
    ExpectDecodes(units);
  }
}

TEST_P(UTF16Paths, EncodesAgreeWithTheReferenceAtEveryOffset) {
  // The list includes surrogates and values above U+10FFFF, so the handling of values that are not
  // scalar values is checked against the reference at every offset as well.
  const char32_t kValues[] = {U'a',   0xE9,   0xD7FF,  0xD800,  0xDBFF,   0xDC00,   0xDFFF,
                              0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000, 0xFFFFFFFF};
  for (const char32_t value : kValues) {
    // For example, offset 7 gives 7 'x', the value, 2 of U+4E2D, and 1 of U+1F600, which needs a
    // pair.
    for (std::size_t offset = 0; offset <= 40; ++offset) {
      std::u32string text(offset, U'x');
      text.push_back(value);
      text.append(offset % 5, U'\u4E2D');
      text.append(offset % 3, U'\U0001F600');
      ExpectEncodes(text);
    }
  }
  for (std::uint32_t trial = 0; trial < 2000; ++trial) {
    std::mt19937 random(trial);
    std::u32string text(random() % 200, U'\0');
    // About one value in four comes from kValues; the rest are 'a'.
    for (char32_t& c : text) c = random() % 4 == 0 ? kValues[random() % std::size(kValues)] : U'a';
    ExpectEncodes(text);
  }
}

// There are 0x110000 − 0x800 = 1,112,064 scalar values, checked in one long text in both
// directions.
TEST_P(UTF16Paths, EveryScalarValueRoundTrips) {
  std::u32string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
  }
  ExpectEncodes(all);
  ExpectDecodes(reference::EncodeUTF16(all));
}

// gtest appends this name to each instantiated test. The final return covers a level value outside
// the four cases.
std::string LevelName(const testing::TestParamInfo<TSimdLevel>& info) {
  switch (info.param) {
    case TSimdLevel::kScalar:
      return "Scalar";
    case TSimdLevel::kSSE42:
      return "SSE42";
    case TSimdLevel::kAVX2:
      return "AVX2";
    case TSimdLevel::kAVX512:
      return "AVX512";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EachLevel, UTF16Paths,
                         testing::Values(TSimdLevel::kScalar, TSimdLevel::kSSE42, TSimdLevel::kAVX2,
                                         TSimdLevel::kAVX512),
                         LevelName);

}  // namespace
