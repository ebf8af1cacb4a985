/*
 * Tests grapheme-cluster and word segmentation: the boundary walkers U4NextGraphemeBreak and
 * U4NextWordBreak, the count and split functions that follow the same rules, and the cluster-based
 * helpers for reversing, truncating, word extraction and display width. Each conformance line is
 * parsed into code points plus expected boundary offsets and checked three ways: walking forward
 * from 0, splitting into pieces, and asking for the next break from every position. Other tests
 * pin hand-written strings, random Latin text against a small model, out-of-range positions,
 * non-scalar values, and long runs that would expose quadratic scanning.
 */
#include "u4seg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "u4test.h"
#include "u4.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// One conformance line: its code points and the boundaries inside and at
// both ends.
struct TCase {
  std::u32string text;
  // Always starts with 0 and ends with the text length, so n segments give n + 1 offsets in
  // ascending order.
  std::vector<std::int32_t> boundaries;
};

// Reads hex code points joined by '+' (no break between them) or ' ' (a break after the left one);
// the line end needs no separator because the final length is appended after the loop. Example:
// "0061+0301 0062" gives text {U+0061, U+0301, U+0062} and boundaries {0, 2, 3}. A token that is
// not hex makes std::stoul throw, which fails the test.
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
  // The loop needs each call to return a position strictly after the one given; a call that
  // returned its own argument before n would loop forever, and one that overshot n would end with
  // a last boundary above n, which the comparison then rejects.
  const std::int32_t n = s->Length();
  while (out.back() < n) out.push_back(next(s, out.back()));
  return out;
}

// For each position, the first boundary after it, from the list.
std::int32_t FirstAfter(const std::vector<std::int32_t>& boundaries, std::int32_t pos) {
  // The list is ascending, so the first entry above pos is the next break; with {0, 2, 3},
  // positions 0 and 1 give 2 and position 2 gives 3. At or past the last entry, that entry (the
  // text length) is returned.
  for (std::int32_t b : boundaries) {
    if (b > pos) return b;
  }
  return boundaries.back();
}

// Cuts the text between consecutive boundaries: {0, 2, 3} over three code points gives the first
// two as one piece and the third alone, the shape the split functions must produce.
std::vector<Text> Pieces(const TCase& c) {
  std::vector<Text> out;
  for (std::size_t i = 1; i < c.boundaries.size(); ++i) {
    out.push_back(c.text.substr(static_cast<std::size_t>(c.boundaries[i - 1]),
                                static_cast<std::size_t>(c.boundaries[i] - c.boundaries[i - 1])));
  }
  return out;
}

// The lines of a conformance file (tests/data, written by
// tools/gen_seg_tables.mjs), without its comment lines.
std::vector<std::string> ReadLines(const char* name) {
  // A file that fails to open yields no lines, so the count assertion in each conformance test is
  // what reports a missing data file. Empty lines are dropped along with lines starting with '/'.
  std::ifstream in(std::string(U4_TEST_DATA_DIR) + "/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '/') lines.push_back(line);
  }
  return lines;
}

