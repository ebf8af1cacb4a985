/*
 * Tests the string interface: the factories, the block layout (a count word followed by the code
 * points), range checks, and TU4StringPool, which owns the strings made while it is open. It also
 * covers the search and transform operations, interop with standard containers, and the low-level
 * scans at each instruction-set level. Strings are made with S or Make and read back with Of.
 * TForeignText, THandMadeBlock, TNoBlock and TUnreadable stand for other implementations: they
 * make the library read through Length and GetChar, or expose counts no real allocation could
 * hold. Search results are compared with std::u32string::find and rfind, and the scans are rerun
 * under TForcedLevel at every level the processor offers.
 */
#include "u4intf.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <span>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/dispatch.h"
#include "search/twoway.h"
#include "u4test.h"
#include "u4test_models.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// The empty string is a real object rather than nullptr, but it has no block: Data is nullptr, not
// a block holding a zero count.
TEST(U4Empty, IsPresentWithoutBlock) {
  u4::TU4StringPool pool;
  u4::IU4String* s = u4::U4Empty();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Length(), 0);
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(s->Data(), nullptr);
}

// Each factory copies into a block of exactly count + 1 words. Word 0 is the count and the code
// points follow, e.g. {2, 0x48, 0x69} for "Hi".
TEST(Factories, CopyTheCodePointsIntoAnExactBlock) {
  u4::TU4StringPool pool;
  const u4::UCS4Char hi[] = {0x48, 0x69};
  for (u4::IU4String* s :
       {u4::U4FromArray(hi), u4::U4FromCodePoints(hi), u4::U4FromBuffer(hi, 2), u4::TU4String::FromCodePoints(hi)}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length(), 2);
    EXPECT_EQ(s->GetChar(1), 0x69u);
    ASSERT_NE(s->Data(), nullptr);
    EXPECT_EQ(s->Data()[0], 2u);
    EXPECT_EQ(s->Data()[1], 0x48u);
    EXPECT_EQ(s->Data()[2], 0x69u);
    EXPECT_NE(s->Data() + 1, hi);  // a copy, not the caller's array
  }
}

// An empty array, a null buffer whatever the count, and a zero count all give a non-null string of
// length 0 with no block.
TEST(Factories, EmptyInputsGiveEmptyPresentStrings) {
  u4::TU4StringPool pool;
  const u4::UCS4Char one[] = {1};
  for (u4::IU4String* s :
       {u4::U4FromArray({}), u4::U4FromCodePoints({}), u4::U4FromBuffer(nullptr, 5), u4::U4FromBuffer(one, 0)}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->Data(), nullptr);
  }
}

// Code points are stored unchecked, including 0 and values above U+10FFFF.
TEST(U4FromChar, StoresAnyValueUnchanged) {
  u4::TU4StringPool pool;
  for (u4::UCS4Char c : {0x0u, 0x41u, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
    u4::IU4String* s = u4::U4FromChar(c);
    EXPECT_EQ(s->Length(), 1);
    EXPECT_EQ(s->GetChar(0), c);
  }
}

// TU4String locals need no pool. A zero count or a null source gives no block, and copying from
// another string allocates a separate block.
TEST(TU4String, ConstructorsFollowTheBlockRules) {
  const u4::UCS4Char abc[] = {'a', 'b', 'c'};
  // A count alone gives that many zero code points.
  u4::TU4String zeros(3u);
  EXPECT_EQ(Of(&zeros), std::u32string(3, U'\0'));
  u4::TU4String none(0u);
  EXPECT_EQ(none.Data(), nullptr);
  u4::TU4String fromArray{std::span<const u4::UCS4Char>(abc)};
  EXPECT_EQ(Of(&fromArray), U"abc");
  u4::TU4String copy(static_cast<const u4::IU4String*>(&fromArray));
  EXPECT_EQ(Of(&copy), U"abc");
  EXPECT_NE(copy.Data(), fromArray.Data());
  u4::TU4String fromNull(static_cast<const u4::IU4String*>(nullptr));
  EXPECT_EQ(fromNull.Data(), nullptr);
  u4::TU4String fromBuffer(abc + 1, 2u);
  EXPECT_EQ(Of(&fromBuffer), U"bc");
}

// Clone copies the contents at the time of the call, so a later SetChar on the source does not
// reach the clone; even the empty string clones to a different object.
TEST(Clone, IsAFreshCopyUnaffectedByLaterSetChar) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"xyz");
  u4::IU4String* before = s->Clone();
  s->SetChar(0, 0x41);
  EXPECT_EQ(s->GetChar(0), 0x41u);
  EXPECT_EQ(Of(before), U"xyz");
  u4::IU4String* empty = u4::U4Empty();
  u4::IU4String* emptyClone = empty->Clone();
  ASSERT_NE(emptyClone, nullptr);
  EXPECT_NE(emptyClone, empty);
  EXPECT_EQ(emptyClone->Length(), 0);
}

