// fmt, where installed, comes first: u4text.h declares fmt::formatter for
// texts only in programs that include <fmt/format.h> before it.
#if __has_include(<fmt/format.h>)
#define FMT_HEADER_ONLY
#include <fmt/format.h>
#endif

#include "u4text.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"
#include "u4utf16.h"

// Live heap allocations of the whole program, so that a test can show that a
// loop leaves nothing behind (the other forms of new and delete go through
// these two by default).
namespace {
// Counts live heap blocks. The replaced operator new below adds one, operator delete takes one
// away, and tests compare readings taken before and after a piece of work.
std::atomic<std::int64_t> gLiveAllocations{0};
}  // namespace

// A zero-size request still takes one byte, so each call returns a distinct non-null pointer.
// Failure throws std::bad_alloc, as operator new must.
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  gLiveAllocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  // Deleting nullptr is a no-op, and it must not lower the count.
  if (p == nullptr) return;
  gLiveAllocations.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
// The sized form forwards to the unsized one, so sized deallocations are counted too.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;
using u4::TU4Text;
using u4::UCS4Char;
using namespace u4::literals;

std::int64_t LiveAllocations() { return gLiveAllocations.load(std::memory_order_relaxed); }

std::u32string U32(const TU4Text& t) { return t.ToU32String(); }

std::vector<std::u32string> U32(const std::vector<TU4Text>& texts) {
  std::vector<std::u32string> out;
  for (const TU4Text& t : texts) out.push_back(t.ToU32String());
  return out;
}

// The handle layer's answer with null read as the empty text, the way a text
// operation must give it.
std::u32string OrEmpty(const Text& t) { return t.value_or(U""); }

// Applies the same reading to each element, so a null piece from the handle layer compares equal
// to an empty TU4Text piece.
std::vector<std::u32string> OrEmpty(const u4::TU4StringArray& array) {
  std::vector<std::u32string> out;
  for (const Text& t : Of(array)) out.push_back(OrEmpty(t));
  return out;
}