TEST(Conformance, EveryGraphemeBreakTestLine) {
  const std::vector<std::string> lines = ReadLines("grapheme_break_test.txt");
  // ASSERT stops the test when the count differs, so a truncated file cannot quietly test fewer
  // cases.
  ASSERT_EQ(lines.size(), 1093u);
  for (const std::string& line : lines) {
    u4::TU4StringPool pool;
    SCOPED_TRACE(line);
    const TCase c = Parse(line);
    u4::IU4String* s = S(c.text);
    // ASSERT ends this test on a walk mismatch; otherwise the per-position checks below would
    // repeat the same error for every offset of every later line.
    ASSERT_EQ(Walk(s, u4::U4NextGraphemeBreak), c.boundaries);
    EXPECT_EQ(u4::U4GraphemeCount(s), static_cast<std::int32_t>(c.boundaries.size() - 1));
    EXPECT_EQ(Of(u4::U4SplitGraphemes(s)), Pieces(c));
    // From inside a cluster too, and through GetChar for a string without a block.
    TNoBlock foreign(s);
    // Every starting offset, including those inside a cluster, must land on the next listed
    // boundary, with FirstAfter supplying the answer. The same must hold for the block-less
    // wrapper.
    for (std::int32_t pos = 0; pos < s->Length(); ++pos) {
      EXPECT_EQ(u4::U4NextGraphemeBreak(s, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
      EXPECT_EQ(u4::U4NextGraphemeBreak(&foreign, pos), FirstAfter(c.boundaries, pos)) << "from " << pos;
    }
  }
}

TEST(Conformance, EveryWordBreakTestLine) {
  const std::vector<std::string> lines = ReadLines("word_break_test.txt");
  ASSERT_EQ(lines.size(), 1826u);
  for (const std::string& line : lines) {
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

// Strings an application meets, with the clusters a reader sees.
TEST(U4SplitGraphemes, KeepsWhatAReaderSeesAsOneCharacter) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::vector<Text> want;
  } kCases[] = {
      {U"ae\u0301 \U0001F1E9\U0001F1EA \U0001F468\u200D\U0001F469\u200D\U0001F467",
       {U"a", U"e\u0301", U" ", U"\U0001F1E9\U0001F1EA", U" ", U"\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
      {U"\r\n\n\r", {U"\r\n", U"\n", U"\r"}},
      {U"\U0001F44D\U0001F3FD!", {U"\U0001F44D\U0001F3FD", U"!"}},        // skin tone
      {U"\u1100\u1161\u11A8\uAC00", {U"\u1100\u1161\u11A8", U"\uAC00"}},  // conjoining jamo
      {U"\u0915\u094D\u0937\u093F", {U"\u0915\u094D\u0937\u093F"}},       // conjunct (GB9c)
      {U"\u0915\u094D\u200D\u0937", {U"\u0915\u094D\u200D\u0937"}},
      {U"\u0915\u093C\u0937", {U"\u0915\u093C", U"\u0937"}},  // no linker: two
      {U"\U0001F1E6\U0001F1E7\U0001F1E8", {U"\U0001F1E6\U0001F1E7", U"\U0001F1E8"}},
      {U"a\u200D\U0001F600", {U"a\u200D", U"\U0001F600"}},  // ZWJ after a letter
      {U"\u0600a", {U"\u0600a"}},                           // prepend
      {U"\u0301", {U"\u0301"}},                             // a lone mark
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4SplitGraphemes(S(c.in))), c.want);
    EXPECT_EQ(u4::U4GraphemeCount(S(c.in)), static_cast<std::int32_t>(c.want.size()));
  }
}

// Texts of Latin letters, CR, LF and combining accents against a model of
// the three rules they meet (GB3, GB4/GB5, GB9), at every alignment of the
// runs that the scan takes four code points at a time.
TEST(U4SplitGraphemes, LatinRunsMatchAModel) {
  // Precomposed letters (U+00E9, U+01FF, U+0200), a combining acute, CR, LF and tab. The fixed
  // seed 29 makes every run test the same 3000 texts.
  constexpr std::u32string_view kAlphabet = U"ab \u00E9\u01FF\u0200\r\n\u0301\t";
  std::mt19937 rng(29);
  for (int trial = 0; trial < 3000; ++trial) {
    u4::TU4StringPool pool;
    const std::u32string text = RandomText(rng, 40, kAlphabet);
    SCOPED_TRACE(testing::PrintToString(text));
    std::vector<Text> want;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char32_t before = i == 0 ? U'\0' : text[i - 1];
      const bool control = before == U'\r' || before == U'\n' || before == U'\t';
      const bool keep = i > 0 && ((before == U'\r' && text[i] == U'\n') || (text[i] == U'\u0301' && !control));
      if (keep) {
        // want is never empty here, because keep needs i > 0 and every earlier position pushed or
        // extended a piece.
        want.back()->push_back(text[i]);
      } else {
        want.push_back(std::u32string(1, text[i]));
      }
    }
    EXPECT_EQ(Of(u4::U4SplitGraphemes(S(text))), want);
    EXPECT_EQ(u4::U4GraphemeCount(S(text)), static_cast<std::int32_t>(want.size()));
  }
}

TEST(U4SplitGraphemes, NullAndEmptyGiveNothing) {
  u4::TU4StringPool pool;
  EXPECT_TRUE(u4::U4SplitGraphemes(nullptr).empty());
  EXPECT_TRUE(u4::U4SplitGraphemes(S(U"")).empty());
  EXPECT_EQ(u4::U4GraphemeCount(nullptr), 0);
  EXPECT_EQ(u4::U4GraphemeCount(S(U"")), 0);
  EXPECT_EQ(u4::U4WordSegmentCount(nullptr), 0);
  EXPECT_TRUE(u4::U4SplitWordBoundaries(nullptr).empty());
  EXPECT_TRUE(u4::U4SplitWordsUnicode(S(U"")).empty());
}

// Values that are not scalar values break like unassigned code points:
// marks still attach to them.
TEST(U4SplitGraphemes, ValuesBeyondScalarValuesBreakLikeUnassigned) {
  u4::TU4StringPool pool;
  // Expected split: U+D800 takes the following U+0301 like any base; 0x110000 stands alone because
  // the value after it is another base; 0xFFFFFFFF takes the second U+0301. The word split matches
  // because WB4 keeps marks with what precedes them.
  const std::u32string text = {
      U'a', char32_t{0xD800}, char32_t{0x0301}, char32_t{0x110000}, char32_t{0xFFFFFFFF}, U'\u0301', U'b'};
  EXPECT_EQ(Of(u4::U4SplitGraphemes(S(text))),
            (std::vector<Text>{U"a", text.substr(1, 2), text.substr(3, 1), text.substr(4, 2), U"b"}));
  EXPECT_EQ(Of(u4::U4SplitWordBoundaries(S(text))),
            (std::vector<Text>{U"a", text.substr(1, 2), text.substr(3, 1), text.substr(4, 2), U"b"}));
  EXPECT_EQ(u4::detail::GraphemeClassOf(0xD800), u4::detail::gcOther);
  EXPECT_EQ(u4::detail::WordClassOf(0xFFFFFFFF), u4::detail::wcOther);
}

TEST(U4NextGraphemeBreak, PositionsOutsideTheStringRaise) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"e\u0301\U0001F1E9\U0001F1EA!");
  // Both walkers share one range rule. Positions 0 through Length are accepted, and Length returns
  // itself; anything else raises ERangeError. A null string counts as length 0, so only position 0
  // is accepted for it.
  for (auto next : {u4::U4NextGraphemeBreak, u4::U4NextWordBreak}) {
    EXPECT_THAT([&] { next(s, -1); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_THAT([&] { next(s, 6); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_THAT([&] { next(nullptr, 1); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_EQ(next(s, 5), 5);
    EXPECT_EQ(next(nullptr, 0), 0);
    EXPECT_EQ(next(S(U""), 0), 0);
  }
  // e with U+0301 occupies offsets 0 and 1 and the flag pair occupies 2 and 3, so a position
  // inside either cluster reports that cluster's end.
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 0), 2);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 1), 2);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 2), 4);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 3), 4);
}

