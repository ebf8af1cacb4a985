/*
 * Checks the u4 string functions for searching, prefix and suffix tests, splitting, joining,
 * ordering, edit distance, similarity, classification and case mapping. The checks use case
 * tables, exhaustive small inputs, and seeded random text compared with the models from
 * u4test_models.h. Most table tests run each case twice: once on strings made by S or Make, and
 * once on TForeign, whose code points can be reached only through its virtual methods, so both
 * kinds of argument must give the same answers. Tests that make strings open a TU4StringPool
 * first, and some read pool.Size() around a call to show what that call left in it.
 */
#include "u4str.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"
#include "u4test_models.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using u4test::Make;
using u4test::ModelDistance;
using u4test::ModelSplitByString;
using u4test::TUnreadable;

// A string of another implementation without a storage block: the functions
// read its code points through Length and GetChar, and call its SubString,
// IndexOf and LastIndexOf, answered here from a plain model.
class TForeign final : public TForeignText {
 public:
  using TForeignText::TForeignText;
  // Answers a substring request from the model. A start at or past the end, or a zero count, gives
  // nullptr; otherwise std::u32string::substr clamps the count, so start 1 and count 10 on "abc"
  // give "bc".
  IU4String* SubString(std::uint32_t start, std::uint32_t count) const override {
    if (start >= FText.size() || count == 0) return nullptr;
    return S(FText.substr(start, count));
  }
  // Gives the zero-based index of the first match at or after start. It gives -1 when the needle
  // is absent or empty, when start lies past the end, or when nothing matches; a start equal to
  // the length is allowed and simply finds nothing.
  std::int32_t IndexOf(const IU4String* needle, std::uint32_t start) const override {
    const Text n = Of(needle);
    if (!n || n->empty() || start > FText.size()) return -1;
    return Position(FText.find(*n, start));
  }
  // Searches the whole model from its end, with the same -1 answers as IndexOf for an absent or
  // empty needle.
  std::int32_t LastIndexOf(const IU4String* needle) const override {
    const Text n = Of(needle);
    return !n || n->empty() ? -1 : Position(FText.rfind(*n));
  }

 private:
  // Turns a find result into the int32 answer: npos becomes -1, and any other index is cast, which
  // holds only for texts shorter than 2147483648 code points.
  static std::int32_t Position(std::size_t index) {
    return index == std::u32string::npos ? -1 : static_cast<std::int32_t>(index);
  }
};

// Names both inputs of a table row in the SCOPED_TRACE output, so a failing row can be told apart
// from the others.
std::string Show(const Text& a, const Text& b) { return testing::PrintToString(a) + ", " + testing::PrintToString(b); }

// U4Pos and U4LastPos take the substring first and count from 1: in "abcb" the "b" sits at
// zero-based indices 1 and 3, giving 2 and 4. An absent string gives 0, while an absent, empty or
// longer substring, or no match, gives -1. The emoji row shows that positions count code points,
// not UTF-16 units.
TEST(U4Pos, GivesOneBasedPositionsZeroForNoStringAndMinusOneForNoMatch) {
  u4::TU4StringPool pool;
  const struct {
    Text sub, s;
    std::int32_t pos, lastPos;
  } kCases[] = {
      {U"b", U"abcb", 2, 4},
      {U"abc", U"abc", 1, 1},
      {U"x", std::nullopt, 0, 0},
      {std::nullopt, std::nullopt, 0, 0},
      {U"x", U"", -1, -1},
      {std::nullopt, U"abc", -1, -1},
      {U"", U"abc", -1, -1},
      {U"abcd", U"abc", -1, -1},
      {U"\U0001F600", U"a\U0001F600\U0001F600", 2, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.sub, c.s));
    EXPECT_EQ(u4::U4Pos(Make(c.sub), Make(c.s)), c.pos);
    EXPECT_EQ(u4::U4LastPos(Make(c.sub), Make(c.s)), c.lastPos);
    // TForeign is built from a present value, so the rows with a null side run only through Make.
    if (c.sub && c.s) {
      const TForeign sub(*c.sub);
      const TForeign s(*c.s);
      EXPECT_EQ(u4::U4Pos(&sub, &s), c.pos);
      EXPECT_EQ(u4::U4LastPos(&sub, &s), c.lastPos);
    }
  }
}