// Every string of length 0 to `maxLength` over `alphabet`.
std::vector<std::u32string> AllStrings(std::u32string_view alphabet, std::size_t maxLength) {
  // Builds the strings one generation after another, indexing into out because push_back may
  // reallocate; a string of maxLength gets no extensions. Over "ab, " with length 5 this gives 1 +
  // 4 + 16 + 64 + 256 + 1024 = 1365 strings.
  std::vector<std::u32string> out{U""};
  for (std::size_t begin = 0; begin < out.size(); ++begin) {
    if (out[begin].size() == maxLength) continue;
    for (const char32_t c : alphabet) out.push_back(out[begin] + c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Value semantics

TEST(TU4Text, DefaultIsEmptyAndAllocatesNothing) {
  // An empty default text must cost no allocation, yet still give a non-null data pointer and a
  // usable handle of length 0.
  const std::int64_t before = LiveAllocations();
  const TU4Text t;
  EXPECT_EQ(LiveAllocations(), before);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.Length(), 0);
  EXPECT_EQ(t.size(), 0u);
  EXPECT_NE(t.data(), nullptr);
  EXPECT_EQ(t.begin(), t.end());
  EXPECT_EQ(t, U""_u4);
  EXPECT_EQ(t.ToUTF8(), "");
  ASSERT_NE(t.Handle(), nullptr);
  EXPECT_EQ(t.Handle()->Length(), 0);
  EXPECT_TRUE(t.Handle()->IsEmpty());
}

TEST(TU4Text, CopiesShareStorageAndStayIndependent) {
  // Checks copy-on-write: a copy and an assigned text keep their values after the source is
  // appended to or reassigned.
  TU4Text a = U"shared text"_u4;
  const std::int64_t before = LiveAllocations();
  TU4Text b = a;
  EXPECT_EQ(LiveAllocations(), before);  // a copy allocates nothing
  EXPECT_EQ(b.data(), a.data());
  b += U'!';  // the storage is shared: b gets its own
  EXPECT_EQ(a, U"shared text");
  EXPECT_EQ(b, U"shared text!");
  TU4Text c;
  c = a;
  a = U"other"_u4;
  EXPECT_EQ(c, U"shared text");
  EXPECT_EQ(a, U"other");
  const TU4Text& same = c;
  c = same;  // self-assignment
  EXPECT_EQ(c, U"shared text");
}

TEST(TU4Text, MoveLeavesTheSourceEmpty) {
  // A move hands over the same storage pointer and leaves the source empty and still assignable.
  TU4Text a = U"moved"_u4;
  const UCS4Char* storage = a.data();
  TU4Text b = std::move(a);
  EXPECT_EQ(b.data(), storage);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is documented
  a = std::move(b);
  EXPECT_EQ(a, U"moved");
  EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move)
}

TEST(TU4Text, SwapExchangesValues) {
  // Covers the swap found by argument-dependent lookup, the member swap and std::swap.
  TU4Text a = U"a"_u4;
  TU4Text b = U"bb"_u4;
  swap(a, b);
  EXPECT_EQ(a, U"bb");
  EXPECT_EQ(b, U"a");
  a.swap(b);
  EXPECT_EQ(a, U"a");
  std::swap(a, b);
  EXPECT_EQ(a, U"bb");
}

TEST(TU4Text, IsAContiguousRangeOfCodePoints) {
  // The concepts require that TU4Text works with the standard ranges and comparisons and converts
  // to a std::span. Index 1 of "b😀a" is the emoji, as one code point.
  static_assert(std::ranges::contiguous_range<TU4Text>);
  static_assert(std::ranges::sized_range<TU4Text>);
  static_assert(std::regular<TU4Text>);
  static_assert(std::totally_ordered<TU4Text>);
  const TU4Text t = U"b\U0001F600a"_u4;
  const std::span<const UCS4Char> span = t;
  EXPECT_EQ(span.size(), 3u);
  EXPECT_EQ(std::ranges::count(t, U'a'), 1);
  EXPECT_EQ(t[1], 0x1F600u);
  EXPECT_EQ(std::u32string(t.rbegin(), t.rend()), U"a\U0001F600b");
  EXPECT_EQ(t.View().data(), t.data());
}

// ---------------------------------------------------------------------------
// Making

TEST(TU4Text, MakesFromEveryKindOfSource) {
  // Every constructor must keep each value as given: the span keeps 0x110000 and the trailing zero
  // instead of stopping there, a null handle makes an empty text, and a handle wrapped in TNoBlock
  // reads like any other. The last line shows that a narrow literal is read as UTF-8.
  u4::TU4StringPool pool;
  const UCS4Char raw[] = {0x41, 0x110000, 0};
  const std::u32string u32 = U"from string";
  const TU4Text fromU32 = u32;
  EXPECT_EQ(U32(TU4Text(std::u32string_view(U"view"))), U"view");
  EXPECT_EQ(U32(fromU32), u32);
  EXPECT_EQ(U32(TU4Text(std::span<const UCS4Char>(raw))), (std::u32string{U'A', char32_t{0x110000}, U'\0'}));
  EXPECT_EQ(U32(TU4Text(UCS4Char{0xFFFFFFFF})), std::u32string(1, static_cast<char32_t>(0xFFFFFFFF)));
  EXPECT_EQ(U32(TU4Text(S(U"handle"))), U"handle");
  EXPECT_EQ(U32(TU4Text(static_cast<const u4::IU4String*>(nullptr))), U"");
  TNoBlock noBlock(S(U"no block"));
  EXPECT_EQ(U32(TU4Text(&noBlock)), U"no block");
  EXPECT_EQ(U32(U"literal"_u4), U"literal");
  EXPECT_EQ(U32("мир"_u4), U"мир");
}

TEST(TU4Text, FromUTF8DropsWhatU4FromUTF8Drops) {
  // Each input is run through both decoders: invalid and truncated sequences, an embedded zero
  // byte, a long mixed text and a 301-byte prefix of it. FromUTF8 must keep exactly the code
  // points that U4FromUTF8 keeps, with a null result read as empty. The last line also compares
  // the UTF-8 written back.
  u4::TU4StringPool pool;
  std::string longMixed;
  for (int i = 0; i < 100; ++i) longMixed += "ab\xC3\xA9\xFF\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80";
  const std::string kCases[] = {
      "",
      "Hello, мир!",
      "A\xFF"
      "B",
      "\xE2\x82",
      "\xC0\x80",
      "\xED\xA0\x80x",
      "\xF4\x90\x80\x80",
      std::string("a\0b", 3),
      longMixed,
      longMixed.substr(0, 301),
  };
  for (const std::string& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(U32(TU4Text::FromUTF8(c)), OrEmpty(Of(u4::U4FromUTF8(c))));
  }
  EXPECT_EQ(TU4Text::FromUTF8(longMixed).ToUTF8(), u4::U4ToUTF8(u4::U4FromUTF8(longMixed)).Bytes());
}

TEST(TU4Text, ToUTF8EncodesAsU4ToUTF8) {
  // ToUTF8 must give the same bytes as U4ToUTF8, also for 0x110000, which is not a scalar value.
  u4::TU4StringPool pool;
  const std::u32string kCases[] = {U"", U"abc", U"\u00E9\u20AC\U0001F600", std::u32string(1, char32_t{0x110000}),
                                   std::u32string(1000, U'\u0416')};
  for (const std::u32string& c : kCases) {
    EXPECT_EQ(TU4Text(c).ToUTF8(), u4::U4ToUTF8(S(c)).Bytes());
  }
}

// ---------------------------------------------------------------------------
// Reading

TEST(TU4TextAt, ReadsInsideAndRaisesOutside) {
  // At checks its index against the length and raises ERangeError with both numbers in the
  // message; an empty text has no valid index.
  const TU4Text t = U"abc"_u4;
  EXPECT_EQ(t.At(0), U'a');
  EXPECT_EQ(t.At(2), U'c');
  EXPECT_THAT([&] { (void)t.At(3); }, ThrowsMessage<u4::ERangeError>(StrEq("At: index 3 out of bounds (length 3)")));
  EXPECT_THAT([] { (void)TU4Text().At(0); },
              ThrowsMessage<u4::ERangeError>(StrEq("At: index 0 out of bounds (length 0)")));
}

TEST(TU4TextHandle, WorksWithEveryFreeFunction) {
  // The handle exposes the text's own code points, so U4View gives the same data pointer. "file2"
  // starts at zero-based index 7 of "file10 file2", so U4Pos gives 8.
  u4::TU4StringPool pool;
  const TU4Text t = U"file10 file2"_u4;
  const u4::IU4String* h = t.Handle();
  EXPECT_EQ(h->Length(), t.Length());
  EXPECT_EQ(u4::U4View(h).data(), t.data());  // the text's own code points
  EXPECT_EQ(u4::U4Pos(S(U"file2"), h), 8);
  EXPECT_EQ(Of(u4::U4ToUpper(h)), Text(U"FILE10 FILE2"));
  EXPECT_EQ(u4::U4CompareNatural(U"file2"_u4.Handle(), U"file10"_u4.Handle()), -1);
  EXPECT_TRUE(h->Equals(S(U"file10 file2")));
  EXPECT_EQ(pool.Size(), 3u);  // only what the handle layer made
}

// ---------------------------------------------------------------------------
// Operations, checked against the handle layer on every small string

TEST(TU4TextOperations, AgreeWithTheHandleLayer) {
  // Every string of up to five code points over "ab, " (1365 of them) goes through each TU4Text
  // operation and the matching handle call, with null handle answers read as empty. start and
  // count run to 6, past the end of every input, and the needles include the empty text.
  const std::vector<std::u32string> texts = AllStrings(U"ab, ", 5);
  const TU4Text kNeedles[] = {U""_u4, U"a"_u4, U"ab"_u4, U","_u4, U", "_u4, U"aaa"_u4};
  for (const std::u32string& s : texts) {
    SCOPED_TRACE(testing::PrintToString(s));
    u4::TU4StringPool pool;
    const TU4Text t(s);
    u4::IU4String* h = S(s);
    EXPECT_EQ(U32(t.Trim()), OrEmpty(Of(h->Trim())));
    EXPECT_EQ(U32(t.Reverse()), OrEmpty(Of(h->Reverse())));
    EXPECT_EQ(U32(t.Split(U',')), OrEmpty(u4::U4SplitByChar(h, U',')));
    EXPECT_EQ(U32(t.SplitWords()), OrEmpty(u4::U4SplitWords(h)));
    for (std::uint32_t start = 0; start <= 6; ++start) {
      for (std::uint32_t count = 0; count <= 6; ++count) {
        EXPECT_EQ(U32(t.SubString(start, count)), OrEmpty(Of(h->SubString(start, count))));
      }
    }
    for (const TU4Text& n : kNeedles) {
      const u4::IU4String* nh = n.Handle();
      EXPECT_EQ(t.LastIndexOf(n), h->LastIndexOf(nh));
      EXPECT_EQ(t.Contains(n), u4::U4Contains(h, nh));
      EXPECT_EQ(t.StartsWith(n), u4::U4StartsWith(h, nh));
      EXPECT_EQ(t.EndsWith(n), u4::U4EndsWith(h, nh));
      EXPECT_EQ(U32(t.Split(n)), OrEmpty(u4::U4SplitByString(h, nh)));
      EXPECT_EQ(U32(t.Replace(n, U"xy"_u4)), OrEmpty(Of(h->Replace(nh, S(U"xy")))));
      EXPECT_EQ(U32(t.Replace(n, U""_u4)), OrEmpty(Of(h->Replace(nh, nullptr))));
      for (std::uint32_t start = 0; start <= 6; ++start) EXPECT_EQ(t.IndexOf(n, start), h->IndexOf(nh, start));
    }
    EXPECT_EQ(t.IndexOf(U','), h->IndexOfChar(U',', 0));
    EXPECT_EQ(t.IndexOf(U'a', 2), h->IndexOfChar(U'a', 2));
    EXPECT_EQ(t.LastIndexOf(U'a'), h->LastIndexOf(S(U"a")));
  }
}

TEST(TU4TextCase, FollowsU4ToLowerAndU4ToUpper) {
  // Each text is mapped under all four locale options and compared with U4ToLower and U4ToUpper on
  // the same input. The cases cover the Turkish i forms, Greek sigma, ligatures, code points above
  // U+FFFF and a 300-long run of ß.
  const std::u32string kCases[] = {
      U"",          U"abc",
      U"ÀB déF",    U"straße",
      U"ŉ ǰ ΐ ﬃ ᾀ", U"Iİıi",
      U"ΣΑΣ",       U"\U00010400\U00010428",
      U"日本語",    std::u32string(300, U'ß'),
  };
  for (const std::u32string& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c));
    u4::TU4StringPool pool;
    for (const u4::TU4LocaleCase locale : {u4::lcDefault, u4::lcTurkish, u4::lcLithuanian, u4::lcDutch}) {
      EXPECT_EQ(U32(TU4Text(c).ToLower(locale)), OrEmpty(Of(u4::U4ToLower(S(c), locale))));
      EXPECT_EQ(U32(TU4Text(c).ToUpper(locale)), OrEmpty(Of(u4::U4ToUpper(S(c), locale))));
    }
  }
  // Every code point of the Basic Multilingual Plane and a few beyond it.
  std::u32string all;
  for (char32_t c = 0; c < 0x10100; ++c) all += c;
  u4::TU4StringPool pool;
  EXPECT_EQ(U32(TU4Text(all).ToLower()), OrEmpty(Of(u4::U4ToLower(S(all)))));
  EXPECT_EQ(U32(TU4Text(all).ToUpper()), OrEmpty(Of(u4::U4ToUpper(S(all)))));
}