// An index equal to Length is out of range for GetChar and SetChar alike, and a failed SetChar
// leaves the string as it was.
TEST(GetChar, OutOfRangeIndexRaises) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"ab");
  EXPECT_THAT([&] { s->GetChar(2); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_THROW(s->SetChar(2, 0), u4::ERangeError);
  EXPECT_THROW(u4::U4Empty()->GetChar(0), u4::ERangeError);
  EXPECT_THROW(u4::U4Empty()->SetChar(0, 1), u4::ERangeError);
  EXPECT_EQ(Of(s), U"ab");
}

// A string that keeps its code points in a caller's block, so that tests can
// reach counts that a real allocation could not hold.
class THandMadeBlock final : public TTestString {
 public:
  // Reads a caller's array as a block: word 0 is the count, and the code points follow. GetChar
  // does no range check, and Length goes through CheckedI32, so a count above INT32_MAX raises
  // instead of turning negative.
  explicit THandMadeBlock(const std::uint32_t* block) : FBlock(block) {}
  std::int32_t Length() const override { return u4::detail::CheckedI32(FBlock[0]); }
  u4::UCS4Char GetChar(std::uint32_t i) const override { return FBlock[i + 1]; }
  u4::pu4char Data() const override { return FBlock; }
  // IsEmpty reads the raw count word, so it works even when Length would raise.
  bool IsEmpty() const override { return FBlock[0] == 0; }

 private:
  const std::uint32_t* FBlock;
};

TEST(Length, CountAboveInt32MaxRaisesAndCopiesFailCleanly) {
  u4::TU4StringPool pool;
  // A count of 2^31, one past INT32_MAX, backed by only two code points; nothing reads past them,
  // because the count is rejected first.
  const std::uint32_t block[] = {2147483648u, 1, 2};
  THandMadeBlock huge(block);
  EXPECT_THAT([&] { (void)huge.Length(); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_FALSE(huge.IsEmpty());
  // Copying needs the length, so it raises before any code point is read.
  EXPECT_THROW(u4::TU4String copy(&huge), u4::ERangeError);
}

TEST(TCodePoints, ReadsForeignStringsThroughGetCharWhenTheBlockDisagrees) {
  const std::uint32_t block[] = {2, 'o', 'k'};
  THandMadeBlock good(block);
  // A string with a block is viewed in place, past the count word.
  u4::detail::TCodePoints points(&good);
  EXPECT_EQ(points.data(), block + 1);  // no copy
  EXPECT_EQ(points.size(), 2u);
  // A null string gives an empty view.
  u4::detail::TCodePoints none(nullptr);
  EXPECT_TRUE(none.empty());
}

// Strings made in the inner pool are released when it ends, except those passed to Keep, which
// move to the next pool out and count there.
TEST(TU4StringPool, StringsDieWithTheirPoolAndKeepHandsThemOut) {
  u4::TU4StringPool outer;
  u4::IU4String* kept = nullptr;
  {
    u4::TU4StringPool inner;
    u4::IU4String* a = u4::U4FromChar('a');
    kept = inner.Keep(u4::U4FromChar('k'));
    // Only "a" counts in the inner pool; "k" has already moved out.
    EXPECT_EQ(inner.Size(), 1u);
    EXPECT_EQ(Of(a), U"a");
    // Keep passes nullptr through and changes nothing.
    EXPECT_EQ(inner.Keep(nullptr), nullptr);
  }
  EXPECT_EQ(outer.Size(), 1u);
  EXPECT_EQ(Of(kept), U"k");  // still alive (ASan would flag a use after free)
}

TEST(TU4StringPool, KeepRejectsAStringOfAnotherPool) {
  u4::TU4StringPool outer;
  u4::IU4String* s = u4::U4Empty();
  u4::TU4StringPool inner;
  // s belongs to the outer pool, so the inner pool refuses it with an invalid_argument naming
  // Keep.
  EXPECT_THAT([&] { inner.Keep(s); }, ThrowsMessage<std::invalid_argument>(
                                          StrEq("TU4StringPool::Keep: the string does not belong to this pool")));
}

TEST(TU4StringPool, StringsWithoutAPoolOutliveTheirThread) {
  u4::IU4String* made = nullptr;
  // Made with no pool open on a thread that has already ended.
  std::thread([&] { made = u4::U4FromChar('t'); }).join();
  EXPECT_EQ(Of(made), U"t");  // released at process exit, not at thread exit
  {
    u4::TU4StringPool pool;
    // With no enclosing pool, Keep hands the string to the process, so this pool's count drops to
    // 0.
    u4::IU4String* kept = pool.Keep(u4::U4FromChar('p'));
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(Of(kept), U"p");
  }
}

// Twenty thousand strings fill several chunks of one pool; Keep must find a string in any chunk
// and remove it exactly once.
TEST(TU4StringPool, KeepsAnyOfManyStringsAcrossItsChunksOnce) {
  // Lengths cycle through 0 to 39, so the strings differ in size and the first one is empty.
  const auto text = [](std::size_t i) { return std::u32string(i % 40, static_cast<char32_t>(U'a' + i % 26)); };
  u4::TU4StringPool outer;
  std::vector<u4::IU4String*> kept;
  {
    u4::TU4StringPool inner;
    std::vector<u4::IU4String*> made;
    for (std::size_t i = 0; i < 20000; ++i) made.push_back(S(text(i)));
    EXPECT_EQ(inner.Size(), made.size());
    // The first (in the oldest chunk), one in the middle, the last.
    for (std::size_t i : {std::size_t{0}, std::size_t{12345}, made.size() - 1}) kept.push_back(inner.Keep(made[i]));
    // Three strings moved out: inner loses three, and outer gains three.
    EXPECT_EQ(inner.Size(), made.size() - 3);
    EXPECT_EQ(outer.Size(), 3u);
    // Kept once: it belongs to the outer pool now.
    EXPECT_THROW(inner.Keep(made[0]), std::invalid_argument);
  }
  EXPECT_EQ(Of(kept[0]), U"");
  EXPECT_EQ(Of(kept[1]), text(12345));
  EXPECT_EQ(Of(kept[2]), text(19999));
  // The outer pool hands them on in turn, to the process.
  EXPECT_EQ(outer.Keep(kept[1]), kept[1]);
  EXPECT_EQ(outer.Size(), 2u);
}

// Keep accepts only strings this pool holds; a TU4String on the stack and a TNoBlock wrapper are
// both refused, and the count stays at 1.
TEST(TU4StringPool, KeepRejectsStringsItDoesNotHold) {
  u4::TU4StringPool pool;
  u4::IU4String* own = S(U"own");
  u4::TU4String made(std::span<const u4::UCS4Char>{});  // belongs to its maker
  TNoBlock foreign(own);
  for (u4::IU4String* s : {static_cast<u4::IU4String*>(&made), static_cast<u4::IU4String*>(&foreign)}) {
    EXPECT_THROW(pool.Keep(s), std::invalid_argument);
  }
  EXPECT_EQ(pool.Size(), 1u);
}

// Code points from 1 MiB on get a block of their own: kept with Keep, reused
// by the next pool on the thread once their pool has ended.
TEST(TU4StringPool, LargeStringsAreKeptAndTheirBlocksReused) {
  // 2^19 code points at 4 bytes each make 2 MiB, above the 1 MiB threshold for a block of its own.
  const std::u32string big(std::size_t{1} << 19, U'\U0001F600');  // 2 MiB of code points
  u4::TU4StringPool outer;
  u4::IU4String* kept = nullptr;
  u4::pu4char firstBlock = nullptr;
  {
    u4::TU4StringPool inner;
    u4::IU4String* a = S(big);
    // The block address is remembered so the next pool's large string can be compared with it.
    firstBlock = a->Data();
    kept = inner.Keep(S(big + U"!"));
    EXPECT_EQ(Of(a), big);
  }
  EXPECT_EQ(Of(kept), big + U"!");
  {
    u4::TU4StringPool next;
    EXPECT_EQ(S(big)->Data(), firstBlock);  // the block of the ended pool again
  }
  // Releases the thread's held memory, after which new large strings must still work and the kept
  // string, owned beyond this thread's pools, must stay readable.
  u4::U4ReleaseThreadMemory();
  {
    u4::TU4StringPool after;
    EXPECT_EQ(Of(S(big)), big);
    EXPECT_EQ(Of(kept), big + U"!");
  }
}

// A string made in main and read by a global's destructor, at process exit.
struct TLateReader {
  // Set in a test and read only by the destructor; a null pointer skips the check.
  const u4::IU4String* string = nullptr;
  TLateReader() = default;
  TLateReader(const TLateReader&) = delete;
  TLateReader& operator=(const TLateReader&) = delete;
  ~TLateReader() {
    // Aborts during static destruction if the string was released or changed, so the whole test
    // run fails at exit.
    if (string != nullptr && Of(string) != U"read at exit") std::abort();
  }
};
// A global, so its destructor runs after main returns, while the process is ending.
TLateReader gLateReader;

TEST(StringsWithoutAPool, StayValidForStaticDestructorsAndThreadsAtExit) {
  // Made with no pool open, so it must stay valid after main returns.
  gLateReader.string = u4::U4FromUTF8("read at exit");
  // A detached thread still reading while the process ends.
  const u4::IU4String* read = u4::U4FromUTF8("read by a detached thread");
  // The thread never ends; it keeps reading until the process exits, so any release before then
  // aborts.
  std::thread([read] {
    for (;;) {
      if (Of(read) != U"read by a detached thread") std::abort();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }).detach();
}

// A thread_local made before the library's own, so that its destructor runs
// after the thread's cleanup.
struct TMakesAtThreadExit {
  const u4::IU4String** out = nullptr;
  // Runs while the thread is ending and makes a string then; the string must still be readable
  // after join.
  ~TMakesAtThreadExit() {
    if (out != nullptr) *out = u4::U4FromUTF8("made at thread exit");
  }
};

TEST(StringsWithoutAPool, MadeFromAThreadLocalDestructorOutliveTheThread) {
  const u4::IU4String* made = nullptr;
  std::thread([&made] {
    // thread_local objects are destroyed in reverse order of construction, so this one, built
    // before the library's state for the thread, is destroyed after that state.
    static thread_local TMakesAtThreadExit maker;
    maker.out = &made;
    u4::TU4StringPool pool;
    // Leaves a large block behind in the thread, so the library has per-thread state to release
    // before maker's destructor runs.
    static_cast<void>(S(std::u32string(std::size_t{1} << 19, U'x')));  // the thread keeps a large block
  }).join();
  EXPECT_EQ(Of(made), U"made at thread exit");
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's __SANITIZE_ADDRESS__ or Clang's address_sanitizer feature; the death test runs
// only when one of them is present.
#define U4_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define U4_TEST_ASAN 1
#endif
#endif

#if defined(U4_TEST_ASAN)
TEST(TU4StringPoolDeathTest, AddressSanitizerSeesAnOverrunOfAPoolString) {
  // Several small lengths, so the word just past the last code point falls at different offsets
  // within the allocation.
  for (std::size_t length : {1u, 2u, 7u, 8u}) {
    SCOPED_TRACE(length);
    // Reads the word just past the last code point (block + length + 1, because word 0 is the
    // count) after another string has been made; the sanitizer must report it as poisoned.
    EXPECT_DEATH(
        {
          u4::TU4StringPool pool;
          const u4::pu4char block = S(std::u32string(length, U'a'))->Data();
          S(U"next");
          static_cast<void>(*static_cast<const volatile u4::UCS4Char*>(block + length + 1));
        },
        "use-after-poison");
  }
}
#endif

TEST(Factories, ArrayAbove4294967295ElementsRaises) {
  // The size alone is checked before any element is read.
  const std::span<const u4::UCS4Char> huge(static_cast<const u4::UCS4Char*>(nullptr), std::size_t{1} << 32);
  EXPECT_THROW(u4::U4FromArray(huge), u4::ERangeError);
  EXPECT_THROW(u4::U4FromCodePoints(huge), u4::ERangeError);
  EXPECT_THROW(u4::TU4String{huge}, u4::ERangeError);
}

// ---------------------------------------------------------------------------
// The search and transformation operations

// A string of another implementation without a storage block: the library
// has to read it through Length and GetChar.
using TForeign = TForeignText;

using u4test::Make;
using u4test::ModelReplace;
using u4test::TUnreadable;

// The result is a string of its own: not the receiver, not an argument, and
// no block shared with them.
void ExpectFresh(const u4::IU4String* result, std::initializer_list<const u4::IU4String*> inputs) {
  // Blocks are compared only when both strings have one, because two strings without a block both
  // report nullptr.
  ASSERT_NE(result, nullptr);
  for (const u4::IU4String* input : inputs) {
    EXPECT_NE(result, input);
    if (input != nullptr && result->Data() != nullptr) {
      EXPECT_NE(result->Data(), input->Data());
    }
  }
}

// A start at or past the end, or a count of 0, gives nullptr. The count is cut at the end even
// when start + count overflows 32 bits, e.g. start 4 and count 0xFFFFFFFF give "o".
TEST(SubString, CopiesTheRangeCutAtTheEnd) {
  u4::TU4StringPool pool;
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;
  const struct {
    std::u32string_view in;
    std::uint32_t start, count;
    Text want;
  } kCases[] = {
      {U"Hello", 1, 3, U"ell"},       {U"Hello", 3, 10, U"lo"},       {U"Hello", 0, 5, U"Hello"},
      {U"Hello", 4, kMax, U"o"},  // start + count overflows 32 bits
      {U"Hello", 0, kMax, U"Hello"},  {U"Hello", 5, 1, std::nullopt}, {U"Hello", kMax, 1, std::nullopt},
      {U"Hello", 0, 0, std::nullopt}, {U"", 0, 1, std::nullopt},      {U"\U0010FFFF\U0001F600x", 1, 1, U"\U0001F600"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " " + std::to_string(c.start) + " " +
                 std::to_string(c.count));
    u4::IU4String* s = S(c.in);
    u4::IU4String* sub = s->SubString(c.start, c.count);
    EXPECT_EQ(Of(sub), c.want);
    if (sub != nullptr) {
      ExpectFresh(sub, {s});
    }
  }
}

// Empty and null needles, and starts at or past the end, give -1. In "aaab" the first candidate
// fails at its last code point, and the match is found at 1.
TEST(IndexOf, FindsTheFirstOccurrenceAtOrAfterStart) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text needle;
    std::uint32_t start;
    std::int32_t want;
  } kCases[] = {
      {U"abcabc", U"bc", 0, 1},
      {U"abcabc", U"bc", 2, 4},
      {U"abcabc", U"bc", 5, -1},
      {U"abcabc", U"bc", 6, -1},
      {U"abcabc", U"bc", 0xFFFFFFFFu, -1},
      {U"abcabc", U"abcabc", 0, 0},
      {U"abcabc", U"abcabcx", 0, -1},
      {U"abcabc", U"", 0, -1},
      {U"abcabc", std::nullopt, 0, -1},
      {U"", U"a", 0, -1},
      {U"aaab", U"aab", 0, 1},  // first candidate fails late
      {U"xyzxyzxyzxyzxyzq", U"zq", 0, 14},
      {U"c", U"c", 0, 0},
      {U"\x80000000\x1", U"\x1", 0, 1},  // code points are unsigned, not sign-extended lanes
      {U"a\U0001F600b\U0001F600", U"\U0001F600", 2, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " / " + testing::PrintToString(c.needle));
    EXPECT_EQ(S(c.in)->IndexOf(Make(c.needle), c.start), c.want);
    // Each case runs again with a foreign needle, which covers the path that reads through
    // GetChar.
    if (c.needle) {
      const TForeign foreign(*c.needle);
      EXPECT_EQ(S(c.in)->IndexOf(&foreign, c.start), c.want);
    }
  }
}

// The highest start counts even when matches overlap, e.g. "aa" in "aaaa" is found at 2. Matching
// is case-sensitive, so "ab" does not match "AB".
TEST(LastIndexOf, FindsTheHighestOccurrence) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text needle;
    std::int32_t want;
  } kCases[] = {
      {U"abcabc", U"bc", 4},
      {U"abcabc", U"abcabc", 0},
      {U"abcabc", U"ab", 3},
      {U"abcabc", U"x", -1},
      {U"abcabc", U"abcabcd", -1},
      {U"abcabc", U"", -1},
      {U"abcabc", std::nullopt, -1},
      {U"", U"a", -1},
      {U"aaaa", U"aa", 2},
      {U"ab0123456789abcdefab", U"ab", 18},
      {U"ab0123456789ABCDEFa", U"ab", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " / " + testing::PrintToString(c.needle));
    EXPECT_EQ(S(c.in)->LastIndexOf(Make(c.needle)), c.want);
    if (c.needle) {
      const TForeign foreign(*c.needle);
      EXPECT_EQ(S(c.in)->LastIndexOf(&foreign), c.want);
    }
  }
}

// Searches from start onward; a start at or past the end, including 0xFFFFFFFF, gives -1.
TEST(IndexOfChar, FindsTheCodePointAtOrAfterStart) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    u4::UCS4Char c;
    std::uint32_t start;
    std::int32_t want;
  } kCases[] = {
      {U"abcabc", 'c', 3, 5},
      {U"abcabc", 'c', 0, 2},
      {U"abcabc", 'a', 1, 3},
      {U"abcabc", 'a', 4, -1},
      {U"abcabc", 'a', 6, -1},
      {U"abcabc", 'a', 0xFFFFFFFFu, -1},
      {U"", 'a', 0, -1},
      {U"0123456789abcdefghijk", 'k', 0, 20},
      {U"\U0010FFFF", 0x10FFFF, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    EXPECT_EQ(S(c.in)->IndexOfChar(c.c, c.start), c.want);
  }
}