// An empty substring never counts as contained, not even in an empty string, unlike the empty
// prefix accepted by U4StartsWith below.
TEST(U4Contains, NeedsAPresentNonEmptySubString) {
  u4::TU4StringPool pool;
  const struct {
    Text s, sub;
    bool want;
  } kCases[] = {
      {U"abc", U"bc", true},       {U"abc", U"", false}, {U"abc", std::nullopt, false},
      {std::nullopt, U"a", false}, {U"", U"", false},    {U"abc", U"abcd", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.s, c.sub));
    EXPECT_EQ(u4::U4Contains(Make(c.s), Make(c.sub)), c.want);
    if (c.s && c.sub) {
      const TForeign s(*c.s);
      EXPECT_EQ(u4::U4Contains(&s, Make(c.sub)), c.want);
    }
  }
}

// An empty part is both a prefix and a suffix of every present string, the empty one included; an
// absent string or part gives false. Every pairing of pool and foreign arguments is tried, so
// either side may be the one that is reached only through its methods.
TEST(U4StartsWith, AndU4EndsWithCompareTheEnds) {
  u4::TU4StringPool pool;
  const struct {
    Text s, part;
    bool starts, ends;
  } kCases[] = {
      {U"abc", U"", true, true},
      {U"", U"", true, true},
      {std::nullopt, U"", false, false},
      {U"abc", std::nullopt, false, false},
      {U"ab", U"abc", false, false},
      {U"abc", U"ab", true, false},
      {U"abc", U"bc", false, true},
      {U"abc", U"abc", true, true},
      {U"0123456789abcdefXY", U"0123456789abcdefX", true, false},
      {U"\x80000000", U"\x1", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.s, c.part));
    EXPECT_EQ(u4::U4StartsWith(Make(c.s), Make(c.part)), c.starts);
    EXPECT_EQ(u4::U4EndsWith(Make(c.s), Make(c.part)), c.ends);
    if (c.s && c.part) {
      const TForeign s(*c.s);
      const TForeign part(*c.part);
      EXPECT_EQ(u4::U4StartsWith(&s, &part), c.starts);
      EXPECT_EQ(u4::U4EndsWith(&s, &part), c.ends);
      EXPECT_EQ(u4::U4StartsWith(Make(c.s), &part), c.starts);
      EXPECT_EQ(u4::U4EndsWith(&s, Make(c.part)), c.ends);
    }
  }
}

// Reading all 2147483647 code points through GetChar would take far longer than a test runs, so a
// quick pass shows U4StartsWith reads only the two code points of the prefix. U4EndsWith fails
// because 'a' differs from the last code point, 'z'.
TEST(U4StartsWith, ReadsAForeignStringOnlyAsFarAsThePrefix) {
  u4::TU4StringPool pool;
  const TUnreadable longest(2147483647);  // GetChar gives 'z' everywhere
  EXPECT_TRUE(u4::U4StartsWith(&longest, S(U"zz")));
  EXPECT_FALSE(u4::U4EndsWith(&longest, S(U"za")));
}

// Every separator ends one piece and starts the next, so n separators in non-empty input give n +
// 1 elements, and an empty piece comes back as nullptr: "," gives two nulls. Empty input and a
// null string both give an empty array.
TEST(U4SplitByChar, EmptyPiecesBecomeNullElements) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::vector<Text> want;
  } kCases[] = {
      {U"a,,b", {U"a", std::nullopt, U"b"}},
      {U",", {std::nullopt, std::nullopt}},
      {U"abc", {U"abc"}},
      {U",a,", {std::nullopt, U"a", std::nullopt}},
      {U"\U0001F600,\U0010FFFF", {U"\U0001F600", U"\U0010FFFF"}},
      {U"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4SplitByChar(S(c.in), U',')), c.want);
    const TForeign foreign{std::u32string(c.in)};
    EXPECT_EQ(Of(u4::U4SplitByChar(&foreign, U',')), c.want);
  }
  EXPECT_TRUE(u4::U4SplitByChar(nullptr, U',').empty());
}

// Even a piece that covers the whole input is a new string with storage of its own, never the
// input handed back.
TEST(U4SplitByChar, ElementsAreFreshStringsAndNothingElseStaysInThePool) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"abc");
  const u4::TU4StringArray whole = u4::U4SplitByChar(s, U',');
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_NE(whole[0], s);
  EXPECT_NE(whole[0]->Data(), s->Data());
  const TForeign foreign(U"x,,y,z");
  const std::size_t before = pool.Size();
  EXPECT_EQ(u4::U4SplitByChar(&foreign, U',').size(), 4u);
  EXPECT_EQ(pool.Size(), before + 3);  // three pieces and nothing else: the empty piece is null
}