TEST(TU4TextCase, UnchangedTextSharesItsStorage) {
  // When lower-casing, upper-casing, trimming or taking the whole substring changes nothing, the
  // result must share the input's storage.
  const TU4Text lower = U"already lower, 日本語"_u4;
  EXPECT_EQ(lower.ToLower().data(), lower.data());
  const TU4Text upper = U"ALREADY UPPER"_u4;
  EXPECT_EQ(upper.ToUpper().data(), upper.data());
  EXPECT_EQ(upper.Trim().data(), upper.data());
  EXPECT_EQ(upper.SubString(0).data(), upper.data());
}

TEST(TU4TextJoin, PutsTheSeparatorBetweenNeighbours) {
  // n parts get n - 1 separators, so the empty middle part still has one on each side. An empty
  // separator simply concatenates, and two empty texts give a lone "-". The loop then requires
  // that joining the pieces of a split at ',' gives back each non-empty text of up to six code
  // points over "a,".
  const std::vector<TU4Text> parts = {U"a"_u4, U""_u4, U"c"_u4};
  EXPECT_EQ(TU4Text::Join(parts, U", "_u4), U"a, , c");
  EXPECT_EQ(TU4Text::Join(parts, TU4Text()), U"ac");
  EXPECT_EQ(TU4Text::Join({U"x"_u4}, U"-"_u4), U"x");
  EXPECT_EQ(TU4Text::Join({}, U"-"_u4), U"");
  EXPECT_EQ(TU4Text::Join({TU4Text(), TU4Text()}, U"-"_u4), U"-");
  // Joining the pieces of a split gives the text back.
  for (const std::u32string& s : AllStrings(U"a,", 6)) {
    const TU4Text t(s);
    if (t.IsEmpty()) continue;
    EXPECT_EQ(TU4Text::Join(t.Split(U','), U","_u4), t) << testing::PrintToString(s);
  }
}