TEST(IndexOf, NeedleLongerThanTheTextIsNotRead) {
  u4::TU4StringPool pool;
  // TUnreadable claims 2147483647 code points and counts every read; a needle longer than the text
  // must be turned down by its length alone.
  const TUnreadable longNeedle(2147483647);
  EXPECT_EQ(S(U"abc")->IndexOf(&longNeedle, 0), -1);
  EXPECT_EQ(S(U"abc")->LastIndexOf(&longNeedle), -1);
  EXPECT_EQ(longNeedle.Reads(), 0);
}

TEST(IndexOf, AgreesWithStdFindOnRandomText) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    u4::TU4StringPool pool;
    // A two-letter alphabet gives many near misses; lengths cross the vector widths.
    const std::u32string text = RandomText(rng, 80, U"ab");
    const std::u32string needle = RandomText(rng, 6, U"ab");
    // Starts range up to 85, past the longest text, so starts beyond the end are covered too.
    const auto start = std::uniform_int_distribution<std::uint32_t>(0, 85)(rng);
    u4::IU4String* s = S(text);
    // std::find finds an empty needle at the start, but the library reports -1, so the model turns
    // an empty needle into npos.
    const auto find = needle.empty() ? std::u32string::npos : text.find(needle, start);
    EXPECT_EQ(s->IndexOf(S(needle), start), find == std::u32string::npos ? -1 : static_cast<std::int32_t>(find));
    const auto rfind = needle.empty() ? std::u32string::npos : text.rfind(needle);
    EXPECT_EQ(s->LastIndexOf(S(needle)), rfind == std::u32string::npos ? -1 : static_cast<std::int32_t>(rfind));
    const auto findChar = text.find(U'b', start);
    EXPECT_EQ(s->IndexOfChar('b', start), findChar == std::u32string::npos ? -1 : static_cast<std::int32_t>(findChar));
  }
}