// Matches are taken left to right and never overlap: in "aaa" the separator "aa" matches at 0,
// leaving {null, "a"}. An empty or absent separator, or an empty or absent input, gives an empty
// array; a separator longer than the input gives the input as the only piece.
TEST(U4SplitByString, CutsAtNonOverlappingOccurrences) {
  u4::TU4StringPool pool;
  const struct {
    Text in, sep;
    std::vector<Text> want;
  } kCases[] = {
      {U"a--b--", U"--", {U"a", U"b", std::nullopt}},
      {U"aaa", U"aa", {std::nullopt, U"a"}},
      {U"abc", U"", {}},
      {U"abc", std::nullopt, {}},
      {U"", U"-", {}},
      {std::nullopt, U"-", {}},
      {U"ab", U"abc", {U"ab"}},
      {U"ab", U"ab", {std::nullopt, std::nullopt}},
      {U"x\U0001F600\U0001F600y", U"\U0001F600", {U"x", std::nullopt, U"y"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.in, c.sep));
    EXPECT_EQ(Of(u4::U4SplitByString(Make(c.in), Make(c.sep))), c.want);
    if (c.in && c.sep) {
      const TForeign in(*c.in);
      const TForeign sep(*c.sep);
      EXPECT_EQ(Of(u4::U4SplitByString(&in, &sep)), c.want);
    }
  }
}

// With a two-letter alphabet, short separators match often, so adjacent matches, overlapping
// candidates and matches at either end are likely across the 2000 trials. A pool per trial frees
// each trial's strings.
TEST(U4SplitByString, AgreesWithAModelOnRandomText) {
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    u4::TU4StringPool pool;
    const std::u32string text = RandomText(rng, 50, U"ab");
    const std::u32string sep = RandomText(rng, 3, U"ab");
    EXPECT_EQ(Of(u4::U4SplitByString(S(text), S(sep))), ModelSplitByString(text, sep));
  }
}

