// Comparators, and the sorting and searching of string arrays (unit u4case).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "u4case.h"
#include "u4test.h"
#include "u4test_models.h"

// Every allocation in this program is counted, so that tests can show that
// the comparators and the quicksort allocate nothing. All the replaceable
// forms go to malloc and free, so that each new meets its own delete.
namespace {
// Incremented by every replaceable operator new below. Tests read it before and after a block of
// calls and expect no change.
std::size_t gAllocations = 0;

void* CountedAllocation(std::size_t size) noexcept {
  ++gAllocations;
  // malloc(0) may return null, which the throwing new would turn into bad_alloc; asking for one
  // byte keeps a zero-size new valid.
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// Not inlined, so that the compiler pairs new with delete, not with free.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  if (void* p = CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
// The sized and nothrow deletes also go to free, because the runtime may pick any of these forms
// to release memory from any of the news above.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using u4::IU4String;
using u4::TU4CompareFunc;
using u4::TU4StringArray;
using u4::UCS4Char;

// A random engine whose results are plain 32-bit values.
using TRandom = std::independent_bits_engine<std::mt19937, 32, std::uint32_t>;

// A string implemented outside the library: no storage block (the
// comparators must read it through GetChar), or a stale one whose count word
// disagrees with Length and whose code points are all 'z' (it must not be
// read), or one too long to be measured (Length raises, as for a count above
// 2147483647). Equals compares code points, or gives a fixed answer when one
// is set.
class TForeignString final : public TForeignText {
 public:
  enum TBlock { kNoBlock, kStaleBlock, kTooLong };

  explicit TForeignString(std::u32string text, TBlock block = kNoBlock)
      : TForeignText(std::move(text)), FTooLong(block == kTooLong) {
    // The stale block holds size + 2 words: word 0 claims size + 1 code points and the rest are
    // 'z'. A reader trusting the block over Length would read one code point too many and see the
    // wrong text; for "ab" the block is {3, 'z', 'z', 'z'}.
    if (block == kStaleBlock) {
      FBlock.assign(FText.size() + 2, U'z');
      FBlock[0] = static_cast<std::uint32_t>(FText.size() + 1);
    }
  }
  TForeignString(const TForeignString&) = delete;
  TForeignString& operator=(const TForeignString&) = delete;

  void AnswerEquals(bool answer) { FEqualsAnswer = answer; }

  std::int32_t Length() const override {
    if (FTooLong) throw u4::ERangeError();
    return TForeignText::Length();
  }
  // Gives the raw block, or null for kNoBlock and kTooLong, independently of the text the string
  // was built with.
  u4::pu4char Data() const override { return FBlock.empty() ? nullptr : FBlock.data(); }
  // A set answer overrides the comparison, which lets the array-equality test show that the
  // element's own Equals decides.
  bool Equals(const IU4String* other) const override {
    if (FEqualsAnswer) return *FEqualsAnswer;
    return Of(other).value_or(U"") == FText;
  }

 private:
  bool FTooLong;
  std::vector<std::uint32_t> FBlock;
  std::optional<bool> FEqualsAnswer;
};

// Owns the foreign strings of one test.
class TForeignStrings {
 public:
  // An absent Text gives a null handle, so cases can mix null and foreign strings. Each string is
  // owned by a unique_ptr in FStrings and lives as long as this object.
  IU4String* Make(const Text& text, TForeignString::TBlock block = TForeignString::kNoBlock) {
    if (!text) return nullptr;
    return FStrings.emplace_back(std::make_unique<TForeignString>(*text, block)).get();
  }
  TForeignString* MakeText(std::u32string text) {
    return FStrings.emplace_back(std::make_unique<TForeignString>(std::move(text))).get();
  }

 private:
  std::vector<std::unique_ptr<TForeignString>> FStrings;
};

std::string Describe(const Text& t) { return testing::PrintToString(t); }

// Maps any result to -1, 0 or 1, so answers like 5 and 1 count as the same in the consistency
// matrix; for example, -7 gives -1.
int SignOf(std::int32_t v) { return (v > 0) - (v < 0); }

// Each comparator with the sort bound to it.
struct TNamedComparator {
  const char* name;
  TU4CompareFunc cmp;
  void (*sort)(TU4StringArray&);
};

// Each bound sort must produce the same array as U4Sort with the comparator beside it; the random
// sort test checks this handle for handle.
const TNamedComparator kComparators[] = {
    {"Ordinal", u4::U4CompareOrdinal, u4::U4SortOrdinal},
    {"IgnoreCase", u4::U4CompareIgnoreCase, u4::U4SortIgnoreCase},
    {"Natural", u4::U4CompareNatural, u4::U4SortNatural},
    {"NaturalIgnoreCase", u4::U4CompareNaturalIgnoreCase, u4::U4SortNaturalIgnoreCase},
    {"Dictionary", u4::U4CompareDictionary, u4::U4SortDictionary},
};

struct TCompareCase {
  Text a;
  Text b;
  std::int32_t want;
};

// Checks `Cmp` on each case both ways, over library strings and over foreign
// strings (read through GetChar, or beside a stale block) in every mix: the
// way a string is stored never changes the result.
void ExpectOrders(TU4CompareFunc Cmp, const std::vector<TCompareCase>& cases) {
  // Each side is tried as a library string, a block-less foreign string and a stale-block foreign
  // string, giving nine ordered pairs per case, each called both ways. An absent Text yields null
  // in all three slots. The expected value is exact (-1, 0 or 1), not just its sign.
  u4::TU4StringPool pool;
  TForeignStrings foreign;
  for (const TCompareCase& c : cases) {
    SCOPED_TRACE(Describe(c.a) + " vs " + Describe(c.b));
    const IU4String* as[] = {c.a ? S(*c.a) : nullptr, foreign.Make(c.a),
                             foreign.Make(c.a, TForeignString::kStaleBlock)};
    const IU4String* bs[] = {c.b ? S(*c.b) : nullptr, foreign.Make(c.b),
                             foreign.Make(c.b, TForeignString::kStaleBlock)};
    for (const IU4String* a : as) {
      for (const IU4String* b : bs) {
        EXPECT_EQ(Cmp(a, b), c.want);
        EXPECT_EQ(Cmp(b, a), -c.want);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Comparators

TEST(U4Comparators, NullOrdersLikeTheEmptyString) {
  for (const TNamedComparator& named : kComparators) {
    SCOPED_TRACE(named.name);
    const TU4CompareFunc cmp = named.cmp;
    ExpectOrders(cmp, {
                          {std::nullopt, std::nullopt, 0},
                          {std::nullopt, U"", 0},
                          {std::nullopt, U"a", -1},
                          {U"", U"\u0001", -1},
                      });
  }
}

TEST(U4CompareOrdinal, ComparesUnsignedCodePointsThenLength) {
  // Code points compare as unsigned 32-bit values, so 0x80000000 sorts after U+0001, and U+10000
  // sorts after U+FFFF; uppercase B (0x42) precedes a (0x61).
  ExpectOrders(u4::U4CompareOrdinal, {
                                         {U"abc", U"abd", -1},
                                         {U"ab", U"abc", -1},
                                         {U"abc", U"abc", 0},
                                         {U"\U00010000", U"\uFFFF", 1},
                                         {std::u32string(1, char32_t{0x80000000}), U"\u0001", 1},
                                         {U"B", U"a", -1},
                                     });
}

TEST(U4CompareIgnoreCase, ComparesSimpleLowerCaseMappings) {
  ExpectOrders(u4::U4CompareIgnoreCase, {
                                            {U"ABC", U"abc", 0},
                                            {U"I", U"\u0131", -1},  // i against dotless i: no locale
                                            {U"STRASSE", U"stra\u00DFe", -1},
                                            {U"\u212A", U"k", 0},  // Kelvin sign
                                            {U"B", U"a", 1},
                                            {U"ab", U"ABC", -1},
                                        });
}

TEST(U4CompareNatural, DocumentedCases) {
  // Digit runs compare by value; when values are equal, the longer run sorts after, and that
  // decides at once, before any later character, so "a01b" > "a1c". Outside runs code points
  // compare with case, so "A" < "a". A digit precedes a letter, and "a2" > "a 2" because space
  // (0x20) is below '2'.
  ExpectOrders(u4::U4CompareNatural, {
                                         {U"file2", U"file10", -1},
                                         {U"file10", U"file010", -1},
                                         {U"x007", U"x7", 1},
                                         {U"a1b2", U"a1b10", -1},
                                         {U"A", U"a", -1},
                                         {U"Ab", U"aa", -1},  // the case difference decides at once
                                         {U"1", U"a", -1},
                                         {U"x9", U"x", 1},
                                         {U"a2", U"a 2", 1},
                                         {U"000", U"0", 1},
                                         {U"a01b", U"a1c", 1},  // equal values, the longer run after
                                         {U"img12.png", U"img12.png", 0},
                                     });
}

TEST(U4CompareNatural, LongDigitRunsOrderByTheirExactValue) {
  // Values are compared exactly, not modulo 2^64: 2^64, which U4ReadDigitRun reports as 0, still
  // sorts above 1 and above 2^64 - 1.
  const std::u32string kTwoTo64 = U"18446744073709551616";  // wraps to 0 modulo 2^64
  const std::u32string kMax64 = U"18446744073709551615";
  const std::vector<TCompareCase> kCases = {
      {kTwoTo64, U"1", 1},
      {U"18446744073709551617", U"2", 1},  // wraps to 1
      {kTwoTo64, kMax64, 1},
      {U"x" + kTwoTo64 + U"y", U"x" + kMax64 + U"z", 1},
      {U"99999999999999999999", U"100000000000000000000", -1},
      {U"12345678901234567890123", U"12345678901234567890124", -1},
      {U"f" + std::u32string(40, U'9'), U"f" + std::u32string(40, U'9') + U"0", -1},
      {std::u32string(40, U'9'), std::u32string(40, U'9'), 0},
      // Leading zeros do not count towards the size of a value.
      {std::u32string(24, U'0') + U"1", U"2", -1},
      {std::u32string(24, U'0') + U"1", U"1", 1},  // same value, the longer after
      {std::u32string(20, U'0') + kTwoTo64, U"0" + kTwoTo64, 1},
      {U"v" + std::u32string(30, U'0') + U"a", U"v0b", 1},  // zero, the longer after
  };
  ExpectOrders(u4::U4CompareNatural, kCases);
  ExpectOrders(u4::U4CompareNaturalIgnoreCase, kCases);
}

TEST(U4CompareNaturalIgnoreCase, CaseNeverDecides) {
  // With case removed, "Ab" against "aa" is decided by b > a, "FILE10" still precedes "file010" by
  // the longer-run rule, and the Kelvin sign folds to k.
  ExpectOrders(u4::U4CompareNaturalIgnoreCase, {
                                                   {U"Ab", U"aa", 1},
                                                   {U"A", U"a", 0},
                                                   {U"FILE10", U"file010", -1},
                                                   {U"File2", U"file10", -1},
                                                   {U"\u212A9", U"k9", 0},
                                                   {U"x9", U"X", 1},
                                               });
}

TEST(U4CompareDictionary, DocumentedCases) {
  // Ordering shown by these cases: space, then tab, then punctuation, then digits, then controls
  // such as LF and letters together, with DEL after z. Letters compare without case first, so
  // "apple" < "Zebra", and only equal keys fall back to the tie rule, so "Apple" < "apple".
  ExpectOrders(u4::U4CompareDictionary, {
                                            {U" ", U"!", -1},
                                            {U"a-b", U"a1b", -1},
                                            {U"9", U"a", -1},
                                            {U"\n", U"a", -1},
                                            {U"\n", U"9", 1},
                                            {U"apple", U"Zebra", -1},
                                            {U"Apple", U"apple", -1},
                                            {U"a\t", U"a ", 1},
                                            {U"z", U"\u007F", -1},
                                            {U"Apple", U"apples", -1},
                                        });
}

TEST(U4CompareDictionary, EqualKeysOfCodePointsThatAreNotCaseFormsOrderByCodePoint) {
  ExpectOrders(u4::U4CompareDictionary, {
                                            {U"K", U"\u212A", -1},  // neither is its own lower case
                                            {U"k", U"\u212A", 1},   // k is: it orders after
                                            {U"I", U"\u0130", -1},
                                            {U"\u00C5", U"\u212B", -1},  // A with ring, angstrom sign
                                            {U"\u03A9", U"\u2126", -1},  // omega, ohm sign
                                            {U"\u01C4", U"\u01C5", -1},  // DZ with caron: upper, title
                                            {U"\u01C6", U"\u01C5", 1},
                                            {U"x\u212Ay", U"xKz", 1},  // the first difference decides
                                        });
}

// Every pair of different code points up to U+FFFF whose sort keys are equal
// (the case forms of one letter, and look-alikes such as the Kelvin sign)
// compares one way only, and each such group is totally ordered.
TEST(U4CompareDictionary, IsAStrictOrderOnEveryGroupOfEqualKeys) {
  std::map<std::uint32_t, std::vector<UCS4Char>> groups;
  // Groups U+0000..U+FFFF by sort key, and only groups of two or more are checked. Sorting each
  // group with the comparator and then requiring exactly -1 and 1 for every pair i < j shows that
  // no two distinct code points tie and that the order is consistent.
  for (UCS4Char c = 0; c <= 0xFFFF; ++c) groups[u4::U4CharSortKey(c)].push_back(c);
  std::size_t pairs = 0;
  for (auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    u4::TU4StringPool pool;
    std::vector<IU4String*> strings;
    for (UCS4Char c : members) strings.push_back(u4::U4FromChar(c));
    std::sort(strings.begin(), strings.end(),
              [](const IU4String* x, const IU4String* y) { return u4::U4CompareDictionary(x, y) < 0; });
    for (std::size_t i = 0; i < strings.size(); ++i) {
      for (std::size_t j = i + 1; j < strings.size(); ++j) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << strings[i]->GetChar(0) << " U+"
                                        << strings[j]->GetChar(0));
        EXPECT_EQ(u4::U4CompareDictionary(strings[i], strings[j]), -1);
        EXPECT_EQ(u4::U4CompareDictionary(strings[j], strings[i]), 1);
        ++pairs;
      }
    }
  }
  EXPECT_GT(pairs, 1000u);  // the groups were really found
}

TEST(U4CompareDictionary, RaisesForAValueWithoutAKeyBeforeTheFirstDifference) {
  u4::TU4StringPool pool;
  IU4String* keyless = u4::U4FromChar(0xFFFF0000);
  IU4String* keylessThenB = u4::U4FromArray(std::vector<UCS4Char>{0xFFFF0000, U'b'});
  // 0xFFFF0000 has no key (U4CharSortKey raises for it), and comparing it with itself still
  // raises, so equal code points are keyed rather than skipped.
  EXPECT_THAT([&] { u4::U4CompareDictionary(keyless, keyless); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_THAT([&] { u4::U4CompareDictionary(keylessThenB, keyless); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  // Code points past the shorter string are never keyed.
  EXPECT_EQ(u4::U4CompareDictionary(u4::U4Empty(), keyless), -1);
  EXPECT_EQ(u4::U4CompareDictionary(S(U"a"), u4::U4FromArray(std::vector<UCS4Char>{U'b', 0xFFFFFFFF})), -1);
}

TEST(U4CharSortKey, Classes) {
  const struct {
    UCS4Char c;
    std::uint32_t want;
  } kCases[] = {
      {0x0020, 0x1000},         {0x0009, 0x1001},  {0x0021, 0x2021},  {0x002F, 0x202F},  {0x003A, 0x203A},
      {0x0040, 0x2040},         {0x005B, 0x205B},  {0x0060, 0x2060},  {0x007B, 0x207B},  {0x007E, 0x207E},
      {0x0030, 0x3030},         {0x0035, 0x3035},  {0x0039, 0x3039},  {0x0041, 0x10061}, {0x0061, 0x10061},
      {0x00C0, 0x100E0},        {0x212A, 0x1006B}, {0x000A, 0x1000A}, {0x0000, 0x10000}, {0x007F, 0x1007F},
      {0x10400, 0x20400},  // no mapping above U+FFFF
      {0xFFFEFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.c);
    // From these cases: ASCII punctuation keys are 0x2000 plus the code point and digits 0x3000
    // plus it. Letters, controls and DEL are 0x10000 plus the simple lower case, so U+212A keys
    // like k. Above U+FFFF no mapping applies. Adding 0x10000 from 0xFFFF0000 upward would pass 32
    // bits, and those values raise.
    EXPECT_EQ(u4::U4CharSortKey(c.c), c.want);
  }
  for (UCS4Char c : {UCS4Char{0xFFFF0000}, UCS4Char{0xFFFFFFFF}}) {
    EXPECT_THAT([c] { u4::U4CharSortKey(c); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  }
}

TEST(U4ReadDigitRun, ReadsValueModulo2To64AndLength) {
  u4::TU4StringPool pool;
  const struct {
    Text s;
    std::uint32_t start;
    bool found;
    std::uint64_t value;
    std::uint32_t length;
  } kCases[] = {
      {U"x0042y", 1, true, 42, 4},
      {U"x0042y", 2, true, 42, 3},
      {U"x0042y", 0, false, 0, 0},
      {U"x0042y", 5, false, 0, 0},
      {U"x0042y", 6, false, 0, 0},   // at the end
      {U"x0042y", 99, false, 0, 0},  // past the end
      {U"000", 0, true, 0, 3},
      {U"7", 0, true, 7, 1},
      {U"18446744073709551615", 0, true, 18446744073709551615u, 20},
      {U"18446744073709551616", 0, true, 0, 20},
      {U"0018446744073709551617!", 0, true, 1, 22},
      {std::nullopt, 0, false, 0, 0},
      {U"", 0, false, 0, 0},
  };
  TForeignStrings foreign;
  for (const auto& c : kCases) {
    SCOPED_TRACE(Describe(c.s) + " from " + std::to_string(c.start));
    for (const IU4String* s : {c.s ? S(*c.s) : nullptr, foreign.Make(c.s)}) {
      // The outputs are preset to 12345 and 678 so the test sees that a miss writes zeros instead
      // of leaving them. Reading starts at start: from 2 in "x0042y" it reads "042", length 3. The
      // value wraps modulo 2^64, so "0018446744073709551617" reads 1 with length 22.
      std::uint64_t value = 12345;
      std::uint32_t length = 678;
      EXPECT_EQ(u4::U4ReadDigitRun(s, c.start, value, length), c.found);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(length, c.length);
    }
  }
}

// Random strings built to meet the interesting cases often: case pairs and
// look-alikes, digit runs (long ones and leading zeros), space, tab,
// punctuation, code points above U+FFFF and a raw value above Unicode.
Text RandomText(TRandom& random) {
  static const UCS4Char kAlphabet[] = {U'a',   U'b',   U'A',    U'B',    U'k',    U'K',      0x212A, 0x00DF,
                                       U'0',   U'1',   U'9',    U' ',    U'\t',   U'-',      U'.',   0x00C5,
                                       0x00E5, 0x212B, 0x01C4,  0x01C5,  0x01C6,  0x0130,    U'i',   U'I',
                                       0x0131, 0x007F, 0x10400, 0x10428, 0x1F600, 0x80000000};
  // About one text in sixteen is absent, which becomes a null handle; the rest have 0 to 7 items.
  if (random() % 16 == 0) return std::nullopt;
  std::u32string out;
  const std::uint32_t length = random() % 8;
  for (std::uint32_t i = 0; i < length; ++i) {
    // One item in six is a digit run. A third of these start with 0 to 3 zeros, and a third are 1
    // to 25 digits (the others 1 to 3), long enough to pass 2^64 and exercise the exact-value
    // comparison.
    if (random() % 6 == 0) {
      const std::uint32_t zeros = random() % 3 == 0 ? random() % 4 : 0;
      const std::uint32_t digits = 1 + random() % (random() % 3 == 0 ? 25 : 3);
      out.append(zeros, U'0');
      for (std::uint32_t d = 0; d < digits; ++d) out.push_back(static_cast<char32_t>(U'0' + random() % 10));
    } else {
      out.push_back(static_cast<char32_t>(kAlphabet[random() % std::size(kAlphabet)]));
    }
  }
  return out;
}

// Over every ordered triple of a set of random strings, each comparator is a
// total preorder: reflexive, antisymmetric in sign, and transitive.
TEST(U4Comparators, AreConsistentOrdersOnRandomStrings) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandom random(seed);
    u4::TU4StringPool pool;
    std::vector<IU4String*> set;
    for (int i = 0; i < 48; ++i) {
      const Text t = RandomText(random);
      set.push_back(t ? S(*t) : nullptr);
    }
    for (const TNamedComparator& named : kComparators) {
      SCOPED_TRACE(named.name);
      const TU4CompareFunc cmp = named.cmp;
      const std::size_t n = set.size();
      // The signs of all 48 × 48 ordered pairs are computed once, so the triple loop reads a table
      // instead of calling the comparator 110592 times.
      std::vector<int> order(n * n);
      for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = 0; y < n; ++y) order[x * n + y] = SignOf(cmp(set[x], set[y]));
      }
      int failures = 0;
      // Checking stops after five failures to keep the output short; reflexivity and antisymmetry
      // failures are only counted, not described.
      for (std::size_t x = 0; x < n && failures < 5; ++x) {
        if (order[x * n + x] != 0) ++failures;
        for (std::size_t y = 0; y < n; ++y) {
          if (order[x * n + y] != -order[y * n + x]) ++failures;
          for (std::size_t z = 0; z < n; ++z) {
            const int xy = order[x * n + y];
            const int yz = order[y * n + z];
            const int xz = order[x * n + z];
            // x <= y <= z gives x <= z, strictly when either step is strict.
            if (xy <= 0 && yz <= 0 && xz > std::min(xy, yz)) {
              ADD_FAILURE() << "not transitive: " << Describe(Of(set[x])) << ", " << Describe(Of(set[y])) << ", "
                            << Describe(Of(set[z]));
              ++failures;
            }
          }
        }
      }
      EXPECT_EQ(failures, 0);
    }
  }
}

// Ordinal and case-blind order against std::u32string over the same text.
TEST(U4Comparators, OrdinalAndIgnoreCaseAgreeWithAPlainModel) {
  TRandom random(7);
  u4::TU4StringPool pool;
  for (int trial = 0; trial < 2000; ++trial) {
    const std::u32string a = RandomText(random).value_or(U"");
    const std::u32string b = RandomText(random).value_or(U"");
    SCOPED_TRACE(Describe(a) + " vs " + Describe(b));
    // The results must equal the models' exactly, not only in sign, over texts where an absent
    // Text becomes the empty string.
    EXPECT_EQ(u4::U4CompareOrdinal(S(a), S(b)), u4test::ModelOrdinal(a, b));
    EXPECT_EQ(u4::U4CompareIgnoreCase(S(a), S(b)), u4test::ModelIgnoreCase(a, b));
  }
}

TEST(U4Comparators, AllocateNothing) {
  u4::TU4StringPool pool;
  TForeignStrings foreign;
  // 500 'x's, a 32-digit run, then "Ab"; the other text differs only in its last code point, so
  // each comparator reads the whole prefix and a run longer than 2^64 before deciding. The mixed
  // pairs cover block-less, stale-block and null operands.
  const std::u32string longText = std::u32string(500, U'x') + U"00123456789012345678901234567890Ab";
  std::u32string otherText = longText;
  otherText.back() = U'B';
  const IU4String* library[] = {S(longText), S(otherText)};
  const IU4String* outside[] = {foreign.Make(longText), foreign.Make(otherText, TForeignString::kStaleBlock)};
  // Taken after every string is built, so only the calls between here and the check are counted.
  const std::size_t before = gAllocations;
  for (const TNamedComparator& named : kComparators) {
    const TU4CompareFunc cmp = named.cmp;
    cmp(library[0], library[1]);
    cmp(outside[0], outside[1]);
    cmp(library[0], outside[1]);
    cmp(outside[0], nullptr);
  }
  std::uint64_t value = 0;
  std::uint32_t length = 0;
  u4::U4ReadDigitRun(outside[0], 502, value, length);
  EXPECT_EQ(gAllocations, before);
}

TEST(U4Comparators, PassOnARangeErrorFromLength) {
  TForeignStrings foreign;
  // Comparing against null still raises, so no comparator answers for a null operand without first
  // taking the other string's length.
  const IU4String* tooLong = foreign.Make(U"a", TForeignString::kTooLong);
  const IU4String* a = foreign.Make(U"a");
  for (const TNamedComparator& named : kComparators) {
    SCOPED_TRACE(named.name);
    const TU4CompareFunc cmp = named.cmp;
    EXPECT_THAT([&] { cmp(a, tooLong); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_THAT([&] { cmp(tooLong, nullptr); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  }
}

// ---------------------------------------------------------------------------
// Sorting and searching

// Comparators that record their calls or misbehave on purpose. A
// TU4CompareFunc carries no state, so theirs is global to this file.
std::vector<std::pair<Text, Text>> gCalls;
// Records each call's arguments in order, so a test can assert the exact sequence a sort makes.
std::int32_t LoggedOrdinal(const IU4String* A, const IU4String* B) {
  gCalls.emplace_back(Of(A), Of(B));
  return u4::U4CompareOrdinal(A, B);
}

std::int32_t AlwaysLess(const IU4String*, const IU4String*) { return -1; }
std::int32_t AlwaysGreater(const IU4String*, const IU4String*) { return 1; }

TRandom gCoin;
// Answers without any consistency; gCoin is reseeded per trial, so each seed reproduces the same
// answers.
std::int32_t CoinToss(const IU4String*, const IU4String*) { return gCoin() % 2 == 0 ? -1 : 1; }

// A type distinct from ERangeError, so a test can tell a comparator error passed through from an
// error the sort raises itself.
struct TComparatorFailure : std::runtime_error {
  TComparatorFailure() : std::runtime_error("comparator failed") {}
};
int gCallsLeft = 0;
std::int32_t FailingOrdinal(const IU4String* A, const IU4String* B) {
  // A value of k lets k calls succeed and throws on the next, so 0 fails the very first
  // comparison.
  if (gCallsLeft-- == 0) throw TComparatorFailure();
  return u4::U4CompareOrdinal(A, B);
}

// Orders handles by pointer value, so two results are equal exactly when the arrays hold the same
// handles with the same multiplicities; this is how tests check that a sort left a permutation.
std::vector<IU4String*> Sorted(std::vector<IU4String*> handles) {
  std::sort(handles.begin(), handles.end(), std::less<>());
  return handles;
}

TEST(U4Sort, FewerThanTwoElementsCallNoComparator) {
  u4::TU4StringPool pool;
  // Empty, one string and one null: no sort or check may call the comparator for these, and all
  // three count as sorted.
  for (TU4StringArray array : {TU4StringArray{}, Array({U"x"}), Array({std::nullopt})}) {
    const std::vector<Text> before = Of(array);
    gCalls.clear();
    u4::U4Sort(array, LoggedOrdinal);
    u4::U4StableSort(array, LoggedOrdinal);
    EXPECT_TRUE(u4::U4IsSorted(array, LoggedOrdinal));
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(Of(array), before);
  }
}

TEST(U4Sort, DocumentedCases) {
  u4::TU4StringPool pool;
  const struct {
    const char* name;
    std::function<void(TU4StringArray&)> sort;
    std::vector<Text> in;
    std::vector<Text> want;
  } kCases[] = {
      {"ordinal", u4::U4SortOrdinal, {U"b", U"a", U"c"}, {U"a", U"b", U"c"}},
      {"natural", u4::U4SortNatural, {U"file10", U"file2", U"file1"}, {U"file1", U"file2", U"file10"}},
      {"dictionary", u4::U4SortDictionary, {U"b", U"B", U"a", U"A"}, {U"A", U"a", U"B", U"b"}},
      {"ignore case", u4::U4SortIgnoreCase, {U"b", U"A", U"C"}, {U"A", U"b", U"C"}},
      {"natural, ignore case", u4::U4SortNaturalIgnoreCase, {U"X10", U"x9", U"Y1"}, {U"x9", U"X10", U"Y1"}},
      {"stable",
       [](TU4StringArray& a) { u4::U4StableSort(a, u4::U4CompareIgnoreCase); },
       {U"b", U"A", U"a", U"B"},
       {U"A", U"a", U"b", U"B"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TU4StringArray array = Array(c.in);
    c.sort(array);
    EXPECT_EQ(Of(array), c.want);
  }
  // Null and the empty string compare equal: either may come first.
  TU4StringArray array = Array({U"a", std::nullopt, U""});
  u4::U4SortOrdinal(array);
  EXPECT_THAT(Of(array),
              testing::ElementsAre(testing::AnyOf(Text(), Text(U"")), testing::AnyOf(Text(), Text(U"")), Text(U"a")));
  // The first two entries differ, so both the null and the empty string are still present.
  EXPECT_NE(Of(array)[0], Of(array)[1]);
}

// The partition compares each element with the pivot handle, element first,
// and stops both scans on elements equal to the pivot.
TEST(U4Sort, CallsTheComparatorWithElementThenPivot) {
  // For {c, b, a} the pivot is the middle handle b. The left scan stops at c (c > b), the right
  // scan stops at a, and the two swap; then both scans stop on b itself, giving four calls.
  u4::TU4StringPool pool;
  const struct {
    std::vector<Text> in;
    std::vector<std::pair<Text, Text>> calls;
  } kCases[] = {
      {{U"c", U"b", U"a"}, {{U"c", U"b"}, {U"a", U"b"}, {U"b", U"b"}, {U"b", U"b"}}},
      {{U"b", U"a"}, {{U"b", U"b"}, {U"a", U"b"}}},
      {{U"a", U"a", U"a"}, {{U"a", U"a"}, {U"a", U"a"}, {U"a", U"a"}, {U"a", U"a"}}},
  };
  for (const auto& c : kCases) {
    TU4StringArray array = Array(c.in);
    gCalls.clear();
    u4::U4Sort(array, LoggedOrdinal);
    EXPECT_EQ(gCalls, c.calls);
    EXPECT_TRUE(u4::U4IsSorted(array, u4::U4CompareOrdinal));
  }
  // The merge compares the element of the left run first.
  TU4StringArray array = Array({U"b", U"a"});
  gCalls.clear();
  u4::U4StableSort(array, LoggedOrdinal);
  EXPECT_EQ(gCalls, (std::vector<std::pair<Text, Text>>{{U"b", U"a"}}));
}

// Random arrays, a third of them foreign strings: each sort gives a sorted
// permutation; each bound sort gives exactly what U4Sort gives with its
// comparator; the stable sort gives what std::stable_sort gives.
TEST(U4Sort, GivesASortedPermutationOfRandomInput) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandom random(seed);
    u4::TU4StringPool pool;
    TForeignStrings foreign;
    TU4StringArray input;
    const std::uint32_t size = random() % 300;
    for (std::uint32_t i = 0; i < size; ++i) {
      const Text t = RandomText(random);
      // Every third element is foreign, alternating between block-less and stale-block by the
      // parity of i.
      input.push_back(i % 3 == 0 ? foreign.Make(t, i % 2 == 0 ? TForeignString::kNoBlock : TForeignString::kStaleBlock)
                                 : (t ? S(*t) : nullptr));
    }
    // Repeated handles and sorted runs, so that equal elements meet the pivot.
    if (size > 10) input[size / 2] = input[size / 3] = input[0];
    if (seed % 5 == 0) u4::U4SortOrdinal(input);
    for (const TNamedComparator& named : kComparators) {
      SCOPED_TRACE(named.name);
      const TU4CompareFunc cmp = named.cmp;
      TU4StringArray quick = input;
      u4::U4Sort(quick, cmp);
      EXPECT_EQ(Sorted(quick), Sorted(input));
      EXPECT_TRUE(u4::U4IsSorted(quick, cmp));
      TU4StringArray bound = input;
      named.sort(bound);
      // Compares handles, so the bound sort must reproduce U4Sort's exact arrangement, including
      // the order of equal elements.
      EXPECT_EQ(bound, quick);
      TU4StringArray stable = input;
      u4::U4StableSort(stable, cmp);
      TU4StringArray model = input;
      // std::stable_sort with a strict less-than built from cmp fixes the one correct stable
      // result, which stable must match handle for handle.
      std::stable_sort(model.begin(), model.end(),
                       [cmp](const IU4String* a, const IU4String* b) { return cmp(a, b) < 0; });
      EXPECT_EQ(stable, model);
    }
  }
}

TEST(U4Sort, AnInconsistentComparatorRaisesInsteadOfLeavingTheArray) {
  u4::TU4StringPool pool;
  TU4StringArray input = Array({U"d", U"a", U"c", std::nullopt, U"b", U"a"});
  for (TU4CompareFunc cmp : {AlwaysLess, AlwaysGreater}) {
    TU4StringArray array = input;
    // Neither comparator ever answers equal or the opposite way, so a scan waiting for such an
    // answer has no natural stop. U4Sort must raise ERangeError instead, and still leave a
    // permutation.
    EXPECT_THAT([&] { u4::U4Sort(array, cmp); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_EQ(Sorted(array), Sorted(input));
  }
  // A comparator answering at random either ends or raises; it never reads
  // outside the array and always leaves a permutation.
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    gCoin.seed(seed);
    // Each seed runs both sorts; ERangeError is accepted, while any other exception fails the
    // test.
    for (auto sort : {u4::U4Sort, u4::U4StableSort}) {
      TU4StringArray array = input;
      try {
        sort(array, CoinToss);
      } catch (const u4::ERangeError&) {
      }
      EXPECT_EQ(Sorted(array), Sorted(input));
    }
  }
}

TEST(U4Sort, AComparatorErrorPassesThroughAndLeavesAPermutation) {
  TRandom random(3);
  u4::TU4StringPool pool;
  TU4StringArray input;
  for (int i = 0; i < 64; ++i) {
    const Text t = RandomText(random);
    input.push_back(t ? S(*t) : nullptr);
  }
  // Each listed count must be below the number of comparisons either sort needs for these 64
  // elements, since every run is expected to throw.
  for (int calls : {0, 1, 17, 100, 250}) {
    SCOPED_TRACE(calls);
    for (auto sort : {u4::U4Sort, u4::U4StableSort}) {
      TU4StringArray array = input;
      gCallsLeft = calls;
      EXPECT_THROW(sort(array, FailingOrdinal), TComparatorFailure);
      EXPECT_EQ(Sorted(array), Sorted(input));
    }
  }
}

// Half the elements are block-less foreign strings. Neither the bound natural sort nor U4Sort with
// the dictionary comparator may allocate.
TEST(U4Sort, AllocatesNothing) {
  TRandom random(5);
  u4::TU4StringPool pool;
  TForeignStrings foreign;
  TU4StringArray array;
  for (int i = 0; i < 200; ++i) {
    const Text t = RandomText(random);
    array.push_back(i % 2 == 0 ? foreign.Make(t) : (t ? S(*t) : nullptr));
  }
  const std::size_t before = gAllocations;
  u4::U4SortNatural(array);
  u4::U4Sort(array, u4::U4CompareDictionary);
  EXPECT_EQ(gAllocations, before);
}

TEST(U4QuickSortRange, PositionsOutsideTheArrayRaise) {
  u4::TU4StringPool pool;
  const TU4StringArray input = Array({U"c", U"b", U"a"});
  // Ranges are inclusive: 0..3 reaches one past a three-element array, and the others start below
  // 0 or end past 2. Each failing call must leave a permutation, while r < l, as in 2..0 below, is
  // accepted as empty.
  const struct { std::int32_t l, r; } kCases[] = {{0, 3}, {-1, 2}, {2, 7}, {-5, -2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.l << ".." << c.r);
    TU4StringArray array = input;
    EXPECT_THAT([&] { u4::U4QuickSortRange(array, c.l, c.r, u4::U4CompareOrdinal); },
                ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
    EXPECT_EQ(Sorted(array), Sorted(input));
  }
  TU4StringArray array = input;
  u4::U4QuickSortRange(array, 1, 2, u4::U4CompareOrdinal);  // a part only
  EXPECT_EQ(Of(array), (std::vector<Text>{U"c", U"a", U"b"}));
  u4::U4QuickSortRange(array, 2, 0, u4::U4CompareOrdinal);  // empty range
  EXPECT_EQ(Of(array), (std::vector<Text>{U"c", U"a", U"b"}));
}

TEST(U4MergeSortRange, AShortScratchArrayRaisesAndLeavesAPermutation) {
  u4::TU4StringPool pool;
  const TU4StringArray input = Array({U"d", U"c", U"b", U"a"});
  TU4StringArray array = input;
  // Two scratch slots are too few for the four-element range 0..3, which raises. With four slots,
  // the range 1..3 sorts only its three elements and leaves d in place.
  TU4StringArray scratch(2);
  EXPECT_THAT([&] { u4::U4MergeSortRange(array, scratch, 0, 3, u4::U4CompareOrdinal); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_EQ(Sorted(array), Sorted(input));
  array = input;
  scratch.resize(4);
  u4::U4MergeSortRange(array, scratch, 1, 3, u4::U4CompareOrdinal);
  EXPECT_EQ(Of(array), (std::vector<Text>{U"d", U"a", U"b", U"c"}));
}

TEST(U4BinarySearch, DocumentedCases) {
  u4::TU4StringPool pool;
  const TU4StringArray abc = Array({U"a", U"b", U"c"});
  // Returns the index of an element comparing 0, or -1; null is absent from abc, and the
  // case-blind comparator finds "b" for "B".
  EXPECT_EQ(u4::U4BinarySearch(abc, S(U"b"), u4::U4CompareOrdinal), 1);
  EXPECT_EQ(u4::U4BinarySearch(abc, S(U"a"), u4::U4CompareOrdinal), 0);
  EXPECT_EQ(u4::U4BinarySearch(abc, S(U"c"), u4::U4CompareOrdinal), 2);
  EXPECT_EQ(u4::U4BinarySearch(abc, S(U"d"), u4::U4CompareOrdinal), -1);
  EXPECT_EQ(u4::U4BinarySearch(abc, nullptr, u4::U4CompareOrdinal), -1);
  EXPECT_EQ(u4::U4BinarySearch(abc, S(U"B"), u4::U4CompareIgnoreCase), 1);
  // Among equal elements, the first one the halving meets.
  EXPECT_EQ(u4::U4BinarySearch(Array({U"a", U"b", U"b", U"b", U"b"}), S(U"b"), u4::U4CompareOrdinal), 2);
  gCalls.clear();
  EXPECT_EQ(u4::U4BinarySearch({}, S(U"a"), LoggedOrdinal), -1);
  EXPECT_TRUE(gCalls.empty());
}

TEST(U4LowerBound, DocumentedCases) {
  u4::TU4StringPool pool;
  const TU4StringArray abbc = Array({U"a", U"b", U"b", U"c"});
  const struct {
    Text value;
    TU4CompareFunc cmp;
    std::int32_t want;
  } kCases[] = {
      {U"b", u4::U4CompareOrdinal, 1},    {U"z", u4::U4CompareOrdinal, 4},  {U"A", u4::U4CompareOrdinal, 0},
      {U"a", u4::U4CompareOrdinal, 0},    {U"bb", u4::U4CompareOrdinal, 3}, {std::nullopt, u4::U4CompareOrdinal, 0},
      {U"C", u4::U4CompareIgnoreCase, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Describe(c.value));
    // The first index whose element is not less than the value, or the size when all are less:
    // "bb" gives 3, after both b's; "z" gives 4; null, like the empty string, gives 0; case-blind
    // "C" gives 3.
    EXPECT_EQ(u4::U4LowerBound(abbc, c.value ? S(*c.value) : nullptr, c.cmp), c.want);
  }
  gCalls.clear();
  EXPECT_EQ(u4::U4LowerBound({}, S(U"a"), LoggedOrdinal), 0);
  EXPECT_TRUE(gCalls.empty());
}

TEST(U4Searches, AgreeWithALinearScanOnRandomArrays) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandom random(seed);
    u4::TU4StringPool pool;
    for (const TNamedComparator& named : kComparators) {
      SCOPED_TRACE(named.name);
      const TU4CompareFunc cmp = named.cmp;
      TU4StringArray array;
      const std::uint32_t size = random() % 100;
      for (std::uint32_t i = 0; i < size; ++i) {
        const Text t = RandomText(random);
        array.push_back(t ? S(*t) : nullptr);
      }
      u4::U4Sort(array, cmp);
      for (int probe = 0; probe < 40; ++probe) {
        // Half the probes copy an element's text so the found branch is reached; the expected
        // lower bound is the first element, by linear scan, that is not less than the value.
        const Text t = probe % 2 == 0 || array.empty() ? RandomText(random) : Of(array[random() % array.size()]);
        IU4String* value = t ? S(*t) : nullptr;
        const auto first =
            std::find_if(array.begin(), array.end(), [&](const IU4String* e) { return cmp(e, value) >= 0; });
        const auto want = static_cast<std::int32_t>(first - array.begin());
        EXPECT_EQ(u4::U4LowerBound(array, value, cmp), want);
        const std::int32_t found = u4::U4BinarySearch(array, value, cmp);
        // A miss is right only if the lower-bound position is past the end or holds an unequal
        // element; a hit need only be some equal element, not the lower bound.
        if (found < 0) {
          EXPECT_TRUE(first == array.end() || cmp(*first, value) != 0);
        } else {
          EXPECT_EQ(cmp(array[static_cast<std::size_t>(found)], value), 0);
        }
      }
    }
  }
}

TEST(U4IsSorted, AllowsEqualNeighbours) {
  u4::TU4StringPool pool;
  EXPECT_TRUE(u4::U4IsSorted(Array({U"a", U"a", U"b"}), u4::U4CompareOrdinal));
  EXPECT_FALSE(u4::U4IsSorted(Array({U"b", U"a"}), u4::U4CompareOrdinal));
  EXPECT_FALSE(u4::U4IsSorted(Array({U"a", U"b", U"c", U"b"}), u4::U4CompareOrdinal));
  EXPECT_TRUE(u4::U4IsSorted(Array({std::nullopt, U"", U"a"}), u4::U4CompareOrdinal));
  EXPECT_TRUE(u4::U4IsSorted(Array({U"a", U"A"}), u4::U4CompareIgnoreCase));
  EXPECT_TRUE(u4::U4IsSorted({}, u4::U4CompareOrdinal));
}

// Over library strings, foreign strings (whose Equals compares code points)
// and the two mixed.
TEST(U4ArraysEqual, ComparesElementsWithEquals) {
  TForeignStrings foreign;
  u4::TU4StringPool pool;
  const struct {
    const char* name;
    // Each kind builds the two arrays from library or foreign strings, so each case runs over all
    // four mixes; nulls equal each other but never an empty string.
    std::function<IU4String*(std::u32string)> a, b;
  } kKinds[] = {
      {"library", [](std::u32string t) { return S(t); }, [](std::u32string t) { return S(t); }},
      {"foreign", [&](std::u32string t) { return foreign.MakeText(t); },
       [&](std::u32string t) { return foreign.MakeText(t); }},
      {"library, foreign", [](std::u32string t) { return S(t); },
       [&](std::u32string t) { return foreign.MakeText(t); }},
      {"foreign, library", [&](std::u32string t) { return foreign.MakeText(t); },
       [](std::u32string t) { return S(t); }},
  };
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const struct {
      const char* name;
      TU4StringArray a, b;
      bool want;
    } kCases[] = {
        {"equal code points, different strings", {nullptr, kind.a(U"x")}, {nullptr, kind.b(U"x")}, true},
        {"two empty arrays", {}, {}, true},
        {"null against empty", {nullptr}, {kind.b(U"")}, false},
        {"empty against null", {kind.a(U"")}, {nullptr}, false},
        {"empty against empty", {kind.a(U"")}, {kind.b(U"")}, true},
        {"different code points", {kind.a(U"x"), kind.a(U"ab")}, {kind.b(U"x"), kind.b(U"aB")}, false},
        {"a prefix", {kind.a(U"ab")}, {kind.b(U"abc")}, false},
        {"different lengths", {kind.a(U"x")}, {kind.b(U"x"), kind.b(U"x")}, false},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(u4::U4ArraysEqual(c.a, c.b), c.want);
    }
  }
  IU4String* y = foreign.MakeText(U"y");
  // Equality is the element's own: an Equals that always says yes wins.
  TForeignString* agreeable = foreign.MakeText(U"anything");
  agreeable->AnswerEquals(true);
  // The result is true only if Equals is asked of the element in the first array, because y's own
  // Equals would reject "anything".
  EXPECT_TRUE(u4::U4ArraysEqual({agreeable}, {y}));
  agreeable->AnswerEquals(false);
  // Unequal even to itself, so handle identity is no shortcut for equality.
  EXPECT_FALSE(u4::U4ArraysEqual({agreeable}, {agreeable}));
}

}  // namespace