// Each operation's empty case gives an empty text: usable at once, never null.
TEST(TU4TextOperations, EmptyResultsAreEmptyTexts) {
  const TU4Text e;
  const TU4Text spaces = U" \t\u3000 "_u4;
  // Each lambda reaches an empty result by a different route, such as trimming text that is all
  // white space, a substring starting at the end, replacing every code point with nothing, the
  // empty piece before a separator, or UTF-8 with no valid sequence.
  const std::function<TU4Text()> kCases[] = {
      [&] { return spaces.Trim(); },
      [&] { return e.Trim(); },
      [&] { return U"abc"_u4.SubString(3, 1); },
      [&] { return U"abc"_u4.SubString(0, 0); },
      [&] { return e.SubString(0, 5); },
      [&] { return e.Reverse(); },
      [&] { return e.ToLower(); },
      [&] { return e.ToUpper(u4::lcTurkish); },
      [&] { return U"aa"_u4.Replace(U"a"_u4, e); },
      [&] { return e.Replace(U"a"_u4, U"b"_u4); },
      [&] { return TU4Text::Join({}, U","_u4); },
      [&] { return e + e; },
      [&] { return U","_u4.Split(U',')[0]; },
      [&] { return U"--"_u4.Split(U"--"_u4)[1]; },
      [&] { return TU4Text::FromUTF8("\xFF\xFE"); },
      [&] { return ""_u4; },
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const TU4Text r = kCases[i]();
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.Length(), 0);
    EXPECT_EQ(r, e);
    ASSERT_NE(r.Handle(), nullptr);
    EXPECT_EQ(r.Handle()->Length(), 0);
    EXPECT_EQ(r.ToUTF8(), "");
  }
  // The search answers follow the handle layer. Splitting an empty text, or splitting by an empty
  // separator, gives no pieces, and IndexOf and Contains never find an empty needle, yet every
  // text, the empty one included, starts with the empty text.
  EXPECT_THAT(e.Split(U','), IsEmpty());
  EXPECT_THAT(U"abc"_u4.Split(e), IsEmpty());
  EXPECT_THAT(U" ,.; "_u4.SplitWords(), IsEmpty());
  EXPECT_EQ(e.IndexOf(e), -1);
  EXPECT_EQ(U"abc"_u4.IndexOf(e), -1);
  EXPECT_EQ(U"abc"_u4.IndexOf(U"c"_u4, 99), -1);
  EXPECT_EQ(e.LastIndexOf(U'a'), -1);
  EXPECT_TRUE(e.StartsWith(e));
  EXPECT_FALSE(e.Contains(e));
}

// ---------------------------------------------------------------------------
// Appending

TEST(TU4TextAppend, GrowsInPlaceWhenNotShared) {
  TU4Text t;
  std::u32string model;
  // Builds a text of 100000 distinct code points, 0 included, one append at a time, and compares
  // it with a std::u32string built the same way.
  for (char32_t c = 0; c < 100000; ++c) {
    t += static_cast<UCS4Char>(c);
    model += c;
  }
  EXPECT_EQ(U32(t), model);
  // Appends in place do not move the code points.
  const UCS4Char* before = t.data();
  std::int64_t allocations = LiveAllocations();
  int moves = 0;
  for (int i = 0; i < 100000; ++i) {
    t += U'x';
    // The data pointer moves only when the storage is reallocated, so the count of moves shows how
    // often the capacity had to grow.
    if (t.data() != before) ++moves, before = t.data();
  }
  EXPECT_LE(moves, 2);  // geometric growth
  // Each reallocation frees the old block as it takes the new one, so an unchanged live count
  // means no storage was lost.
  EXPECT_EQ(LiveAllocations(), allocations);
}