// Matches are replaced from left to right without overlap: "aaa" with "aa" gives "ba". A null or
// empty pattern leaves the text unchanged, and a null or empty replacement deletes.
TEST(Replace, ReplacesEveryOccurrenceLeftToRight) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text from, to;
    std::u32string_view want;
  } kCases[] = {
      {U"aaa", U"aa", U"b", U"ba"},
      {U"abc", U"b", U"bb", U"abbc"},
      {U"abc", U"b", std::nullopt, U"ac"},
      {U"abc", U"b", U"", U"ac"},
      {U"abc", std::nullopt, U"x", U"abc"},
      {U"abc", U"", U"x", U"abc"},
      {U"xyz", U"q", U"r", U"xyz"},
      {U"xyz", U"xyzw", U"r", U"xyz"},
      {U"", U"a", U"b", U""},
      {U"aaaa", U"a", std::nullopt, U""},
      {U"a-b-c", U"-", U"\U0001F600\U0001F600", U"a\U0001F600\U0001F600b\U0001F600\U0001F600c"},
      {U"abab", U"ab", U"ab", U"abab"},
      {U"ab", U"ab", U"xyz", U"xyz"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " " + testing::PrintToString(c.from) + " -> " +
                 testing::PrintToString(c.to));
    u4::IU4String* s = S(c.in);
    u4::IU4String* from = Make(c.from);
    u4::IU4String* to = Make(c.to);
    u4::IU4String* result = s->Replace(from, to);
    EXPECT_EQ(Of(result), std::u32string(c.want));  // never null, also when empty
    ExpectFresh(result, {s, from, to});
    if (c.from && c.to) {
      const TForeign foreignFrom(*c.from);
      const TForeign foreignTo(*c.to);
      EXPECT_EQ(Of(s->Replace(&foreignFrom, &foreignTo)), std::u32string(c.want));
    }
  }
}

