#include "u4seg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "u4test.h"
#include "u4.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// The Unicode 16.0 conformance lines (kGraphemeBreakTest, kWordBreakTest).
#include "u4seg_conformance.inc"

// One conformance line: its code points and the boundaries inside and at
// both ends.
struct TCase {
  std::u32string text;
  std::vector<std::int32_t> boundaries;
};

TCase Parse(std::string_view line) {
  TCase c;
  c.boundaries.push_back(0);
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = line.find_first_of(" +", i);
    if (end == std::string_view::npos) end = line.size();
    c.text.push_back(static_cast<char32_t>(std::stoul(std::string(line.substr(i, end - i)), nullptr, 16)));
    if (end < line.size() && line[end] == ' ') c.boundaries.push_back(static_cast<std::int32_t>(c.text.size()));
    i = end + 1;
  }
  c.boundaries.push_back(static_cast<std::int32_t>(c.text.size()));
  return c;
}

// Boundaries found by calling `next` from every boundary, starting at 0.
template <class Next>
std::vector<std::int32_t> Walk(const u4::IU4String* s, Next next) {
  std::vector<std::int32_t> out{0};
  const std::int32_t n = s->Length();
  while (out.back() < n) out.push_back(next(s, out.back()));
  return out;
}

// For each position, the first boundary after it, from the list.
std::int32_t FirstAfter(const std::vector<std::int32_t>& boundaries, std::int32_t pos) {
  for (std::int32_t b : boundaries) {
    if (b > pos) return b;
  }
  return boundaries.back();
}

std::vector<Text> Pieces(const TCase& c) {
  std::vector<Text> out;
  for (std::size_t i = 1; i < c.boundaries.size(); ++i) {
    out.push_back(c.text.substr(static_cast<std::size_t>(c.boundaries[i - 1]),
                                static_cast<std::size_t>(c.boundaries[i] - c.boundaries[i - 1])));
  }
  return out;
}

TEST(Conformance, EveryGraphemeBreakTestLine) {
  for (const char* line : kGraphemeBreakTest) {
    u4::TU4StringPool pool;
    SCOPED_TRACE(line);
    const TCase c = Parse(line);
    u4::IU4String* s = S(c.text);
    ASSERT_EQ(Walk(s, u4::U4NextGraphemeBreak), c.boundaries);
    EXPECT_EQ(u4::U4GraphemeCount(s), static_cast<std::int32_t>(c.boundaries.size() - 1));
    EXPECT_EQ(Of(u4::U4SplitGraphemes(s)), Pieces(c));
    // From inside a cluster too, and through GetChar for a string without a block.
    TNoBlock foreign(s);
    for (std::int32_t pos = 0; pos < s->Length(); ++pos) {
      EXPECT_EQ(u4::U4NextGraphemeBreak(s, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
      EXPECT_EQ(u4::U4NextGraphemeBreak(&foreign, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
    }
  }
}

TEST(Conformance, EveryWordBreakTestLine) {
  for (const char* line : kWordBreakTest) {
    u4::TU4StringPool pool;
    SCOPED_TRACE(line);
    const TCase c = Parse(line);
    u4::IU4String* s = S(c.text);
    ASSERT_EQ(Walk(s, u4::U4NextWordBreak), c.boundaries);
    EXPECT_EQ(u4::U4WordSegmentCount(s), static_cast<std::int32_t>(c.boundaries.size() - 1));
    EXPECT_EQ(Of(u4::U4SplitWordBoundaries(s)), Pieces(c));
    TNoBlock foreign(s);
    for (std::int32_t pos = 0; pos < s->Length(); ++pos) {
      EXPECT_EQ(u4::U4NextWordBreak(s, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
      EXPECT_EQ(u4::U4NextWordBreak(&foreign, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
    }
  }
}

}  // namespace