// Null and empty elements both add nothing, and n elements get n - 1 separators, so two nulls give
// ",". The result is never null and is never one of the elements, not even for a single element.
TEST(U4Join, PutsTheSeparatorBetweenEveryTwoElements) {
  u4::TU4StringPool pool;
  const struct {
    std::vector<Text> parts;
    std::u32string_view want;
  } kCases[] = {
      {{}, U""},
      {{std::nullopt}, U""},
      {{U""}, U""},
      {{std::nullopt, std::nullopt}, U","},
      {{U"a", U"", U"b"}, U"a,,b"},
      {{U"ab", std::nullopt, U"\U0001F600"}, U"ab,,\U0001F600"},
      {{U"abc"}, U"abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.parts));
    const u4::TU4StringArray parts = Array(c.parts);
    u4::IU4String* joined = u4::U4Join(parts, U',');
    EXPECT_EQ(Of(joined), std::u32string(c.want));  // never null
    for (const u4::IU4String* part : parts) EXPECT_NE(joined, part);
  }
  u4::IU4String* ab = S(U"ab");
  TForeign foreign(U"cd");
  // A foreign element, and the same pool string used twice, join like any other elements.
  EXPECT_EQ(Of(u4::U4Join({ab, &foreign, ab}, U'-')), U"ab-cd-ab");
}

// The null third element adds only its separator, so the first call exceeds the limit by a single
// code point; its exception message is matched exactly.
TEST(U4Join, RaisesAbove4294967295CodePoints) {
  u4::TU4StringPool pool;
  TUnreadable longest(2147483647);
  // 2 * 2147483647 code points and two separators: one past the limit.
  EXPECT_THAT(
      [&] {
        u4::U4Join({&longest, &longest, nullptr}, U',');
      },
      ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_THROW(u4::U4Join({&longest, &longest, &longest}, U','), u4::ERangeError);
}

// As the test name states, an element that grows after U4Join has measured it must make U4Join
// raise ERangeError.
TEST(U4Join, RefusesAnElementThatGrowsAfterItWasMeasured) {
  u4::TU4StringPool pool;
  TUnreadable growing(1, 100);
  EXPECT_THROW(u4::U4Join({&growing, S(U"x")}, U','), u4::ERangeError);
}

// Splitting at ',' and joining with ',' must give back every input. The empty text splits into no
// elements and joins to "", and each null piece joins back as nothing between its commas.
TEST(U4Join, GivesBackWhatU4SplitByCharCut) {
  // Every string of up to six code points over {a, b, ','}.
  std::vector<std::u32string> all = {U""};
  // Each pass appends every one-letter extension of the previous generation, which lies between
  // from and to. The loop stops once the last string appended has six code points, giving 1 + 3 +
  // 9 + 27 + 81 + 243 + 729 = 1093 strings.
  for (std::size_t from = 0; all.back().size() < 6;) {
    const std::size_t to = all.size();
    for (std::size_t i = from; i < to; ++i) {
      for (char32_t c : std::u32string_view(U"ab,")) all.push_back(all[i] + c);
    }
    from = to;
  }
  ASSERT_EQ(all.size(), 1093u);
  for (const std::u32string& text : all) {
    u4::TU4StringPool pool;
    EXPECT_EQ(Of(u4::U4Join(u4::U4SplitByChar(S(text), U','), U',')), text) << testing::PrintToString(text);
  }
  // Longer strings, to cross the widths of the vector scans.
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 500; ++trial) {
    u4::TU4StringPool pool;
    const std::u32string text = RandomText(rng, 120, U"a,,\U0001F600");
    const u4::TU4StringArray pieces = u4::U4SplitByChar(S(text), U',');
    // The piece count is the comma count plus one for non-empty text, and zero for empty text.
    EXPECT_EQ(pieces.size(), text.empty() ? 0 : std::count(text.begin(), text.end(), U',') + 1u) << trial;
    EXPECT_EQ(Of(u4::U4Join(pieces, U',')), text) << trial;
  }
}

// ---------------------------------------------------------------------------
// Comparison and similarity

TEST(U4Compare, OrdersByUnsignedCodePointWithNullAsEmpty) {
  // Null and empty compare equal. Order is by code point value read as an unsigned number, so 'B'
  // (0x42) sorts before 'a' (0x61), U+10000 after U+FFFF, and 0x80000000 after 0x7FFFFFFF; a
  // proper prefix sorts first.
  u4::TU4StringPool pool;
  const struct {
    Text a, b;
    std::int32_t want;
  } kCases[] = {
      {std::nullopt, std::nullopt, 0},
      {std::nullopt, U"", 0},
      {U"", std::nullopt, 0},
      {U"", U"", 0},
      {std::nullopt, U"a", -1},
      {U"a", std::nullopt, 1},
      {U"a", U"b", -1},
      {U"ab", U"a", 1},
      {U"B", U"a", -1},
      {U"abc", U"abc", 0},
      {U"\U00010000", U"\uFFFF", 1},
      {U"\x80000000", U"\x7FFFFFFF", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.a, c.b));
    EXPECT_EQ(u4::U4Compare(Make(c.a), Make(c.b)), c.want);
  }
}

// Each row also runs with the arguments swapped and must give the negated answer, so the table
// states each ordering only once. The foreign run covers the first argument only.
TEST(U4CompareText, ComparesTheLowerCaseForms) {
  u4::TU4StringPool pool;
  const struct {
    Text a, b;
    std::int32_t want;
  } kCases[] = {
      {U"ABC", U"abc", 0},
      {U"B", U"a", 1},
      {std::nullopt, U"", 0},
      {U"", std::nullopt, 0},
      {std::nullopt, U"A", -1},
      {U"abcD", U"ABCe", -1},
      {U"a", U"AB", -1},
      {U"\u212A", U"k", 0},                // Kelvin sign
      {U"\u00DF", U"SS", 1},               // no expansion: U+00DF against "ss"
      {U"[", U"a", -1},                    // U+005B sits between the cases: lower-case "A" is above it
      {U"\U00010400", U"\U00010428", -1},  // above U+FFFF nothing maps
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.a, c.b));
    EXPECT_EQ(u4::U4CompareText(Make(c.a), Make(c.b)), c.want);
    EXPECT_EQ(u4::U4CompareText(Make(c.b), Make(c.a)), -c.want);
    if (c.a && c.b) {
      const TForeign a(*c.a);
      EXPECT_EQ(u4::U4CompareText(&a, Make(c.b)), c.want);
    }
  }
}