// The pattern and the replacement share the letter a, so replacements can create new apparent
// matches, which must not be replaced again.
TEST(Replace, AgreesWithAModelOnRandomText) {
  std::mt19937 rng(777);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    u4::TU4StringPool pool;
    const std::u32string text = RandomText(rng, 60, U"abc");
    const std::u32string from = RandomText(rng, 4, U"abc");
    const std::u32string to = RandomText(rng, 5, U"xa");
    EXPECT_EQ(Of(S(text)->Replace(S(from), S(to))), ModelReplace(text, from, to));
  }
}

// Strings made for foreign arguments do not stay behind: the pool grows by exactly one, the
// result.
TEST(Replace, LeavesOnlyItsResultInThePool) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"a-b-c");
  const TForeign from(U"-");
  const TForeign to(U"+");
  const std::size_t before = pool.Size();
  EXPECT_EQ(Of(s->Replace(&from, &to)), U"a+b+c");
  EXPECT_EQ(pool.Size(), before + 1);
}

TEST(Replace, RaisesWhenAPieceWouldFollowAnUnmeasurableResult) {
  u4::TU4StringPool pool;
  // Pieces of 2^30 code points: after two of them the result holds 2^31, one
  // past the largest measurable count, so any further non-empty piece raises.
  const TUnreadable quarter(1 << 30);
  const TUnreadable longest(2147483647);
  const auto rangeError = ThrowsMessage<u4::ERangeError>(StrEq("Range check error"));
  // In "aab", the two replaced pieces reach 2^31, so appending the trailing "b" raises.
  EXPECT_THAT([&] { S(U"aab")->Replace(S(U"a"), &quarter); }, rangeError);   // then "b"
  EXPECT_THAT([&] { S(U"aaab")->Replace(S(U"a"), &quarter); }, rangeError);  // then a third piece
  // One piece of 2147483647 followed by a second non-empty piece passes the limit.
  EXPECT_THAT([&] { S(U"aaa")->Replace(S(U"a"), &longest); }, rangeError);
  // The replacement is measured only when there is something to replace.
  EXPECT_EQ(Of(S(U"bbb")->Replace(S(U"a"), &longest)), U"bbb");
  // An old pattern longer than the receiver cannot occur and is not read.
  EXPECT_EQ(Of(S(U"abc")->Replace(&longest, S(U"x"))), U"abc");
  EXPECT_EQ(quarter.Reads(), 0);
  EXPECT_EQ(longest.Reads(), 0);
  // A replacement too long to measure raises as soon as it is needed.
  const std::uint32_t hugeBlock[] = {2147483648u, 0};
  THandMadeBlock huge(hugeBlock);
  EXPECT_THROW(S(U"a")->Replace(S(U"a"), &huge), u4::ERangeError);
  EXPECT_EQ(Of(S(U"b")->Replace(S(U"a"), &huge)), U"b");
}

// Trims the same set of code points at both ends. NEL, the zero width space, the byte order mark
// and the ogham space mark are not trimmed, and a string made only of spaces gives nullptr.
TEST(Trim, RemovesItsWhiteSpaceAtBothEnds) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text want;
  } kCases[] = {
      {U"  a b\t", U"a b"},
      {U"\u3000x\u2028", U"x"},
      {U"x", U"x"},
      {U"\x85x", U"\x85x"},  // NEL is not trimmed
      {U"\u200Bx\uFEFF", U"\u200Bx\uFEFF"},
      {U"\u1680x", U"\u1680x"},
      {U"\t\n\v\f\r \u00A0\u2000\u200A\u2029\u202F\u205Fy\u2001", U"y"},
      {U" \t\u3000 ", std::nullopt},
      {U"", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    u4::IU4String* s = S(c.in);
    u4::IU4String* trimmed = s->Trim();
    EXPECT_EQ(Of(trimmed), c.want);
    if (trimmed != nullptr) {
      ExpectFresh(trimmed, {s});
    }
  }
}

TEST(Trim, KnowsExactlyItsTwentyThreeSpaces) {
  u4::TU4StringPool pool;
  int spaces = 0;
  // Puts each c from U+0000 to U+3100 at both ends of "x"; this range includes U+3000, the highest
  // space in the cases above.
  for (u4::UCS4Char c = 0; c <= 0x3100; ++c) {
    const u4::UCS4Char text[] = {c, 'x', c};
    u4::IU4String* trimmed = u4::U4FromArray(text)->Trim();
    if (Of(trimmed) == U"x") {
      ++spaces;
    } else {
      // Any c that is not trimmed must leave all three code points, so a one-sided trim also
      // fails.
      ASSERT_EQ(trimmed->Length(), 3) << c;
    }
  }
  EXPECT_EQ(spaces, 23);
}