TEST(TU4TextAppend, NeverChangesACopy) {
  TU4Text a = U"ab"_u4;
  // copy is taken while a has spare capacity, so an append made in place into shared storage would
  // show up in copy. copy must keep "abc", and appending a to itself must read the old value in
  // full before writing.
  a += U'c';  // a now has room to spare
  const TU4Text copy = a;
  a += U'd';
  a += U"ef"_u4;
  EXPECT_EQ(copy, U"abc");
  EXPECT_EQ(a, U"abcdef");
  a += a;
  EXPECT_EQ(a, U"abcdefabcdef");
  EXPECT_EQ(U"x"_u4 + U"y"_u4 + U'z', U"xyz");
  EXPECT_EQ(copy + TU4Text(), copy);
  const u4::IU4String* handle = a.Handle();
  a += U'!';
  EXPECT_EQ(copy.Handle()->Length(), 3);
  (void)handle;
}

// ---------------------------------------------------------------------------
// Comparison and hashing

TEST(TU4TextCompare, OrdersByCodePointThenLength) {
  // Order is by code point, read as unsigned, and then by length; the same order must hold against
  // a u32string_view. The last row differs only at index 10, where U+10FFFF meets 'z'.
  const struct {
    std::u32string_view a, b;
    std::strong_ordering want;
  } kCases[] = {
      {U"", U"", std::strong_ordering::equal},
      {U"", U"a", std::strong_ordering::less},
      {U"ab", U"a", std::strong_ordering::greater},
      {U"B", U"a", std::strong_ordering::less},
      {U"\U00010000", U"\uFFFF", std::strong_ordering::greater},
      {U"abcdefghij\U0010FFFF", U"abcdefghijz", std::strong_ordering::greater},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.a)) + " " + testing::PrintToString(std::u32string(c.b)));
    EXPECT_EQ(TU4Text(c.a) <=> TU4Text(c.b), c.want);
    EXPECT_EQ(TU4Text(c.a) <=> c.b, c.want);
    EXPECT_EQ(TU4Text(c.a) == TU4Text(c.b), c.want == 0);
  }
  const std::u32string big(1, char32_t{0xFFFFFFFF});
  // 0xFFFFFFFF is negative as a signed 32-bit value, so a signed comparison would sort it below
  // 'a'.
  EXPECT_GT(TU4Text(big), U"a"_u4);  // unsigned order
  EXPECT_TRUE(U"abc"_u4 == U"abc");
  EXPECT_TRUE(U"abc" == U"abc"_u4);
  EXPECT_TRUE(U"abc"_u4 != std::u32string(U"abd"));
  EXPECT_TRUE(U"abc"_u4 < U"abd");
}

TEST(TU4TextHash, EqualTextsHashAlikeWhateverHoldsThem) {
  // Equal values must hash alike however they are held: in fresh storage, in grown storage with
  // spare room, as a view, a string or a span, or as a leading substring of a longer text. So the
  // hash may cover only the code points within the length.
  const std::hash<TU4Text> hash;
  std::mt19937 rng(7);
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    const std::u32string s = RandomText(rng, 20, U"ab\0\U0010FFFF");
    const TU4Text a(s);
    TU4Text b;
    for (const char32_t c : s) b += c;  // other storage, with room to spare
    ASSERT_EQ(a, b);
    EXPECT_EQ(hash(a), hash(b));
    EXPECT_EQ(hash(a), hash(std::u32string_view(s)));
    EXPECT_EQ(hash(a), hash(s));
    EXPECT_EQ(hash(a), hash(a.View()));
    EXPECT_EQ(hash(a), hash(TU4Text(s + U'x').SubString(0, static_cast<std::uint32_t>(s.size()))));
  }
  // The cached hash follows an append in place.
  TU4Text t = U"ab"_u4;
  t += U'c';
  // The hash is taken once t has room to spare, so the next append happens in place and must not
  // leave an old hash value behind.
  const std::size_t before = hash(t);
  t += U'd';
  EXPECT_NE(hash(t), before);
  EXPECT_EQ(hash(t), hash(U"abcd"_u4));
  // Trailing zero code points count.
  EXPECT_NE(hash(U"a"_u4), hash(TU4Text(std::u32string_view(U"a\0", 2))));
}

TEST(TU4TextHash, CountsWordsAsValues) {
  std::unordered_map<TU4Text, int> counts;
  // Equal words taken from different positions must fall on one map entry.
  for (const TU4Text& w : "the cat the the"_u4.SplitWords()) ++counts[w];
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[U"the"_u4], 3);
}