// The expected answer comes from U4LowerCase and U4Compare before the pool size is read, so the
// final check sees only what U4CompareText itself left behind, which must be nothing.
TEST(U4CompareText, EqualsU4CompareOfU4LowerCaseAndKeepsNoString) {
  std::mt19937 rng(777);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    u4::TU4StringPool pool;
    // A shared start, so that differences fall at every position.
    const std::u32string start = RandomText(rng, 40, U"aAbB[\u00C0\u00E0");
    u4::IU4String* a = S(start + RandomText(rng, 5, U"aAbB[\u00C0\u00E0"));
    u4::IU4String* b = S(start + RandomText(rng, 5, U"aAbB[\u00C0\u00E0"));
    const std::int32_t want = u4::U4Compare(u4::U4LowerCase(a), u4::U4LowerCase(b));
    const std::size_t before = pool.Size();
    EXPECT_EQ(u4::U4CompareText(a, b), want);
    EXPECT_EQ(pool.Size(), before);
  }
}

// Each row checks both argument orders, since the distance is symmetric, and null counts as empty.
// Turning "saturday" into "sunday" takes three edits: delete 'a', delete 't', and change 'r' to
// 'n'.
TEST(U4Levenshtein, CountsInsertionsDeletionsAndSubstitutions) {
  u4::TU4StringPool pool;
  const struct {
    Text a, b;
    std::int32_t want;
  } kCases[] = {
      {U"saturday", U"sunday", 3},
      {U"flaw", U"lawn", 2},
      {U"ab", U"ba", 2},  // no transpositions
      {std::nullopt, U"abc", 3},
      {U"abc", std::nullopt, 3},
      {std::nullopt, std::nullopt, 0},
      {U"", U"", 0},
      {U"", std::nullopt, 0},
      {U"abc", U"abc", 0},
      {U"\u0436\U0001F600", U"\U0001F600", 1},
      {U"abc", U"\u0430bc\u0431", 2},  // an ASCII pattern against other code points
      {U"\xFFFFFFFF\x7F\x80", U"\x7F\x80\xFFFFFFFF", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.a, c.b));
    EXPECT_EQ(u4::U4Levenshtein(Make(c.a), Make(c.b)), c.want);
    EXPECT_EQ(u4::U4Levenshtein(Make(c.b), Make(c.a)), c.want);
    if (c.a && c.b) {
      const TForeign a(*c.a);
      const TForeign b(*c.b);
      EXPECT_EQ(u4::U4Levenshtein(&a, &b), c.want);
    }
  }
}

// Every distance strategy, dmBest included, must give the same answer as the full-matrix model.
constexpr u4::detail::TDistanceMethod kMethods[] = {u4::detail::dmBest, u4::detail::dmRows, u4::detail::dmDenseMasks,
                                                    u4::detail::dmSparseMasks};

// Draws exactly `length` code points uniformly from alphabet, which must be non-empty.
std::u32string RandomOfLength(std::mt19937& rng, std::size_t length, std::u32string_view alphabet) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u32string out(length, U'\0');
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

// `text` with a few random edits, so that the two share long runs.
std::u32string Edited(std::mt19937& rng, std::u32string text, std::u32string_view alphabet) {
  // Applies zero to six edits at random places. at may equal the length, which allows an insertion
  // at the end but skips a deletion or substitution there.
  const int edits = std::uniform_int_distribution<int>(0, 6)(rng);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int k = 0; k < edits; ++k) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
      case 0:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), alphabet[pick(rng)]);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        if (at < text.size()) text[at] = alphabet[pick(rng)];
        break;
    }
  }
  return text;
}