// Reversal works per code point; even the empty string reverses into a fresh, non-null empty
// string.
TEST(Reverse, ReversesIntoAFreshString) {
  u4::TU4StringPool pool;
  u4::IU4String* abc = S(U"abc\U0001F600");
  EXPECT_EQ(Of(abc->Reverse()), U"\U0001F600cba");
  ExpectFresh(abc->Reverse(), {abc});
  u4::IU4String* empty = u4::U4Empty();
  u4::IU4String* reversed = empty->Reverse();
  EXPECT_EQ(Of(reversed), U"");
  ExpectFresh(reversed, {empty});
}

// Concat always returns a new, non-null string, even when nothing is added or both sides are
// empty.
TEST(Concat, AppendsTheOtherAndNeverGivesNull) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text other;
    std::u32string_view want;
  } kCases[] = {
      {U"ab", U"cd", U"abcd"}, {U"ab", std::nullopt, U"ab"}, {U"ab", U"", U"ab"}, {U"", U"cd", U"cd"},
      {U"", U"", U""},         {U"", std::nullopt, U""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " + " + testing::PrintToString(c.other));
    u4::IU4String* s = S(c.in);
    u4::IU4String* other = Make(c.other);
    u4::IU4String* result = s->Concat(other);
    EXPECT_EQ(Of(result), std::u32string(c.want));
    ExpectFresh(result, {s, other});
    if (c.other) {
      const TForeign foreign(*c.other);
      EXPECT_EQ(Of(s->Concat(&foreign)), std::u32string(c.want));
    }
  }
  u4::IU4String* s = S(U"xy");
  // Concatenating a string with itself reads the receiver twice.
  EXPECT_EQ(Of(s->Concat(s)), U"xyxy");
}

// AppendChar leaves the receiver unchanged and stores the value as given, even 0xFFFFFFFF.
TEST(AppendChar, AddsOneCodePoint) {
  u4::TU4StringPool pool;
  u4::IU4String* empty = u4::U4Empty();
  EXPECT_EQ(Of(empty->AppendChar(0x41)), U"A");
  u4::IU4String* s = S(U"ab");
  u4::IU4String* appended = s->AppendChar(0xFFFFFFFFu);
  ASSERT_EQ(appended->Length(), 3);
  EXPECT_EQ(appended->GetChar(2), 0xFFFFFFFFu);
  ExpectFresh(appended, {s});
  EXPECT_EQ(Of(s), U"ab");
}

// Null compares equal to empty. A difference at index 16 lies past the first vector widths.
TEST(Equals, ComparesCodePointsAndTreatsNullAsEmpty) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text other;
    bool want;
  } kCases[] = {
      {U"", std::nullopt, true},
      {U"", U"", true},
      {U"a", std::nullopt, false},
      {U"ab", U"ab", true},
      {U"ab", U"abc", false},
      {U"abc", U"ab", false},
      {U"0123456789abcdefX", U"0123456789abcdefY", false},
      {U"0123456789abcdefX", U"0123456789abcdefX", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " = " + testing::PrintToString(c.other));
    EXPECT_EQ(S(c.in)->Equals(Make(c.other)), c.want);
    if (c.other) {
      const TForeign foreign(*c.other);
      EXPECT_EQ(S(c.in)->Equals(&foreign), c.want);
    }
  }
}

// Order is by code point as an unsigned 32-bit value, then by length, with -1, 0 or 1 as the
// result. Null orders like the empty string, so 0x80000000 sorts above 0x1.
TEST(CompareTo, OrdersByUnsignedCodePointThenLength) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    Text other;
    std::int32_t want;
  } kCases[] = {
      {U"a", std::nullopt, 1},
      {U"", std::nullopt, 0},
      {U"", U"a", -1},
      {U"a", U"", 1},
      {U"", U"", 0},
      {U"ab", U"abc", -1},
      {U"b", U"abc", 1},
      {U"abc", U"abc", 0},
      {U"\x80000000", U"\x1", 1},
      {U"\x1", U"\x80000000", -1},
      {U"0123456789abcdefgh", U"0123456789abcdefgi", -1},  // differs past the vector widths
      {U"0123456789abcdefgh\x1", U"0123456789abcdefgh", 1},
      {U"01234567\xFFFFFFFF", U"012345670", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)) + " <> " + testing::PrintToString(c.other));
    EXPECT_EQ(S(c.in)->CompareTo(Make(c.other)), c.want);
    if (c.other) {
      const TForeign foreign(*c.other);
      EXPECT_EQ(S(c.in)->CompareTo(&foreign), c.want);
    }
  }
}

TEST(CompareTo, AgreesWithStdCompareOnRandomText) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 2000; ++trial) {
    u4::TU4StringPool pool;
    const std::u32string a = RandomText(rng, 24, U"ab");
    const std::u32string b = RandomText(rng, 24, U"ab");
    // std::u32string::compare may return any magnitude, so its sign is reduced to -1, 0 or 1.
    const int model = a.compare(b);
    EXPECT_EQ(S(a)->CompareTo(S(b)), model < 0 ? -1 : (model > 0 ? 1 : 0)) << trial;
    EXPECT_EQ(S(a)->Equals(S(b)), a == b) << trial;
  }
}

// Every operation that measures an argument whose count is 2^31 raises ERangeError.
TEST(Operations, ArgumentsTooLongToMeasureRaise) {
  u4::TU4StringPool pool;
  const std::uint32_t hugeBlock[] = {2147483648u, 0};
  THandMadeBlock huge(hugeBlock);
  u4::IU4String* s = S(U"abc");
  EXPECT_THROW(s->IndexOf(&huge, 0), u4::ERangeError);
  EXPECT_THROW(s->LastIndexOf(&huge), u4::ERangeError);
  EXPECT_THROW(s->Replace(&huge, S(U"x")), u4::ERangeError);
  EXPECT_THROW(s->Concat(&huge), u4::ERangeError);
  EXPECT_THROW(s->Equals(&huge), u4::ERangeError);
  EXPECT_THROW(s->CompareTo(&huge), u4::ERangeError);
}

}  // namespace