TEST(TU4TextHash, LooksUpWithoutMakingAText) {
  // Lookups by u32string_view, span, u32string and a string literal must work both with the
  // default equality and with std::equal_to<>. The unchanged allocation count shows that none of
  // them built a temporary TU4Text.
  std::unordered_map<TU4Text, int> map;
  std::unordered_map<TU4Text, int, std::hash<TU4Text>, std::equal_to<>> mapWithEqualTo;
  std::unordered_set<TU4Text> set;
  for (const auto& [word, n] : {std::pair{U"alpha", 1}, {U"βήτα", 2}, {U"\U0001F600", 3}}) {
    map.emplace(word, n);
    mapWithEqualTo.emplace(word, n);
    set.emplace(word);
  }
  const std::u32string_view key = U"βήτα";
  const std::u32string missing = U"gamma-gamma-gamma-gamma";
  const UCS4Char emoji[] = {0x1F600};
  const std::int64_t before = LiveAllocations();
  EXPECT_EQ(map.find(key)->second, 2);
  EXPECT_EQ(mapWithEqualTo.find(key)->second, 2);
  EXPECT_EQ(map.find(std::span<const UCS4Char>(emoji))->second, 3);
  EXPECT_EQ(mapWithEqualTo.find(std::span<const UCS4Char>(emoji))->second, 3);
  EXPECT_EQ(map.find(missing), map.end());
  EXPECT_TRUE(set.contains(key));
  EXPECT_EQ(map.count(U"alpha"), 1u);
  EXPECT_EQ(LiveAllocations(), before);
}

// ---------------------------------------------------------------------------
// Output

TEST(TU4TextOutput, WritesUTF8) {
  std::ostringstream out;
  // Texts write their UTF-8 bytes. The empty text writes nothing, and 0x110000, not a scalar
  // value, writes the UTF-8 form of U+FFFD. The format checks run only where std::format or fmt is
  // available, and show that width and alignment pad "ab" to five columns.
  out << "x="
      << "мир"_u4 << '|' << TU4Text() << '|' << TU4Text(UCS4Char{0x110000});
  EXPECT_EQ(out.str(), "x=мир||\xEF\xBF\xBD");
#if defined(__cpp_lib_format)
  EXPECT_EQ(std::format("[{}|{:>5}]", "мир"_u4, U"ab"_u4), "[мир|   ab]");
#endif
#if defined(FMT_VERSION)
  EXPECT_EQ(fmt::format("[{}|{:>5}]", "мир"_u4, U"ab"_u4), "[мир|   ab]");
#endif
}

// ---------------------------------------------------------------------------
// Normalization, folding and the caseless comparisons. The handle layer makes
// its strings in a pool of the text's own: the caller's pool stays empty.

TEST(TU4TextUnicode, NormalizesFoldsAndMapsCase) {
  using TOp = TU4Text (*)(const TU4Text&);
  // The lambdas give every operation the same signature, so one table can mix them. Turkish
  // folding and lower-casing map U+0130 to 'i' and 'I' to dotless ı.
  const TOp nfc = [](const TU4Text& t) { return t.Normalize(u4::nfC); };
  const TOp nfd = [](const TU4Text& t) { return t.Normalize(u4::nfD); };
  const TOp nfkc = [](const TU4Text& t) { return t.Normalize(u4::nfKC); };
  const TOp nfkd = [](const TU4Text& t) { return t.Normalize(u4::nfKD); };
  const TOp fold = [](const TU4Text& t) { return t.CaseFold(); };
  const TOp foldTr = [](const TU4Text& t) { return t.CaseFold(u4::lcTurkish); };
  const TOp lower = [](const TU4Text& t) { return t.FullLower(); };
  const TOp lowerTr = [](const TU4Text& t) { return t.FullLower(u4::lcTurkish); };
  const TOp upper = [](const TU4Text& t) { return t.FullUpper(); };
  const TOp upperTr = [](const TU4Text& t) { return t.FullUpper(u4::lcTurkish); };
  const struct {
    TOp op;
    std::u32string in, out;
  } kCases[] = {
      {nfc, U"e\u0301", U"é"},       {nfc, U"\u1100\u1161", U"가"},
      {nfd, U"é", U"e\u0301"},       {nfd, U"가", U"\u1100\u1161"},
      {nfkc, U"ﬁé", U"fié"},         {nfkd, U"ﬁé", U"fie\u0301"},
      {fold, U"Straße", U"strasse"}, {foldTr, U"İI", U"iı"},
      {lower, U"ΟΔΟΣ", U"οδος"},     {lower, U"\U00010400", U"\U00010428"},
      {lowerTr, U"İI", U"iı"},       {upper, U"straße", U"STRASSE"},
      {upperTr, U"i", U"İ"},
  };
  u4::TU4StringPool pool;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(U32(c.op(TU4Text(c.in))), c.out);
    EXPECT_EQ(U32(c.op(TU4Text(c.out))), c.out);  // each is idempotent
  }
  // Each operation must map the empty text to an empty one and, where nothing changes, hand back
  // the input's storage.
  for (const TOp op : {nfc, nfd, nfkc, nfkd, fold, foldTr, lower, lowerTr, upper, upperTr}) {
    EXPECT_TRUE(op(TU4Text()).IsEmpty());
    const TU4Text plain = U"plain 123"_u4;  // unchanged by all but the upper-case mappings
    if (op != upper && op != upperTr) {
      EXPECT_EQ(op(plain).data(), plain.data());
    }
  }
  const struct {
    std::u32string text;
    u4::TU4NormForm form;
    bool normalized;
  } kForms[] = {{U"é", u4::nfC, true},
                {U"é", u4::nfD, false},
                {U"e\u0301", u4::nfD, true},
                {U"ﬁ", u4::nfKC, false},
                {U"", u4::nfKD, true}};
  // IsNormalized answers per form: precomposed é is in NFC but not in NFD, and the ligature ﬁ is
  // not in NFKC.
  for (const auto& c : kForms) EXPECT_EQ(TU4Text(c.text).IsNormalized(c.form), c.normalized);
  EXPECT_EQ(pool.Size(), 0u);
}

