/*
 * Tests the u4 normalization, case-mapping, case-folding and caseless-comparison functions against
 * expected strings. Conformance cases are read from a semicolon-separated data file into
 * five-column records and checked against the standard identities for all four forms, including
 * agreement of the quick check. Other tests sweep the code points not listed in part 1, pin down
 * null and empty inputs, hand-picked cases, long mark runs and locale tailorings, and compare
 * results across forced vector instruction levels. Every test that builds strings first creates a
 * u4::TU4StringPool in scope.
 */
#include "u4norm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "internal/dispatch.h"
#include "u4test.h"

namespace {

using u4::UCS4Char;

// SameAtEveryVectorLevel relies on this order, because want[k] and wantIs[k] line up with
// kForms[k].
constexpr std::array kForms = {u4::nfC, u4::nfD, u4::nfKC, u4::nfKD};

// Used where only the normalized result matters and the quick check is not needed.
Text Normalized(std::u32string_view s, u4::TU4NormForm form) { return Of(u4::U4Normalize(S(s), form)); }

// One case of the conformance file: source, NFC, NFD, NFKC, NFKD.
struct TConformanceCase {
  // Taken from the most recent '@' line; it stays -1 for cases that come before any such line.
  int part;
  // One-based line number in the data file, counting skipped lines, so that failure messages point
  // at the right line.
  int line;
  // Indexed 0 to 4 in the order given above.
  std::array<std::u32string, 5> columns;
};

// Returns an empty vector when the file cannot be opened, and callers catch that with their size
// assertions.
std::vector<TConformanceCase> ReadConformance() {
  std::ifstream in(U4_TEST_DATA_DIR "/normalization_test.txt");
  std::vector<TConformanceCase> cases;
  if (!in) return cases;
  std::string text;
  int part = -1;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    // Blank and '#' lines are skipped but still counted in line.
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '@') {
      // The text after '@' is read as the part for every case that follows.
      part = std::stoi(text.substr(1));
      continue;
    }
    TConformanceCase c{part, line, {}};
    std::istringstream fields(text);
    std::string field;
    // Only the first five fields are read, so anything after the fifth ';' is ignored.
    for (std::size_t k = 0; k < 5 && std::getline(fields, field, ';'); ++k) {
      // A field such as "=1" copies an already-filled column by index, so the referenced column
      // must come earlier on the line.
      if (field[0] == '=') {
        c.columns[k] = c.columns[static_cast<std::size_t>(std::stoi(field.substr(1)))];
        continue;
      }
      // Each whitespace-separated hex token becomes one code point; for example "0065 0301" gives
      // U+0065 U+0301.
      std::istringstream hex(field);
      std::string cp;
      while (hex >> cp) c.columns[k].push_back(static_cast<char32_t>(std::stoul(cp, nullptr, 16)));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The five-column identities of NormalizationTest, for every case:
// c2 = NFC(c1..c3), c4 = NFC(c4..c5); c3 = NFD(c1..c3), c5 = NFD(c4..c5);
// c4 = NFKC(c1..c5); c5 = NFKD(c1..c5); and the quick check agrees.
TEST(U4Normalize, PassesEveryConformanceCase) {
  const std::vector<TConformanceCase> cases = ReadConformance();
  // A missing file yields zero cases, which this threshold turns into a clear failure instead of a
  // vacuous pass.
  ASSERT_GT(cases.size(), 19000U) << "tests/data/normalization_test.txt missing or short";
  // Only the first 20 mismatches are reported, but the total still fails the test at the end.
  int failures = 0;
  for (const TConformanceCase& c : cases) {
    // A fresh pool per case keeps the strings made for one case scoped to it.
    u4::TU4StringPool pool;
    const auto& [c1, c2, c3, c4, c5] = c.columns;
    // want[k] is the expected result for column k under form; for example, the NFC row maps c4 and
    // c5 to c4, from c4 = NFC(c4..c5).
    const struct {
      u4::TU4NormForm form;
      std::array<const std::u32string*, 5> want;
    } kChecks[] = {
        {u4::nfC, {&c2, &c2, &c2, &c4, &c4}},
        {u4::nfD, {&c3, &c3, &c3, &c5, &c5}},
        {u4::nfKC, {&c4, &c4, &c4, &c4, &c4}},
        {u4::nfKD, {&c5, &c5, &c5, &c5, &c5}},
    };
    for (const auto& check : kChecks) {
      for (std::size_t k = 0; k < 5; ++k) {
        u4::IU4String* in = S(c.columns[k]);
        const Text got = Of(u4::U4Normalize(in, check.form));
        const bool same = got == *check.want[k];
        // The quick check must report true exactly when the input column already equals the
        // expected output.
        if (!same || u4::U4IsNormalized(in, check.form) != (c.columns[k] == *check.want[k])) {
          if (++failures <= 20) {
            ADD_FAILURE() << "line " << c.line << " column " << k + 1 << " form " << int{check.form} << ": got "
                          << testing::PrintToString(got) << ", want " << testing::PrintToString(*check.want[k]);
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Every code point not listed in part 1 stays as it is in all four forms
// (values past U+10FFFF and surrogates included).
TEST(U4Normalize, LeavesCodePointsOutsidePartOneAlone) {
  // Part 1 lines each hold a single code point in their source column, so the first element
  // identifies it.
  std::set<char32_t> listed;
  for (const TConformanceCase& c : ReadConformance()) {
    if (c.part == 1) listed.insert(c.columns[0][0]);
  }
  ASSERT_GT(listed.size(), 10000U);
  int failures = 0;
  u4::TU4StringPool pool;
  std::u32string chunk;
  // Normalizes the whole chunk once per form, and only on a mismatch retries each code point alone
  // to name the culprit.
  const auto flush = [&] {
    for (const u4::TU4NormForm form : kForms) {
      u4::IU4String* in = S(chunk);
      if (Of(u4::U4Normalize(in, form)) != chunk || !u4::U4IsNormalized(in, form)) {
        // Find the culprit one by one.
        for (const char32_t c : chunk) {
          const std::u32string one(1, c);
          // Only the normalized result is compared per code point, so a quick-check-only mismatch
          // counts no failure here.
          if (Normalized(one, form) != one && ++failures <= 10)
            ADD_FAILURE() << std::hex << "U+" << std::uint32_t{c} << " form " << int{form};
        }
      }
    }
    chunk.clear();
  };
  // The loop runs 16 past U+10FFFF so that values just out of range are covered too.
  for (char32_t c = 0; c <= 0x110010; ++c) {
    if (listed.count(c) != 0) continue;
    // Separated by a letter so that no two of them interact.
    chunk += c;
    // With one separator per code point, a 4096-unit chunk holds 2048 code points under test.
    chunk += U'x';
    if (chunk.size() >= 4096) flush();
  }
  // These three values are appended without separators and covered by the final flush, together
  // with any leftover chunk.
  for (const char32_t c : {char32_t{0xFFFFFFFF}, char32_t{0x80000000}, char32_t{0x7FFFFFFF}}) {
    chunk += c;
  }
  flush();
  EXPECT_EQ(failures, 0);
}

TEST(U4Normalize, NullAndEmpty) {
  u4::TU4StringPool pool;
  for (const u4::TU4NormForm form : kForms) {
    // A null input must give no string, while an empty input must give a non-null empty result;
    // the quick check treats both as normalized.
    EXPECT_EQ(Of(u4::U4Normalize(nullptr, form)), std::nullopt);
    EXPECT_EQ(Of(u4::U4Normalize(S(U""), form)), U"");
    EXPECT_NE(u4::U4Normalize(S(U""), form), nullptr);
    EXPECT_TRUE(u4::U4IsNormalized(nullptr, form));
    EXPECT_TRUE(u4::U4IsNormalized(S(U""), form));
  }
}

TEST(U4Normalize, TellingCases) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    u4::TU4NormForm form;
    std::u32string_view want;
  } kCases[] = {
      {U"e\u0301", u4::nfC, U"é"},
      {U"é", u4::nfD, U"e\u0301"},
      {U"\u1E0B\u0323", u4::nfC, U"\u1E0D\u0307"},  // reordered, then composed with the dot below
      {U"\u0301e", u4::nfC, U"\u0301e"},            // a leading mark composes with nothing
      {U"\u1100\u1161\u11A8", u4::nfC, U"\uAC01"},  // Hangul L V T
      {U"\uAC01", u4::nfD, U"\u1100\u1161\u11A8"},
      {U"\uAC00\u11A8", u4::nfC, U"\uAC01"},  // LV + T
      {U"ﬁ", u4::nfKC, U"fi"},
      {U"ﬁ", u4::nfC, U"ﬁ"},
      {U"\u0958", u4::nfC, U"\u0915\u093C"},                      // an excluded composite
      {U"\u212B", u4::nfC, U"Å"},                                 // a singleton
      {U"a\u0301\u0316\u0328", u4::nfD, U"a\u0328\u0316\u0301"},  // classes 230, 220, 202
      {U"\U0001D15E", u4::nfC, U"\U0001D157\U0001D165"},          // excluded, above the first plane
      {U"\uFDFA", u4::nfKD,
       U"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " form " + std::to_string(int{c.form}));
    EXPECT_EQ(Normalized(c.in, c.form), std::u32string(c.want));
    // The quick check must be true only for cases whose input already equals the expected output.
    EXPECT_EQ(u4::U4IsNormalized(S(c.in), c.form), c.in == c.want);
  }
}

// A long run of marks in reverse order is sorted stably (the long-run path).
TEST(U4Normalize, SortsLongRunsOfMarks) {
  u4::TU4StringPool pool;
  std::u32string in = U"a";
  std::u32string want = U"a";
  // U+0301 and U+0300 have class 230 and U+0316 and U+0317 have class 220, so a stable sort moves
  // all 100 class-220 marks ahead while keeping their own order, and the 230 marks follow in input
  // order.
  for (int i = 0; i < 100; ++i) in += i % 2 == 0 ? U"\u0301\u0316" : U"\u0300\u0317";
  for (int i = 0; i < 100; ++i) want += i % 2 == 0 ? U"\u0316" : U"\u0317";
  for (int i = 0; i < 100; ++i) want += i % 2 == 0 ? U"\u0301" : U"\u0300";
  EXPECT_EQ(Normalized(in, u4::nfD), want);
}

TEST(U4CanonicallyEqual, ComparesDecompositions) {
  u4::TU4StringPool pool;
  EXPECT_TRUE(u4::U4CanonicallyEqual(S(U"é"), S(U"e\u0301")));
  EXPECT_TRUE(u4::U4CanonicallyEqual(S(U"\u212B"), S(U"A\u030A")));
  EXPECT_FALSE(u4::U4CanonicallyEqual(S(U"ﬁ"), S(U"fi")));
  // Null compares like the empty string.
  EXPECT_TRUE(u4::U4CanonicallyEqual(nullptr, S(U"")));
  EXPECT_TRUE(u4::U4CanonicallyEqual(nullptr, nullptr));
  EXPECT_FALSE(u4::U4CanonicallyEqual(nullptr, S(U"a")));
}

TEST(U4FullLower, MapsEveryPlaneWithContexts) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    u4::TU4LocaleCase locale;
    std::u32string_view want;
  } kCases[] = {
      {U"ΟΔΟΣ", u4::lcDefault, U"οδος"},
      {U"ΟΔΟΣ ΟΔΟΣ.", u4::lcDefault, U"οδος οδος."},
      {U"ΣΑ", u4::lcDefault, U"σα"},                                      // not final
      {U"Σ", u4::lcDefault, U"σ"},                                        // no cased letter before
      {U"ΑΣ'Α", u4::lcDefault, U"ασ'α"},                                  // a case-ignorable in between
      {U"\U00010400\U00010401", u4::lcDefault, U"\U00010428\U00010429"},  // Deseret
      {U"\U0001E900", u4::lcDefault, U"\U0001E922"},                      // Adlam
      {U"İ", u4::lcDefault, U"i\u0307"},
      {U"İ", u4::lcTurkish, U"i"},
      {U"I", u4::lcTurkish, U"ı"},
      {U"I\u0307", u4::lcTurkish, U"i"},
      {U"I\u0316\u0307", u4::lcTurkish, U"i\u0316"},
      {U"I\u0301", u4::lcLithuanian, U"i\u0307\u0301"},
      {U"Ì", u4::lcLithuanian, U"i\u0307\u0300"},
      {U"Į\u0301", u4::lcLithuanian, U"į\u0307\u0301"},
      {U"I", u4::lcLithuanian, U"i"},
      {U"Ì", u4::lcDutch, U"ì"},
      {U"I", u4::lcDutch, U"i"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " locale " + std::to_string(int{c.locale}));
    EXPECT_EQ(Of(u4::U4FullLower(S(c.in), c.locale)), std::u32string(c.want));
  }
  // Null in gives null out; the empty string stays empty.
  EXPECT_EQ(Of(u4::U4FullLower(nullptr)), std::nullopt);
  EXPECT_EQ(Of(u4::U4FullLower(S(U""))), U"");
}

TEST(U4FullUpper, ExpandsAndTailors) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    u4::TU4LocaleCase locale;
    std::u32string_view want;
  } kCases[] = {
      {U"straße", u4::lcDefault, U"STRASSE"},
      {U"ﬃ", u4::lcDefault, U"FFI"},
      {U"ᾳ", u4::lcDefault, U"ΑΙ"},
      {U"\U00010428", u4::lcDefault, U"\U00010400"},
      {U"\U0001E922", u4::lcDefault, U"\U0001E900"},
      {U"i", u4::lcTurkish, U"İ"},
      {U"ı", u4::lcDefault, U"I"},
      {U"i\u0307", u4::lcLithuanian, U"I"},
      {U"i\u0316\u0307", u4::lcLithuanian, U"I\u0316"},
      {U"i\u0307", u4::lcDefault, U"I\u0307"},
      {U"\U0010FFFF\xD800", u4::lcDefault, U"\U0010FFFF\xD800"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " locale " + std::to_string(int{c.locale}));
    EXPECT_EQ(Of(u4::U4FullUpper(S(c.in), c.locale)), std::u32string(c.want));
  }
  EXPECT_EQ(Of(u4::U4FullUpper(nullptr)), std::nullopt);
}

TEST(U4CaseFold, FullFoldingWithTurkishRows) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    u4::TU4LocaleCase locale;
    std::u32string_view want;
  } kCases[] = {
      {U"Straße", u4::lcDefault, U"strasse"},
      {U"ẞ", u4::lcDefault, U"ss"},
      {U"ΣΑΣ ς", u4::lcDefault, U"σασ σ"},
      {U"İI", u4::lcDefault, U"i\u0307i"},
      {U"İI", u4::lcTurkish, U"iı"},
      {U"İI", u4::lcLithuanian, U"i\u0307i"},
      {U"\U00010400", u4::lcDefault, U"\U00010428"},
      {U"ᾼ", u4::lcDefault, U"αι"},
      {U"\u0345", u4::lcDefault, U"ι"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " locale " + std::to_string(int{c.locale}));
    EXPECT_EQ(Of(u4::U4CaseFold(S(c.in), c.locale)), std::u32string(c.want));
  }
  EXPECT_EQ(Of(u4::U4CaseFold(nullptr)), std::nullopt);
  EXPECT_EQ(Of(u4::U4CaseFold(S(U""))), U"");
}

TEST(U4CompareCaseless, CanonicalCaselessOrder) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view a, b;
    std::int32_t want;
  } kCases[] = {
      {U"Straße", U"STRASSE", 0},
      {U"ΟΔΟΣ", U"οδος", 0},
      {U"Å", U"a\u030A", 0},
      {U"\u212B", U"å", 0},
      {U"ǰ", U"J\u030C", 0},
      {U"a", U"B", -1},
      {U"b", U"A", 1},
      {U"ab", U"A", 1},
      {U"", U"a", -1},
      {U"\U00010400", U"\U00010428", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.a)) + " vs " + testing::PrintToString(std::u32string(c.b)));
    EXPECT_EQ(u4::U4CompareCaseless(S(c.a), S(c.b)), c.want);
    // Swapping the arguments must negate the result exactly, so the function must return -1, 0 or
    // 1 here, not just any value of that sign.
    EXPECT_EQ(u4::U4CompareCaseless(S(c.b), S(c.a)), -c.want);
  }
  // Null sorts like the empty string on either side.
  EXPECT_EQ(u4::U4CompareCaseless(nullptr, S(U"")), 0);
  EXPECT_EQ(u4::U4CompareCaseless(nullptr, S(U"a")), -1);
  EXPECT_EQ(u4::U4CompareCaseless(S(U"a"), nullptr), 1);
}