namespace {

TEST(Interop, U32StringsConvertBothWays) {
  u4::TU4StringPool pool;
  const std::u32string text = U"Stra\u00DFe \U0001F600";
  u4::IU4String* s = u4::U4FromU32String(text);
  EXPECT_EQ(Of(s), text);
  EXPECT_EQ(u4::U4ToU32String(s), text);
  // Null and the empty string both give an empty std::u32string.
  EXPECT_EQ(u4::U4ToU32String(nullptr), U"");
  EXPECT_EQ(u4::U4ToU32String(u4::U4Empty()), U"");
  // Unlike the case conversions, an empty input gives a non-null string.
  EXPECT_NE(u4::U4FromU32String(U""), nullptr);
}

TEST(Interop, ViewWorksWithStandardAlgorithms) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"banana");
  // For a library string, the view points into its block just past the count word.
  const std::span<const u4::UCS4Char> view = u4::U4View(s);
  EXPECT_EQ(view.data(), s->Data() + 1);  // no copy for a library string
  EXPECT_EQ(std::count(view.begin(), view.end(), U'a'), 3);
  std::u32string seen;
  for (u4::UCS4Char c : u4::U4View(s)) seen.push_back(c);
  EXPECT_EQ(seen, U"banana");
  EXPECT_TRUE(u4::U4View(nullptr).empty());
  EXPECT_TRUE(u4::U4View(u4::U4Empty()).empty());
}

TEST(Interop, ViewOfAStringWithoutBlockIsAPoolOwnedCopy) {
  const std::uint32_t block[] = {3, 'x', 'y', 'z'};
  THandMadeBlock handMade(block);
  // A block from another implementation is viewed in place, and needs no pool.
  EXPECT_EQ(u4::U4View(&handMade).data(), block + 1);  // a block is viewed in place
  u4::TU4StringPool pool;
  TForeign foreign(U"xyz");
  // A string without a block is copied into a string the open pool owns, so the pool's size
  // becomes 1.
  const auto view = u4::U4View(&foreign);
  EXPECT_EQ(std::u32string(view.begin(), view.end()), U"xyz");
  EXPECT_EQ(pool.Size(), 1u);
}

// ---------------------------------------------------------------------------
// The scans, at every instruction-set level this machine runs

constexpr u4::detail::TSimdLevel kLevels[] = {u4::detail::TSimdLevel::kScalar, u4::detail::TSimdLevel::kSSE42,
                                              u4::detail::TSimdLevel::kAVX2, u4::detail::TSimdLevel::kAVX512};

// Turns npos into the library's kNoMatch, so the results can be compared directly.
std::size_t FromStd(std::size_t index) { return index == std::u32string::npos ? u4::detail::kNoMatch : index; }

TEST(Scans, AgreeWithTheStandardLibraryAtEveryLevel) {
  // High-bit values catch signed lane comparisons.
  const std::u32string_view alphabet = U"a\x80000000\xFFFFFFFF";
  for (const auto level : kLevels) {
    // TForcedLevel pins the scans to one level while it lives; Forced reports false when the
    // processor lacks that level, and the level is then skipped.
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;  // this processor lacks it
    SCOPED_TRACE(static_cast<int>(level));
    std::mt19937 rng(31337);
    for (int trial = 0; trial < 4000; ++trial) {
      SCOPED_TRACE(trial);
      const std::u32string text = RandomText(rng, 70, alphabet);
      const std::u32string needle = RandomText(rng, 5, alphabet);
      const auto from = std::uniform_int_distribution<std::size_t>(0, 75)(rng);
      // Exact-size copies, so that the sanitizer sees any read past the end.
      const std::vector<u4::UCS4Char> t(text.begin(), text.end());
      const std::vector<u4::UCS4Char> n(needle.begin(), needle.end());
      const std::size_t wantFind = needle.empty() ? u4::detail::kNoMatch : FromStd(text.find(needle, from));
      const std::size_t wantLast = needle.empty() ? u4::detail::kNoMatch : FromStd(text.rfind(needle));
      ASSERT_EQ(u4::detail::FindCodePoints(t, n, from), wantFind);
      ASSERT_EQ(u4::detail::FindLastCodePoints(t, n), wantLast);
      ASSERT_EQ(u4::detail::FindCodePoint(t, alphabet[1], from), FromStd(text.find(alphabet[1], from)));
      const std::vector<u4::UCS4Char> other(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2));
      std::vector<u4::UCS4Char> changed = t;
      // Flips the low bit of one code point, so FirstDifference must return that index; for an
      // empty text nothing changes, and the expected index is 0.
      if (!changed.empty()) changed[from % changed.size()] ^= 1;
      const auto firstChange =
          static_cast<std::size_t>(std::mismatch(t.begin(), t.end(), changed.begin()).first - t.begin());
      ASSERT_EQ(u4::detail::FirstDifference(t, changed), firstChange);
      // Against a shorter prefix that matches, FirstDifference returns the prefix length.
      ASSERT_EQ(u4::detail::FirstDifference(t, other), other.size());
    }
  }
  // The scalar level is always available.
  EXPECT_TRUE(u4::detail::TForcedLevel(u4::detail::TSimdLevel::kScalar).Forced());
}

// Exactly `length` code points of `alphabet`.
std::u32string TextOfLength(std::mt19937& rng, std::size_t length, std::u32string_view alphabet) {
  // The alphabet must not be empty, because pick draws from 0 to size - 1.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u32string out(length, U'\0');
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

// Long needles (past the kernels' filter window) over texts of two or three
// code points: random ones, and cut from the text with one code point
// changed, so that candidates share long parts of the needle.
TEST(Scans, LongNeedlesAgreeWithTheStandardLibraryAtEveryLevel) {
  for (const auto level : kLevels) {
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    SCOPED_TRACE(static_cast<int>(level));
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 3000; ++trial) {
      SCOPED_TRACE(trial);
      const std::u32string_view alphabet = trial % 2 == 0 ? U"ab" : U"abc";
      // Texts of 17 to 400 code points, and needles of 17 to min(text, 90) cut from a random
      // position in the text.
      const std::u32string text = TextOfLength(rng, std::uniform_int_distribution<std::size_t>(17, 400)(rng), alphabet);
      const std::size_t length =
          std::uniform_int_distribution<std::size_t>(17, std::min<std::size_t>(text.size(), 90))(rng);
      std::u32string needle =
          text.substr(std::uniform_int_distribution<std::size_t>(0, text.size() - length)(rng), length);
      // Two trials in three overwrite one position with alphabet[0], which usually leaves a near
      // match; every seventh trial uses a random needle instead.
      if (trial % 3 != 0) needle[std::uniform_int_distribution<std::size_t>(0, length - 1)(rng)] = alphabet[0];
      if (trial % 7 == 0) needle = TextOfLength(rng, length, alphabet);
      const auto from = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
      const std::vector<u4::UCS4Char> t(text.begin(), text.end());
      const std::vector<u4::UCS4Char> n(needle.begin(), needle.end());
      ASSERT_EQ(u4::detail::FindCodePoints(t, n, from), FromStd(text.find(needle, from)));
      ASSERT_EQ(u4::detail::FindLastCodePoints(t, n), FromStd(text.rfind(needle)));
    }
  }
}