// A long run of regional indicators pairs from its first; asking from
// anywhere inside it finds the pairing, and the whole-text functions stay
// linear (a quadratic walk would take minutes here).
TEST(U4NextGraphemeBreak, LongRunsOfRegionalIndicatorsPairFromTheirStart) {
  u4::TU4StringPool pool;
  const std::u32string flags(200001, U'\U0001F1E6');
  u4::IU4String* s = S(U"a" + flags);
  // The "a" keeps the run from starting at 0. The indicators sit at offsets 1 through 200001 and
  // pair as (1,2), (3,4) … (199999,200000), leaving 200001 alone. That makes 100000 pairs plus one
  // single, and with the "a" the count is 1 + 100001.
  EXPECT_EQ(u4::U4GraphemeCount(s), 1 + 100001);
  EXPECT_EQ(u4::U4WordSegmentCount(s), 1 + 100001);
  EXPECT_EQ(u4::U4SplitGraphemes(s).size(), 100002u);
  // Offset 2 is the second of the first pair, so its break is 3; 200000 ends its pair at 200001,
  // and the lone last indicator ends at 200002. The word break from 1999 (pair 1999–2000) is 2001,
  // and three clusters keep "a" and two pairs, five code points.
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 2), 3);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 200000), 200001);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 200001), 200002);
  EXPECT_EQ(u4::U4NextWordBreak(s, 1999), 2001);
  EXPECT_EQ(u4::U4TruncateGraphemes(s, 3)->Length(), 5);
}