TEST(TU4TextUnicode, ComparesCaselessAndCanonically) {
  // CompareCaseless treats é and E + U+0301 as equal, so it both folds case and matches canonical
  // forms, while CanonicallyEquals keeps case and tells them apart. Straße and STRASSE match only
  // caselessly. Each row runs both ways, with the caseless answer negated.
  const struct {
    std::u32string a, b;
    std::int32_t caseless;
    bool canonical;
  } kCases[] = {
      {U"Straße", U"STRASSE", 0, false},
      {U"é", U"E\u0301", 0, false},
      {U"é", U"e\u0301", 0, true},
      {U"a", U"B", -1, false},
      {U"B", U"a", 1, false},
      {U"ǅ", U"ǆ", 0, false},
      {U"", U"", 0, true},
      {U"", U"a", -1, false},
      {U"\u0345", U"ι", 0, false},
  };
  u4::TU4StringPool pool;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.a + U"|" + c.b));
    const TU4Text a(c.a);
    const TU4Text b(c.b);
    EXPECT_EQ(a.CompareCaseless(b), c.caseless);
    EXPECT_EQ(b.CompareCaseless(a), -c.caseless);
    EXPECT_EQ(a.EqualsCaseless(b), c.caseless == 0);
    EXPECT_EQ(a.CanonicallyEquals(b), c.canonical);
    EXPECT_EQ(b.CanonicallyEquals(a), c.canonical);
  }
  EXPECT_EQ(pool.Size(), 0u);
}

// ---------------------------------------------------------------------------
// Grapheme clusters, word segments and display width

TEST(TU4TextSegments, SplitsCountsAndMeasuresAsTheHandleLayer) {
  // Graphemes keep a letter with its combining mark, a pair of regional indicators as one flag, a
  // joined emoji family as one cluster, and CR LF together. Word segments keep "can't" whole and
  // make each space a segment. GraphemeCount must equal the number of clusters.
  const struct {
    std::u32string text;
    std::vector<std::u32string> graphemes, words;
    std::int32_t width;
  } kCases[] = {
      {U"", {}, {}, 0},
      {U"a", {U"a"}, {U"a"}, 1},
      {U"can't stop", {U"c", U"a", U"n", U"'", U"t", U" ", U"s", U"t", U"o", U"p"}, {U"can't", U" ", U"stop"}, 10},
      {U"ae\u0301 🇩🇪🇫", {U"a", U"e\u0301", U" ", U"🇩🇪", U"🇫"}, {U"ae\u0301", U" ", U"🇩🇪", U"🇫"}, 7},
      {U"e\u0301 👨‍👩‍👧",
       {U"e\u0301", U" ", U"👨‍👩‍👧"},
       {U"e\u0301", U" ", U"👨‍👩‍👧"},
       4},
      {U"日本\r\n", {U"日", U"本", U"\r\n"}, {U"日", U"本", U"\r\n"}, 4},
  };
  u4::TU4StringPool pool;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const TU4Text t(c.text);
    EXPECT_EQ(U32(t.Graphemes()), c.graphemes);
    EXPECT_EQ(U32(t.WordSegments()), c.words);
    EXPECT_EQ(t.GraphemeCount(), static_cast<std::int32_t>(c.graphemes.size()));
    EXPECT_EQ(t.DisplayWidth(), c.width);
  }
  EXPECT_EQ(pool.Size(), 0u);
  // One piece that is the whole text shares its storage.
  const TU4Text cluster = U"e\u0301\u0302"_u4;
  EXPECT_EQ(cluster.Graphemes().at(0).data(), cluster.data());
  EXPECT_EQ(cluster.WordSegments().at(0).data(), cluster.data());
}

// ---------------------------------------------------------------------------
// UTF-16

TEST(TU4TextUTF16, ConvertsAsU4FromUTF16AndU4ToUTF16) {
  // Decoding drops unpaired surrogates wherever they sit and keeps everything else. Encoding is
  // checked only when the input was valid UTF-16, since a dropped surrogate cannot come back.
  const struct {
    std::u16string utf16;
    std::u32string text;
  } kDecode[] = {
      {u"", U""},
      {u"A\xD83D\xDE00", U"A\U0001F600"},
      {u"A\xDE00"
       u"B",
       U"AB"},                 // a lone low surrogate
      {u"\xD83D", U""},        // a lone high one at the end
      {u"\xDE00\xD83D", U""},  // the wrong order
      {u"é日\xFFFF", U"é日\uFFFF"},
  };
  u4::TU4StringPool pool;
  for (const auto& c : kDecode) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(U32(TU4Text::FromUTF16(c.utf16)), c.text);
    if (u4::U4IsValidUTF16(c.utf16)) {
      EXPECT_EQ(TU4Text(c.text).ToUTF16(), c.utf16);
    }
  }
  // Values that are not scalar values encode as U+FFFD.
  EXPECT_EQ((TU4Text(UCS4Char{0xD800}) + TU4Text(UCS4Char{0x110000})).ToUTF16(), u"\xFFFD\xFFFD");
  // Long enough for the vector paths, with pairs across every lane.
  std::u32string mixed;
  const std::u32string_view kPieces = U"aé日\U0001F600";
  // substr(i % 4, 1 + i % 3) takes one to three code points from a rotating start, clamped at the
  // end, so one-unit and two-unit code points arrive in changing order.
  for (std::size_t i = 0; i < 1000; ++i) mixed += kPieces.substr(i % 4, 1 + i % 3);
  const TU4Text text(mixed);
  EXPECT_EQ(TU4Text::FromUTF16(text.ToUTF16()), text);
  EXPECT_EQ(text.ToUTF16(), u4::U4ToUTF16(text.Handle()));
  EXPECT_EQ(pool.Size(), 0u);
}