// Lengths sit on and beside 64, 128 and 192, where the test name puts word boundaries. Every third
// trial compares a text with an edited copy of itself, so the pair shares long runs. Each strategy
// runs with both argument orders, and U4Levenshtein is checked on the same pair last.
TEST(U4Levenshtein, AgreesWithTheFullMatrixAcrossWordBoundaries) {
  // Small alphabets give many matches; code points at the edges of the
  // direct lookups (127/128, 255/256) and far above them.
  const std::u32string_view kAlphabets[] = {
      U"ab",
      U"abcdefghijklmnopqrstuvwxyz",
      U"\u0430\u0431\u0432",
      U"\x7F\x80\xFF\u0100\U0001F600\xFFFFFFFF\x0",
      U"\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05\u4E06\u4E07\u4E08\u4E09a",
  };
  const std::size_t kLengths[] = {0, 1, 2, 7, 63, 64, 65, 100, 127, 128, 129, 191, 192, 193, 257};
  std::mt19937 rng(20240531);
  std::uniform_int_distribution<std::size_t> pickLength(0, std::size(kLengths) - 1);
  for (int trial = 0; trial < 1500; ++trial) {
    const std::u32string_view alphabet = kAlphabets[static_cast<std::size_t>(trial) % std::size(kAlphabets)];
    const std::u32string a = RandomOfLength(rng, kLengths[pickLength(rng)], alphabet);
    const std::u32string b =
        trial % 3 == 0 ? Edited(rng, a, alphabet) : RandomOfLength(rng, kLengths[pickLength(rng)], alphabet);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", lengths " << a.size() << " x " << b.size());
    const std::size_t want = ModelDistance(a, b);
    const std::vector<u4::UCS4Char> runA(a.begin(), a.end());  // exact size: the sanitizer sees over-reads
    const std::vector<u4::UCS4Char> runB(b.begin(), b.end());
    for (const auto method : kMethods) {
      ASSERT_EQ(u4::detail::EditDistance(runA, runB, method), want) << "method " << static_cast<int>(method);
      ASSERT_EQ(u4::detail::EditDistance(runB, runA, method), want) << "method " << static_cast<int>(method);
    }
    u4::TU4StringPool pool;
    ASSERT_EQ(u4::U4Levenshtein(S(a), S(b)), static_cast<std::int32_t>(want));
  }
}

TEST(U4Levenshtein, LongRunsAgreeWithTheFullMatrix) {
  // Large alphabets beside the length choose the sparse masks; all code
  // points distinct is their worst case.
  std::mt19937 rng(99);
  // a holds the first 1400 of 1500 distinct code points in order, and b holds all 1500 with
  // everything from index 700 shuffled, so they share only a 700-code-point start. The Latin pair
  // differs by edits drawn from "xyz", and the last pair has no code point in common.
  std::u32string distinct;
  for (char32_t c = 0x4E00; c < 0x4E00 + 1500; ++c) distinct.push_back(c);
  const std::u32string a = distinct.substr(0, 1400);
  std::u32string b = distinct;
  std::shuffle(b.begin() + 700, b.end(), rng);
  const std::u32string latinA = RandomOfLength(rng, 1300, U"abcdefghijklmnopqrstuvwxyz");
  const std::u32string latinB = Edited(rng, RandomOfLength(rng, 1200, U"abcdefghijklmnopqrstuvwxyz"), U"xyz");
  const struct { const std::u32string &a, &b; } kPairs[] = {{a, b}, {latinA, latinB}, {a, latinB}};
  for (const auto& pair : kPairs) {
    const std::size_t want = ModelDistance(pair.a, pair.b);
    const std::vector<u4::UCS4Char> runA(pair.a.begin(), pair.a.end());
    const std::vector<u4::UCS4Char> runB(pair.b.begin(), pair.b.end());
    for (const auto method : kMethods) {
      EXPECT_EQ(u4::detail::EditDistance(runA, runB, method), want) << "method " << static_cast<int>(method);
    }
  }
}

// Similarity is 1 - distance / longer length, and two empty inputs give 1.0. "saturday" and
// "sunday" give 1 - 3/8 = 0.625, "flaw" and "lawn" give 1 - 2/4 = 0.5, and "ab" and "ba" give 1 -
// 2/2 = 0.
TEST(U4Similarity, IsOneMinusTheDistanceOverTheLongerLength) {
  u4::TU4StringPool pool;
  const struct {
    Text a, b;
    double want;
  } kCases[] = {
      {std::nullopt, std::nullopt, 1.0},
      {U"", std::nullopt, 1.0},
      {U"", U"", 1.0},
      {U"abc", U"abc", 1.0},
      {U"abc", U"", 0.0},
      {std::nullopt, U"abc", 0.0},
      {U"ab", U"ba", 0.0},
      {U"abc", U"abd", 1.0 - 1.0 / 3.0},
      {U"saturday", U"sunday", 0.625},
      {U"flaw", U"lawn", 0.5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.a, c.b));
    EXPECT_EQ(u4::U4Similarity(Make(c.a), Make(c.b)), c.want);  // exact: same double operations
    EXPECT_EQ(u4::U4Similarity(Make(c.b), Make(c.a)), c.want);
  }
}

// ---------------------------------------------------------------------------
// Classification and case