// Rules that look past ignored code points (WB4 with WB6, WB7) read each
// run a bounded number of times, from any start.
TEST(U4NextWordBreak, LongRunsOfMarksStayLinear) {
  u4::TU4StringPool pool;
  const std::u32string marks(100000, U'\u0301');
  // Layout: "a", marks, ".", marks, "b", marks, " ", so n is 300004 and "." sits at 100001. With
  // the marks ignored, "a.b" stays one word, so the word break from 0 or from inside the marks is
  // n - 1, and the space ends at n. The grapheme clusters are a, ., b (each with its marks) and
  // the space, four in all, and from 50000 the first cluster ends where "." begins.
  u4::IU4String* s = S(U"a" + marks + U"." + marks + U"b" + marks + U" ");
  const std::int32_t n = s->Length();
  EXPECT_EQ(u4::U4WordSegmentCount(s), 2);
  EXPECT_EQ(u4::U4NextWordBreak(s, 0), n - 1);
  EXPECT_EQ(u4::U4NextWordBreak(s, 150000), n - 1);
  EXPECT_EQ(u4::U4NextWordBreak(s, n - 1), n);
  EXPECT_EQ(u4::U4GraphemeCount(s), 4);
  EXPECT_EQ(u4::U4NextGraphemeBreak(s, 50000), 100001);
}

TEST(U4ReverseGraphemes, KeepsEachClusterWhole) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in, want;
  } kCases[] = {
      {U"ae\u0301 \U0001F1E9\U0001F1EA \U0001F468\u200D\U0001F469\u200D\U0001F467",
       U"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA e\u0301a"},
      {U"ab\r\n", U"\r\nba"},
      {U"x", U"x"},
      {U"", U""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4ReverseGraphemes(S(c.in))), Text(c.want));
  }
  EXPECT_EQ(u4::U4ReverseGraphemes(nullptr), nullptr);
}