// Strings of other implementations (no storage block) give the same results.
TEST(U4Normalize, ReadsStringsWithoutABlock) {
  u4::TU4StringPool pool;
  TNoBlock s(S(U"A\u030A\u0323"));
  // The dot below (class 220) is reordered before the ring above (230), then A plus the dot below
  // composes to U+1EA0 and the ring is left over.
  EXPECT_EQ(Of(u4::U4Normalize(&s, u4::nfC)), U"\u1EA0\u030A");
  // Folding only lowercases the A, and the marks keep their input order because no reordering
  // happens here.
  EXPECT_EQ(Of(u4::U4CaseFold(&s)), U"a\u030A\u0323");
}

}  // namespace

namespace {

// Every instruction-set level of the boundary scan gives the same answers
// (random texts of starters, marks and composites, long enough for the
// vector steps).
TEST(U4Normalize, SameAtEveryVectorLevel) {
  // Mostly starters that stay, so that runs reach the vector steps.
  std::u32string alphabet =
      U"\u00E9\u00C5\u0300\u0301\u0323\u0345\u0958\u1161\u11A8\uAC00\U0001D15E\uFB01\u212B"
      U"\u05B8\u094D\U00020000\xD800\U0010FFFF";
  // Eight copies of these 10 characters add 80 entries against the 18 above, so most picks are
  // ordinary starters.
  for (int i = 0; i < 8; ++i) alphabet += U"aeAIs \u4E2D\u0436\U0001F600\u1100";
  // A fixed seed makes the same 300 texts on every run.
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    u4::TU4StringPool pool;
    const std::u32string text = RandomText(rng, 80, alphabet);
    // Reference results are computed at the default level before any level is forced.
    std::vector<Text> want;
    std::vector<bool> wantIs;
    for (const u4::TU4NormForm form : kForms) {
      want.push_back(Normalized(text, form));
      wantIs.push_back(u4::U4IsNormalized(S(text), form));
    }
    for (const auto level : {u4::detail::TSimdLevel::kScalar, u4::detail::TSimdLevel::kSSE42,
                             u4::detail::TSimdLevel::kAVX2, u4::detail::TSimdLevel::kAVX512}) {
      const u4::detail::TForcedLevel forced(level);
      // Levels that Forced() reports as not applied are skipped, so only levels that were actually
      // set are compared.
      if (!forced.Forced()) continue;
      for (std::size_t k = 0; k < kForms.size(); ++k) {
        EXPECT_EQ(Normalized(text, kForms[k]), want[k]) << "level " << int(level);
        EXPECT_EQ(u4::U4IsNormalized(S(text), kForms[k]), wantIs[k]) << "level " << int(level);
      }
    }
  }
}

}  // namespace