TEST(U4IsPunctuation, HoldsTheFourAsciiRangesAndThreeWholeBlocks) {
  // The in-list probes the ends and middles of four ASCII ranges and of the blocks U+2000–U+206F,
  // U+3000–U+303F and U+FF00–U+FFEF. The out-list holds their neighbours, letters, digits and
  // values past U+10FFFF, one of which has '!' in its low bits. The static_assert shows that
  // U4IsPunctuation works in constant expressions.
  const u4::UCS4Char kIn[] = {0x21, 0x2F, 0x24,   0x2B,   0x3A,   0x40,   0x3C,   0x5B,   0x5F,   0x60,  0x7B,
                              0x7C, 0x7E, 0x2000, 0x2028, 0x206F, 0x3000, 0x303F, 0xFF00, 0xFF21, 0xFFEF};
  const u4::UCS4Char kOut[] = {0x00,   0x20,   0x30,   0x39,     0x41,     0x5A,       0x61,
                               0x7A,   0x7F,   0xA0,   0xA1,     0x1FFF,   0x2070,     0x2FFF,
                               0x3040, 0xFEFF, 0xFFF0, 0x10FFFF, 0x110000, 0x80000021, 0xFFFFFFFF};
  for (const u4::UCS4Char c : kIn) EXPECT_TRUE(u4::U4IsPunctuation(c)) << std::hex << c;
  for (const u4::UCS4Char c : kOut) EXPECT_FALSE(u4::U4IsPunctuation(c)) << std::hex << c;
  static_assert(u4::U4IsPunctuation(U'!') && !u4::U4IsPunctuation(U'a'));
}

// Among the probed values, tab, LF, CR, space, U+00A0, U+2000–U+200A and U+3000 count as white
// space. U+0085, U+1680, U+200B, the line and paragraph separators and U+FEFF do not, nor does a
// value with a space in its low bits.
TEST(U4IsWhiteSpace, IsSmallerThanTrimsSet) {
  const u4::UCS4Char kIn[] = {0x09, 0x0A, 0x0D, 0x20, 0xA0, 0x2000, 0x2005, 0x200A, 0x3000};
  const u4::UCS4Char kOut[] = {0x00,   0x08,   0x0E,   0x1F,   0x21,   0x85,       0x1680,    0x200B,
                               0x2028, 0x2029, 0x202F, 0x205F, 0xFEFF, 0x80000020, 0xFFFFFFFF};
  for (const u4::UCS4Char c : kIn) EXPECT_TRUE(u4::U4IsWhiteSpace(c)) << std::hex << c;
  for (const u4::UCS4Char c : kOut) EXPECT_FALSE(u4::U4IsWhiteSpace(c)) << std::hex << c;
}

// Words are the maximal runs of code points that are neither white space nor punctuation. U+0085
// belongs to neither set and stays in the first word; U+3000, U+2028 and U+00A0 cut; a value above
// U+10FFFF forms a word of its own.
TEST(U4SplitWords, CutsAtWhiteSpaceAndPunctuation) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::vector<Text> want;
  } kCases[] = {
      {U"  Hello, world!  ", {U"Hello", U"world"}},
      {U"a_b-c", {U"a", U"b", U"c"}},
      {U"word", {U"word"}},
      {U"x", {U"x"}},
      {U",,, ", {}},
      {U"", {}},
      {U"\x85caf\u00E9\u3000\U0001F600\u2028z\u00A0\xFFFFFFFF", {U"\x85caf\u00E9", U"\U0001F600", U"z", U"\xFFFFFFFF"}},
      {U"\uFF21\uFF22 1+1=2", {U"1", U"1", U"2"}},  // fullwidth letters are punctuation here
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(Of(u4::U4SplitWords(S(c.in))), c.want);
    const TForeign foreign{std::u32string(c.in)};
    EXPECT_EQ(Of(u4::U4SplitWords(&foreign)), c.want);
  }
  EXPECT_TRUE(u4::U4SplitWords(nullptr).empty());
}

// A word covering the whole input is still a new string with storage of its own.
TEST(U4SplitWords, AWholeWordIsAFreshString) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"word");
  const u4::TU4StringArray words = u4::U4SplitWords(s);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NE(words[0], s);
  EXPECT_NE(words[0]->Data(), s->Data());
}