TEST(U4TruncateGraphemes, CutsOnlyBetweenClusters) {
  u4::TU4StringPool pool;
  const std::u32string_view text = U"e\u0301t\U0001F44D\U0001F3FD";
  const struct {
    std::int32_t max;
    std::u32string_view want;
  } kCases[] = {
      {0, U""}, {1, U"e\u0301"}, {2, U"e\u0301t"}, {3, text}, {4, text}, {2147483647, text},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(Of(u4::U4TruncateGraphemes(S(text), c.max)), Text(c.want));
  }
  EXPECT_EQ(u4::U4TruncateGraphemes(nullptr, 3), nullptr);
  EXPECT_EQ(Of(u4::U4TruncateGraphemes(S(U""), 3)), Text(U""));
  // A negative maximum raises even for a null string, so the range check comes before the null
  // case that otherwise returns null.
  EXPECT_THAT([&] { u4::U4TruncateGraphemes(S(text), -1); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_THAT([&] { u4::U4TruncateGraphemes(nullptr, -1); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
}

TEST(U4SplitWordBoundaries, SegmentsJoinBackToTheText) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::vector<Text> want;
  } kCases[] = {
      {U"\u00ABBonjour\u00BB, l'homme", {U"\u00AB", U"Bonjour", U"\u00BB", U",", U" ", U"l'homme"}},
      {U"can't stop", {U"can't", U" ", U"stop"}},
      {U"3.14, 1,000 and v2.0", {U"3.14", U",", U" ", U"1,000", U" ", U"and", U" ", U"v2.0"}},
      {U"a  b", {U"a", U"  ", U"b"}},
      {U"\u65E5\u672C\u8A9E\u30AB\u30BF\u30AB\u30CA", {U"\u65E5", U"\u672C", U"\u8A9E", U"\u30AB\u30BF\u30AB\u30CA"}},
      {U"e\u0301t\u00E9!", {U"e\u0301t\u00E9", U"!"}},                                         // marks stay inside
      {U"\n\U0001F1E6\U0001F1E7\U0001F1E6", {U"\n", U"\U0001F1E6\U0001F1E7", U"\U0001F1E6"}},  // a fuzz find
      {U"\u05D0\"\u05D1", {U"\u05D0\"\u05D1"}},                                                // WB7b, WB7c
      {U"snake_case", {U"snake_case"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    // The count is checked against the same expected list, so U4WordSegmentCount and the split
    // must agree segment for segment.
    EXPECT_EQ(Of(u4::U4SplitWordBoundaries(S(c.in))), c.want);
    EXPECT_EQ(u4::U4WordSegmentCount(S(c.in)), static_cast<std::int32_t>(c.want.size()));
  }
}

TEST(U4SplitWordsUnicode, KeepsSegmentsWithALetterDigitOrIdeograph) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::vector<Text> want;
  } kCases[] = {
      {U"\u00ABBonjour\u00BB, l'homme! 3.5 \u65E5\u672C", {U"Bonjour", U"l'homme", U"3.5", U"\u65E5", U"\u672C"}},
      {U"\u3053\u308C\u306F\u30DA\u30F3", {U"\u3053", U"\u308C", U"\u306F", U"\u30DA\u30F3"}},  // hiragana, katakana
      {U"-- ... \U0001F600 !", {}},
      {U"\u3007\u2160", {U"\u3007"}},  // an ideographic number is kept, a Roman numeral is not
      {U"x\u0301", {U"x\u0301"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4SplitWordsUnicode(S(c.in))), c.want);
  }
}

TEST(U4DisplayWidth, SumsTheWidestCodePointOfEachCluster) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::int32_t want;
  } kCases[] = {
      {U"", 0},
      {U"abc", 3},
      {U"e\u0301t\u00E9", 3},  // marks take no column
      {U"\u65E5\u672C", 4},    // wide
      {U"\uFF21", 2},          // fullwidth
      {U"\U0001F600", 2},
      {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // one family, not three people
      {U"\u2764\uFE0F", 2},                                // emoji presentation asked for
      {U"\u2764", 1},                                      // text presentation by default
      {U"1\uFE0F\u20E3", 2},                               // keycap
      {U"\U0001F441\u200D\U0001F5E8", 2},                  // two narrow pictographs joined
      {U"\U0001F1E9\U0001F1EA", 2},                        // a flag
      {U"\U0001F44D\U0001F3FD", 2},                        // skin tone
      {U"\u1100\u1161\u11A8", 2},                          // jamo: one syllable
      {U"a\u200D", 1},                                     // ZWJ after a letter is no emoji
      {U"\r\n\t\u00AD", 1},                                // controls 0, soft hyphen 1
      {U"\u0301", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(u4::U4DisplayWidth(S(c.in)), c.want);
  }
  EXPECT_EQ(u4::U4DisplayWidth(nullptr), 0);
}

}  // namespace