// ---------------------------------------------------------------------------
// Lifetime: texts belong to no pool

TEST(TU4TextLifetime, NoPoolGrowsAndNothingLeaks) {
  u4::TU4StringPool pool;
  // Two thousand rounds of mixed operations must leave the pool empty and the heap with exactly
  // one more block than before.
  const std::int64_t before = LiveAllocations();
  const TU4Text line = U"The Quick brown fox, the lazy DOG; straße"_u4;
  for (int i = 0; i < 2000; ++i) {
    const TU4Text lower = TU4Text::FromUTF8("Ünïcödé line ") + line.ToLower();
    std::unordered_map<TU4Text, int> counts;
    for (const TU4Text& w : lower.SplitWords()) ++counts[w.ToUpper()];
    // Splitting at spaces, joining with "--", turning each "--" back into a space, trimming and
    // reversing must keep lower's length. Trim removes nothing here, since lower neither starts
    // nor ends with white space.
    const TU4Text joined = TU4Text::Join(lower.Split(U' '), U"--"_u4).Replace(U"--"_u4, U" "_u4).Trim().Reverse();
    EXPECT_EQ(joined.Length(), lower.Length());
    EXPECT_EQ(TU4Text(lower.Handle()), lower);
    const TU4Text folded = TU4Text::FromUTF16(lower.Normalize(u4::nfD).CaseFold().ToUTF16());
    EXPECT_EQ(folded.Graphemes().size(), static_cast<std::size_t>(folded.GraphemeCount()));
    EXPECT_TRUE(folded.EqualsCaseless(lower.FullUpper()));
    // Joining the word segments with an empty separator must rebuild lower, so the segments cover
    // every code point in order.
    EXPECT_EQ(TU4Text::Join(lower.WordSegments(), TU4Text()), lower);
  }
  EXPECT_EQ(pool.Size(), 0u);
  EXPECT_EQ(LiveAllocations(), before + 1);  // `line`
}

TEST(TU4TextLifetime, OutlivesThePoolItWasMadeIn) {
  // kept is assigned from pool strings inside the block and read after the pool is destroyed, so
  // the text must not depend on those strings.
  TU4Text kept;
  {
    u4::TU4StringPool pool;
    kept = TU4Text(u4::U4ToUpper(u4::U4FromUTF8("made in a pool")));
  }
  EXPECT_EQ(kept, U"MADE IN A POOL");
}

// A text made inside a worker's pool is read by the main thread after the
// worker and its pools are gone (ThreadSanitizer checks the hand-off in CI).
TEST(TU4TextLifetime, PassesBetweenThreads) {
  std::vector<TU4Text> results;
  std::thread worker([&results] {
    u4::TU4StringPool pool;
    u4::IU4String* s = u4::U4FromUTF8("Hello from the worker, мир");
    results.emplace_back(s);
    results.push_back(TU4Text(u4::U4ToUpper(s)).ToLower());
    for (const TU4Text& w : TU4Text(s).SplitWords()) results.push_back(w);
    TU4Text grown;
    for (int i = 0; i < 1000; ++i) grown += U'a' + static_cast<UCS4Char>(i % 26);
    results.push_back(grown);
  });
  worker.join();
  // The eight results are s, its lower-case copy, the five words of s and grown, which puts "мир"
  // at index 6. The handle's length of 26 counts "Hello from the worker, мир" in code points.
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[0], U"Hello from the worker, мир");
  EXPECT_EQ(results[1], U"hello from the worker, мир");
  EXPECT_EQ(results[6], U"мир");
  EXPECT_EQ(results[7].Length(), 1000);
  EXPECT_EQ(results[0].Handle()->Length(), 26);
}

// Copies of one text made, hashed and dropped on several threads at once.
TEST(TU4TextLifetime, CopiesShareAcrossThreads) {
  // Four threads copy, hash and append to copies of one shared text. Each copy must reach 23 code
  // points while shared keeps its 22, so an append never writes into storage that other copies
  // hold.
  const TU4Text shared = TU4Text::FromUTF8("shared between threads");
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared, &mismatches] {
      for (int i = 0; i < 2000; ++i) {
        TU4Text copy = shared;
        if (std::hash<TU4Text>{}(copy) != std::hash<TU4Text>{}(U"shared between threads")) ++mismatches;
        copy += U'!';  // never seen by the others
        if (copy.Length() != 23 || shared.Length() != 22) ++mismatches;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(shared, U"shared between threads");
}

}  // namespace