// Only punctuation is removed, so U+3000 and U+2003, which lie in the punctuation blocks, go,
// while U+00A0 and tab stay. Input made only of punctuation gives an empty string; only null input
// gives null.
TEST(U4RemovePunctuation, KeepsEverythingElse) {
  u4::TU4StringPool pool;
  const struct {
    Text in, want;
  } kCases[] = {
      {U"a, b.", U"a b"},
      {U"?!.,;", U""},  // non-null
      {U"", U""},
      {std::nullopt, std::nullopt},
      {U"a\u3000b\u00A0c\u2003d\te", U"ab\u00A0cd\te"},
      {U"\U0001F600-\xFFFFFFFF", U"\U0001F600\xFFFFFFFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(Of(u4::U4RemovePunctuation(Make(c.in))), c.want);
    if (c.in) {
      const TForeign foreign(*c.in);
      EXPECT_EQ(Of(u4::U4RemovePunctuation(&foreign)), c.want);
    }
  }
}

// Trims both ends, replaces each run of white space with one U+0020, and lower-cases one code
// point at a time: "One", U+00A0, U+2003, "Two" gives "one two". Input made only of white space
// gives an empty string, and null gives null.
TEST(U4NormalizeText, LowerCasesAndTidiesWhiteSpace) {
  u4::TU4StringPool pool;
  const struct {
    Text in, want;
  } kCases[] = {
      {U"  Hello,\t\tWORLD  ", U"hello, world"},
      {U" \t\n\u3000 ", U""},  // non-null
      {U"", U""},
      {std::nullopt, std::nullopt},
      {U"A", U"a"},
      {U"One\u00A0\u2003Two", U"one two"},
      {U"a\u2028b\u202F", U"a\u2028b\u202F"},          // not white space here
      {U"\u0130 \u212A\U00010400", U"i k\U00010400"},  // one-to-one: U+0130 maps to plain i
      {U"x \n y", U"x y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(Of(u4::U4NormalizeText(Make(c.in))), c.want);
    if (c.in) {
      const TForeign foreign(*c.in);
      EXPECT_EQ(Of(u4::U4NormalizeText(&foreign)), c.want);
    }
  }
}

// Each output has the input's length. U+00DF has no one-to-one upper case and stays as it is,
// U+0130 lowers to 'i', and the Kelvin sign lowers to 'k' but is left unchanged by upper-casing.
// Present input always gives a new string, even when nothing changes.
TEST(U4LowerCase, AndU4UpperCaseMapEveryCodePointKeepingTheLength) {
  u4::TU4StringPool pool;
  const struct {
    Text in, lower, upper;
  } kCases[] = {
      {U"ABC d\u00E9F", U"abc d\u00E9f", U"ABC D\u00C9F"},
      {U"\u00DF\u0130\u212A", U"\u00DFik", U"\u00DF\u0130\u212A"},
      {U"\U00010400\xFFFFFFFF", U"\U00010400\xFFFFFFFF", U"\U00010400\xFFFFFFFF"},
      {U"", U"", U""},  // a new empty string, not null
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    u4::IU4String* in = Make(c.in);
    u4::IU4String* lower = u4::U4LowerCase(in);
    u4::IU4String* upper = u4::U4UpperCase(in);
    EXPECT_EQ(Of(lower), c.lower);
    EXPECT_EQ(Of(upper), c.upper);
    if (in != nullptr) {
      EXPECT_NE(lower, in);
      EXPECT_NE(upper, in);
      const TForeign foreign(*c.in);
      EXPECT_EQ(Of(u4::U4LowerCase(&foreign)), c.lower);
      EXPECT_EQ(Of(u4::U4UpperCase(&foreign)), c.upper);
    }
  }
}

TEST(U4LowerCase, AgreesWithTheCodePointMappingEverywhere) {
  u4::TU4StringPool pool;
  std::u32string all;
  // One string holds every code point up to U+10FFFF plus three values beyond it. Each output
  // position is checked against the single-code-point mapping, so a change in length or a mapping
  // that depends on neighbours would show.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) all.push_back(c);
  all += U"\x110000\x80000041\xFFFFFFFF";
  const Text lower = Of(u4::U4LowerCase(S(all)));
  const Text upper = Of(u4::U4UpperCase(S(all)));
  ASSERT_TRUE(lower && upper);
  ASSERT_EQ(lower->size(), all.size());
  ASSERT_EQ(upper->size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto c = static_cast<u4::UCS4Char>(all[i]);
    ASSERT_EQ(static_cast<u4::UCS4Char>((*lower)[i]), u4::U4CharToLower(c)) << std::hex << c;
    ASSERT_EQ(static_cast<u4::UCS4Char>((*upper)[i]), u4::U4CharToUpper(c)) << std::hex << c;
  }
}

}  // namespace