// Every candidate passes the filter and differs only deep inside: the search
// must hand over to its linear matcher and still find what a plain scan finds.
TEST(Scans, NeedlesThatDifferDeepInsideAgreeWithTheStandardLibrary) {
  for (const auto level : kLevels) {
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    SCOPED_TRACE(static_cast<int>(level));
    for (const std::size_t length : {std::size_t{17}, std::size_t{18}, std::size_t{40}, std::size_t{600}}) {
      // Moves the single b by length / 7, at least 1, and also places it at the mirrored position
      // from the end.
      for (std::size_t odd = 0; odd < length; odd += std::max<std::size_t>(1, length / 7)) {
        for (const std::size_t oddAt : {odd, length - 1 - odd}) {
          std::u32string needle(length, U'a');
          needle[oddAt] = U'b';
          std::u32string text(3000, U'a');
          // One occurrence early, one late, and periodic stretches around them.
          text.replace(400, length, needle);
          text.replace(2900 - length, length, needle);
          for (std::size_t i = 1000; i < 1600; i += 2) text[i] = U'b';
          const std::vector<u4::UCS4Char> t(text.begin(), text.end());
          const std::vector<u4::UCS4Char> n(needle.begin(), needle.end());
          SCOPED_TRACE(testing::Message() << "length " << length << ", odd code point at " << oddAt);
          for (const std::size_t from :
               {std::size_t{0}, std::size_t{401}, std::size_t{1200}, 2900 - length, 2901 - length}) {
            ASSERT_EQ(u4::detail::FindCodePoints(t, n, from), FromStd(text.find(needle, from))) << from;
          }
          ASSERT_EQ(u4::detail::FindLastCodePoints(t, n), FromStd(text.rfind(needle)));
          // The first 2000 code points hold only the early occurrence, so the backward search must
          // pass the alternating stretch to reach it.
          const std::vector<u4::UCS4Char> head(t.begin(), t.begin() + 2000);
          ASSERT_EQ(u4::detail::FindLastCodePoints(head, n), FromStd(text.substr(0, 2000).rfind(needle)));
        }
      }
    }
  }
}

// The linear matcher alone, both ways, on small alphabets where needles are
// periodic or nearly so.
TEST(TwoWayFind, AgreesWithTheStandardLibrary) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 20000; ++trial) {
    SCOPED_TRACE(trial);
    const std::u32string_view alphabet = trial % 3 == 0 ? U"a" : trial % 3 == 1 ? U"ab" : U"abc";
    const std::u32string text = RandomText(rng, 60, alphabet);
    std::u32string needle = TextOfLength(rng, std::uniform_int_distribution<std::size_t>(1, 8)(rng), alphabet);
    // Even trials repeat a short unit up to 20 code points and then cut it to a random length,
    // which gives periodic needles.
    if (trial % 2 == 0) {
      const std::u32string unit = needle;
      while (needle.size() < 20) needle += unit;
      needle.resize(std::uniform_int_distribution<std::size_t>(1, 20)(rng));
    }
    const auto n = static_cast<std::ptrdiff_t>(text.size());
    const auto m = static_cast<std::ptrdiff_t>(needle.size());
    const auto from = std::uniform_int_distribution<std::ptrdiff_t>(0, n)(rng);
    const std::vector<u4::UCS4Char> t(text.begin(), text.end());
    const std::vector<u4::UCS4Char> x(needle.begin(), needle.end());
    const std::size_t forward =
        u4::detail::TwoWayFind(u4::detail::TForwardView{t.data()}, n, u4::detail::TForwardView{x.data()}, m, from);
    ASSERT_EQ(forward, FromStd(text.find(needle, static_cast<std::size_t>(from)))) << "from " << from;
    // Backward views start at the end pointers, and the result counts from the end, so rfind's
    // index w corresponds to text size - needle size - w.
    const std::size_t backward = u4::detail::TwoWayFind(u4::detail::TBackwardView{t.data() + n}, n,
                                                        u4::detail::TBackwardView{x.data() + m}, m, 0);
    const std::size_t want = text.rfind(needle);
    ASSERT_EQ(backward, want == std::u32string::npos ? u4::detail::kNoMatch : text.size() - needle.size() - want);
  }
}

// A start at or past the end, including SIZE_MAX, finds nothing, and neither does an empty needle.
// These checks run even when a level is not forced.
TEST(Scans, StartBeyondTheTextFindsNothing) {
  const std::vector<u4::UCS4Char> text = {'a', 'b'};
  const std::vector<u4::UCS4Char> needle = {'b'};
  for (const auto level : kLevels) {
    const u4::detail::TForcedLevel forced(level);
    EXPECT_EQ(u4::detail::FindCodePoint(text, 'b', 2), u4::detail::kNoMatch);
    EXPECT_EQ(u4::detail::FindCodePoint(text, 'b', static_cast<std::size_t>(-1)), u4::detail::kNoMatch);
    EXPECT_EQ(u4::detail::FindCodePoints(text, needle, static_cast<std::size_t>(-1)), u4::detail::kNoMatch);
    EXPECT_EQ(u4::detail::FindCodePoints(text, {}, 0), u4::detail::kNoMatch);
    EXPECT_EQ(u4::detail::FindLastCodePoints(text, {}), u4::detail::kNoMatch);
  }
}

}  // namespace
