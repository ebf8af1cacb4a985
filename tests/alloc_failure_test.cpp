// Allocation failure: every operation that allocates is run once for each of
// its allocations with exactly that one failing. Each run must raise
// std::bad_alloc, leave the receiver and the arguments as they were (for a
// builder: Count, Capacity and text), and leak nothing: once the run's pool is
// gone, the number of live allocations is back where it was.
//
// The hook replaces the global operator new and delete family (all of it goes
// through malloc and free, and is counted), and realloc, which the builder
// grows its buffer with. It fails and counts only while armed.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "u4test.h"

namespace {

struct THook {
  bool armed = false;
  std::int64_t failAt = -1;   // index, among the armed allocations, of the one to fail
  std::int64_t seen = 0;      // allocations made while armed (the failed one included)
  std::int64_t reallocs = 0;  // of them, calls of realloc
  bool failed = false;        // the armed failure happened
  std::int64_t live = 0;      // operator new allocations not yet released
};

constinit THook gHook;

bool ShouldFail() {
  if (!gHook.armed) return false;
  if (gHook.seen++ != gHook.failAt) return false;
  gHook.failed = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++gHook.live;
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (ShouldFail()) throw std::bad_alloc();
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  void* p = std::aligned_alloc(align, std::max(align, (size + align - 1) / align * align));
  if (p == nullptr) throw std::bad_alloc();
  ++gHook.live;
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  --gHook.live;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

// Calls of realloc from this program (the builder's growth) come here first;
// the next definition (the C library's, or a sanitizer's or valgrind's in
// its place) does the work.
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  using TRealloc = void* (*)(void*, std::size_t);
  static const auto next = reinterpret_cast<TRealloc>(dlsym(RTLD_NEXT, "realloc"));
  if (gHook.armed) ++gHook.reallocs;
  if (ShouldFail()) return nullptr;
  return next(p, size);
}

namespace {

using u4::UCS4Char;

// Arms the hook to fail the allocation numbered `failAt` (from 0); disarms
// when it goes, also when an unexpected exception passes.
class TArmed {
 public:
  explicit TArmed(std::int64_t failAt) {
    gHook.failAt = failAt;
    gHook.seen = 0;
    gHook.reallocs = 0;
    gHook.failed = false;
    gHook.armed = true;
  }
  ~TArmed() { gHook.armed = false; }
  TArmed(const TArmed&) = delete;
  TArmed& operator=(const TArmed&) = delete;
};

struct TRun {
  std::int64_t allocations = 0;  // made by the run that succeeded
  std::int64_t reallocs = 0;
};

// Runs `operation` with its first, second, ... allocation failing until it
// succeeds. Every failing run must raise std::bad_alloc, release all it
// allocated once its pool is gone, and satisfy `unchanged` (which checks
// receiver and arguments with EXPECTs). Returns what the successful run
// allocated.
TRun FailEachAllocation(const std::function<void()>& operation, const std::function<void()>& unchanged) {
  constexpr std::int64_t kMaxAllocations = 10000;
  for (std::int64_t k = 0; k < kMaxAllocations; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    const std::int64_t liveBefore = gHook.live;
    bool raised = false;
    bool failed = false;
    TRun run;
    {
      u4::TU4StringPool pool;
      TArmed armed(k);
      try {
        operation();
      } catch (const std::bad_alloc&) {
        raised = true;
      }
      run = {gHook.seen, gHook.reallocs};
      failed = gHook.failed;
    }
    // Measured before any EXPECT, whose failure report allocates.
    const std::int64_t leaked = gHook.live - liveBefore;
    EXPECT_EQ(leaked, 0) << "allocations leaked";
    EXPECT_EQ(raised, failed) << "a failed allocation must raise std::bad_alloc, and only then";
    if (raised) unchanged();
    if (!raised) return run;
  }
  ADD_FAILURE() << "still failing after " << kMaxAllocations << " allocations";
  return {};
}

// The texts of the given strings, to compare before and after.
std::vector<Text> Snapshot(std::initializer_list<const u4::IU4String*> strings) {
  std::vector<Text> out;
  for (const u4::IU4String* s : strings) out.push_back(Of(s));
  return out;
}

// One operation under test: its name, what it does, and what it must not change.
struct TCase {
  const char* name;
  std::function<void()> operation;
};

// Runs every case against `unchanged` and checks each allocated something.
void RunCases(const std::vector<TCase>& cases, const std::function<void()>& unchanged) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = FailEachAllocation(c.operation, unchanged);
    EXPECT_GT(run.allocations, 0) << "the case allocates nothing, so it tests nothing";
  }
}

// The hook's own tests call the allocation functions through pointers the
// compiler cannot see through: an allocation whose result goes nowhere may
// otherwise be left out altogether.
void* (*volatile gNew)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
void* (*volatile gNewArray)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new[]);
void (*volatile gDelete)(void*) noexcept = static_cast<void (*)(void*) noexcept>(&::operator delete);
void (*volatile gDeleteArray)(void*) noexcept = static_cast<void (*)(void*) noexcept>(&::operator delete[]);

TEST(AllocationHook, FailsTheArmedAllocationAndCountsLiveOnes) {
  const std::int64_t before = gHook.live;
  void* kept = gNew(sizeof(int));
  EXPECT_EQ(gHook.live, before + 1);
  {
    TArmed armed(1);
    void* first = gNewArray(16);
    EXPECT_THROW(static_cast<void>(gNew(16)), std::bad_alloc);
    EXPECT_TRUE(gHook.failed);
    gDeleteArray(first);
  }
  // From a real block: a compiler may turn realloc of null into malloc.
  void* block = std::malloc(8);
  {
    TArmed armed(0);
    void* grown = std::realloc(block, 64);
    EXPECT_EQ(grown, nullptr);  // and `block` stays as it was
    EXPECT_EQ(gHook.reallocs, 1);
  }
  void* grown = std::realloc(block, 64);
  EXPECT_NE(grown, nullptr);
  std::free(grown);
  gDelete(kept);
  EXPECT_EQ(gHook.live, before);
}

void* gLeaked = nullptr;

TEST(AllocationHook, ReportsALeakAndASwallowedFailure) {
  // The second allocation failing leaves the first behind.
  EXPECT_NONFATAL_FAILURE(FailEachAllocation(
                              [] {
                                void* first = gNew(8);
                                try {
                                  gDelete(gNew(8));
                                } catch (const std::bad_alloc&) {
                                  gLeaked = first;
                                  throw;
                                }
                                gDelete(first);
                              },
                              [] {}),
                          "allocations leaked");
  gDelete(gLeaked);
  EXPECT_NONFATAL_FAILURE(FailEachAllocation(
                              [] {
                                try {
                                  gDelete(gNew(8));
                                } catch (const std::bad_alloc&) {
                                }
                              },
                              [] {}),
                          "must raise std::bad_alloc");
}

TEST(AllocationFailure, FactoriesRaiseAndLeakNothing) {
  u4::TU4StringPool pool;
  const std::vector<UCS4Char> points(300, 'x');
  const std::vector<UCS4Char> copy = points;
  const std::span<const UCS4Char> span(points);
  RunCases(
      {
          {"U4Empty", [] { u4::U4Empty(); }},
          {"U4FromArray", [&] { u4::U4FromArray(span); }},
          {"U4FromCodePoints", [&] { u4::U4FromCodePoints(span); }},
          {"U4FromChar", [] { u4::U4FromChar(0x10FFFF); }},
          {"U4FromBuffer", [&] { u4::U4FromBuffer(points.data(), 300); }},
          {"TU4String", [&] { u4::TU4String own(span); }},
      },
      [&] { EXPECT_EQ(points, copy); });
}

// A pool takes more memory as it fills: when that fails, the strings it
// already holds stay as they were and it counts only them.
TEST(AllocationFailure, PoolGrowthRaisesAndKeepsWhatItMade) {
  const std::vector<UCS4Char> points(30, 'g');
  const Text want = std::u32string(30, U'g');
  RunCases(
      {
          {"3000 strings in one pool",
           [&] {
             std::vector<u4::IU4String*> made;
             made.reserve(3000);
             try {
               for (int i = 0; i < 3000; ++i) made.push_back(u4::U4FromArray(points));
             } catch (const std::bad_alloc&) {
               for (const u4::IU4String* s : made) EXPECT_EQ(Of(s), want);
               throw;
             }
           }},
      },
      [] {});
}

TEST(AllocationFailure, StringOperationsLeaveReceiverAndArguments) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U" a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z \u3000");
  u4::IU4String* dash = S(U"-");
  u4::IU4String* plus = S(U"+=");
  TNoBlock foreignDash(S(U"-"));
  TNoBlock foreignPlus(S(U"+="));
  TNoBlock foreignText(S(U"\U0001F600 tail"));
  TNoBlock sameText(S(Of(s).value()));
  const auto before = Snapshot({s, dash, plus, &foreignDash, &foreignPlus, &foreignText});
  RunCases(
      {
          {"Clone", [&] { s->Clone(); }},
          {"SubString", [&] { s->SubString(3, 20); }},
          {"Replace", [&] { s->Replace(dash, plus); }},
          {"Replace, no block", [&] { s->Replace(&foreignDash, &foreignPlus); }},
          {"Replace, no match", [&] { s->Replace(plus, dash); }},
          {"Trim", [&] { s->Trim(); }},
          {"Reverse", [&] { s->Reverse(); }},
          {"Concat", [&] { s->Concat(plus); }},
          {"Concat, no block", [&] { s->Concat(&foreignText); }},
          {"AppendChar", [&] { s->AppendChar(0x1F600); }},
          {"IndexOf, no block", [&] { s->IndexOf(&foreignDash, 0); }},
          {"Equals, no block", [&] { s->Equals(&sameText); }},
          {"TU4String copy, no block", [&] { u4::TU4String copy(&foreignText); }},
      },
      [&] {
        EXPECT_EQ(Snapshot({s, dash, plus, &foreignDash, &foreignPlus, &foreignText}), before);
      });
}

TEST(AllocationFailure, UTF8ConversionsRaiseAndLeakNothing) {
  u4::TU4StringPool pool;
  std::string longText;
  for (int i = 0; i < 100; ++i) longText += "h\xC3\xA9llo \xD0\xBC\xD0\xB8\xD1\x80 ";
  const std::string invalid = longText + "\xFF\xC0\x80" + longText;
  const std::string before = longText;
  u4::IU4String* shortString = S(U"h\u00E9llo, \u043C\u0438\u0440 and all");  // past std::string's own room
  u4::IU4String* longString = u4::U4FromUTF8(longText);
  TNoBlock foreign(longString);
  const auto strings = Snapshot({shortString, longString, &foreign});
  RunCases(
      {
          {"U4FromUTF8, short", [] { u4::U4FromUTF8("h\xC3\xA9llo"); }},
          {"U4FromUTF8, long", [&] { u4::U4FromUTF8(longText); }},
          {"U4FromUTF8, long with invalid bytes", [&] { u4::U4FromUTF8(invalid); }},
          {"U4FromUTF8Buffer", [&] { u4::U4FromUTF8Buffer(longText.data(), 300); }},
          {"U4ToUTF8, short", [&] { u4::U4ToUTF8(shortString); }},
          {"U4ToUTF8, long", [&] { u4::U4ToUTF8(longString); }},
          {"U4ToUTF8, no block", [&] { u4::U4ToUTF8(&foreign); }},
      },
      [&] {
        EXPECT_EQ(longText, before);
        EXPECT_EQ(Snapshot({shortString, longString, &foreign}), strings);
      });
}

TEST(AllocationFailure, BuilderKeepsCountCapacityAndTextWhenGrowthFails) {
  u4::TU4StringPool pool;
  u4::IU4String* piece = S(U"\u043C\u0438\u0440!");
  TNoBlock foreignPiece(S(U"\U0001F600\U0001F600"));
  const std::string longText(100, 'y');
  const std::string invalidText = "\xE2\x82 bad \xC0\x80 text";
  struct TBuilderCase {
    const char* name;
    std::function<void(u4::TU4StringBuilder&)> operation;
    bool grows;  // from a full buffer of 16 it must grow: a realloc is among the allocations
  };
  const TBuilderCase cases[] = {
      {"Append code point", [](u4::TU4StringBuilder& b) { b.Append(UCS4Char{0x41}); }, true},
      {"Append string", [&](u4::TU4StringBuilder& b) { b.Append(piece); }, true},
      {"Append string, no block", [&](u4::TU4StringBuilder& b) { b.Append(&foreignPiece); }, true},
      {"Append text", [](u4::TU4StringBuilder& b) { b.Append("x"); }, true},
      {"Append long text", [&](u4::TU4StringBuilder& b) { b.Append(longText); }, true},
      {"Append invalid text", [&](u4::TU4StringBuilder& b) { b.Append(invalidText); }, true},
      {"AppendLine text", [](u4::TU4StringBuilder& b) { b.AppendLine("line"); }, true},
      {"AppendInt", [](u4::TU4StringBuilder& b) { b.AppendInt(INT64_MIN); }, true},
      {"AppendHex", [](u4::TU4StringBuilder& b) { b.AppendHex(-1, 20); }, true},
      {"AppendSpaces", [](u4::TU4StringBuilder& b) { b.AppendSpaces(1000); }, true},
      {"AppendTabs", [](u4::TU4StringBuilder& b) { b.AppendTabs(3); }, true},
      {"EnsureCapacity", [](u4::TU4StringBuilder& b) { b.EnsureCapacity(5000); }, true},
      {"ToU4String", [](u4::TU4StringBuilder& b) { b.ToU4String(); }, false},
      {"ToUTF8", [](u4::TU4StringBuilder& b) { b.ToUTF8(); }, false},
  };
  for (const TBuilderCase& c : cases) {
    SCOPED_TRACE(c.name);
    u4::TU4StringBuilder builder(16);
    builder.Append("0123456789abcdef");  // full: the next append grows
    const std::u32string text = Content(builder);
    const TRun run = FailEachAllocation([&] { c.operation(builder); },
                                        [&] {
                                          EXPECT_EQ(builder.Count(), 16);
                                          EXPECT_EQ(builder.Capacity(), 16);
                                          EXPECT_EQ(Content(builder), text);
                                          EXPECT_EQ(Of(piece), U"\u043C\u0438\u0440!");
                                        });
    EXPECT_GT(run.allocations, 0);
    EXPECT_EQ(run.reallocs > 0, c.grows);
    EXPECT_EQ(Content(builder).substr(0, 16), text);
  }
}

TEST(AllocationFailure, SplitsAndJoinLeaveTheirArguments) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"a,b,,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z,");
  u4::IU4String* comma = S(U",");
  TNoBlock foreignText(s);
  TNoBlock foreignComma(S(U","));
  const u4::TU4StringArray parts = {S(U"ab"), nullptr, &foreignText, u4::U4Empty(), S(U"\U0010FFFF")};
  const u4::TU4StringArray partsBefore = parts;
  const auto texts = Snapshot({s, comma, &foreignComma});
  const std::vector<Text> partTexts = Of(parts);
  const u4::TU4StringArray nulls(3, nullptr);
  RunCases(
      {
          {"U4SplitByChar", [&] { u4::U4SplitByChar(s, U','); }},
          {"U4SplitByChar, no block", [&] { u4::U4SplitByChar(&foreignText, U','); }},
          {"U4SplitByString", [&] { u4::U4SplitByString(s, comma); }},
          {"U4SplitByString, no block", [&] { u4::U4SplitByString(&foreignText, &foreignComma); }},
          {"U4Join", [&] { u4::U4Join(parts, U'-'); }},
          {"U4Join of nulls", [&] { u4::U4Join(nulls, U'-'); }},
      },
      [&] {
        EXPECT_EQ(Snapshot({s, comma, &foreignComma}), texts);
        EXPECT_EQ(parts, partsBefore);
        EXPECT_EQ(Of(parts), partTexts);
      });
}

TEST(AllocationFailure, ComparisonAndDistanceLeaveTheirArguments) {
  u4::TU4StringPool pool;
  // Past one 64-bit word of pattern, with code points beyond the directly
  // indexed ones, so that the distance builds its tables on the heap.
  std::u32string first, second;
  for (char32_t i = 0; i < 300; ++i) {
    first.push_back(i % 5 == 0 ? U'a' : 0x400 + i);
    second.push_back(i % 7 == 0 ? U'b' : 0x400 + (i * 3) % 300);
  }
  u4::IU4String* a = S(first);
  u4::IU4String* b = S(second);
  TNoBlock foreignA(a);
  u4::IU4String* upper = S(U"HELLO İ");
  TNoBlock foreignLower(S(U"hello i"));
  const auto before = Snapshot({a, b, &foreignA, upper, &foreignLower});
  RunCases(
      {
          {"U4Levenshtein", [&] { u4::U4Levenshtein(a, b); }},
          {"U4Levenshtein, no block", [&] { u4::U4Levenshtein(&foreignA, b); }},
          {"U4Similarity", [&] { u4::U4Similarity(b, &foreignA); }},
          {"U4CompareText, no block", [&] { u4::U4CompareText(upper, &foreignLower); }},
      },
      [&] {
        EXPECT_EQ(Snapshot({a, b, &foreignA, upper, &foreignLower}), before);
      });
}

TEST(AllocationFailure, StableSortLeavesTheArrayAsItWas) {
  u4::TU4StringPool pool;
  u4::TU4StringArray array;
  for (char32_t i = 0; i < 50; ++i) array.push_back(i % 7 == 0 ? nullptr : S(std::u32string(1, U'z' - i % 26)));
  const u4::TU4StringArray before = array;
  const TRun run =
      FailEachAllocation([&] { u4::U4StableSort(array, u4::U4CompareNatural); }, [&] { EXPECT_EQ(array, before); });
  EXPECT_GT(run.allocations, 0);
  EXPECT_TRUE(u4::U4IsSorted(array, u4::U4CompareNatural));
}

TEST(AllocationFailure, NilTolerantHelperLeavesItsOperands) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"  Hello, World  ");
  u4::IU4String* other = S(U"\U0001F600!");
  u4::IU4String* ell = S(U"l");
  const auto before = Snapshot({s, other, ell});
  const u4::IU4StringHelper present(s);
  const u4::IU4StringHelper absent(nullptr);
  RunCases(
      {
          {"Plus", [&] { present.Plus(other); }},
          {"PlusChar", [&] { present.PlusChar(0x10FFFF); }},
          {"PlusChar, null", [&] { absent.PlusChar(0x41); }},
          {"PlusUTF8", [&] { present.PlusUTF8("\xD0\xBC\xD0\xB8\xD1\x80"); }},
          {"PlusUTF8, null", [&] { absent.PlusUTF8(""); }},
          {"Trimmed", [&] { present.Trimmed(); }},
          {"Lower", [&] { present.Lower(); }},
          {"Upper", [&] { present.Upper(); }},
          {"Replaced", [&] { present.Replaced(ell, other); }},
          {"Sub", [&] { present.Sub(2, 5); }},
          {"ToUTF8", [&] { present.ToUTF8(); }},
          {"U4OfChar", [] { u4::U4OfChar(0x41); }},
      },
      [&] {
        EXPECT_EQ(Snapshot({s, other, ell}), before);
      });
}

TEST(AllocationFailure, WordsNormalisationAndCaseLeaveTheirSource) {
  u4::TU4StringPool pool;
  std::u32string text;
  for (int i = 0; i < 40; ++i) text += U"  Stra\u00DFe,\tWORLD! \uFB03 ";
  u4::IU4String* s = S(text);
  u4::IU4String* shortText = S(U"Hello, World");
  TNoBlock foreign(s);
  // 200 code points of U+FB03 upper-case to 600: past the first reservation
  // of 2n + 4, so the working array grows on the way.
  u4::IU4String* ligatures = S(std::u32string(200, U'\uFB03'));
  const auto before = Snapshot({s, shortText, ligatures});
  RunCases(
      {
          {"U4SplitWords", [&] { u4::U4SplitWords(s); }},
          {"U4SplitWords, no block", [&] { u4::U4SplitWords(&foreign); }},
          {"U4NormalizeText", [&] { u4::U4NormalizeText(s); }},
          {"U4NormalizeText, short", [&] { u4::U4NormalizeText(shortText); }},
          {"U4RemovePunctuation", [&] { u4::U4RemovePunctuation(s); }},
          {"U4LowerCase", [&] { u4::U4LowerCase(s); }},
          {"U4UpperCase, no block", [&] { u4::U4UpperCase(&foreign); }},
          {"U4ToLower", [&] { u4::U4ToLower(s, u4::lcTurkish); }},
          {"U4ToUpper", [&] { u4::U4ToUpper(s); }},
          {"U4ToUpper, growing", [&] { u4::U4ToUpper(ligatures); }},
          {"U4ToUpper, short", [&] { u4::U4ToUpper(shortText); }},
          {"U4SwapCase", [&] { u4::U4SwapCase(&foreign); }},
      },
      [&] {
        EXPECT_EQ(Snapshot({s, shortText, ligatures}), before);
      });
}

TEST(AllocationFailure, TextOperationsLeaveReceiverAndArguments) {
  using u4::TU4Text;
  std::string longUTF8;
  for (int i = 0; i < 100; ++i) longUTF8 += "H\xC3\xA9llo \xD0\xBC\xD0\xB8\xD1\x80, ";
  const TU4Text s(std::u32string_view(U" A-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z-ß \u3000"));
  const TU4Text dash(std::u32string_view(U"-"));
  const TU4Text plus(std::u32string_view(U"+="));
  const std::vector<TU4Text> parts = {s, dash, plus};
  const u4::IU4String* handle = S(U"from a handle");
  const std::u32string sBefore = s.ToU32String();
  RunCases(
      {
          {"FromUTF8", [&] { TU4Text::FromUTF8(longUTF8); }},
          {"from a handle", [&] { TU4Text t(handle); }},
          {"SubString", [&] { s.SubString(3, 20); }},
          {"Replace", [&] { s.Replace(dash, plus); }},
          {"Trim", [&] { s.Trim(); }},
          {"Reverse", [&] { s.Reverse(); }},
          {"ToLower", [&] { s.ToLower(); }},
          {"ToUpper", [&] { s.ToUpper(u4::lcTurkish); }},
          {"Split by a code point", [&] { s.Split(U'-'); }},
          {"Split by a text", [&] { s.Split(dash); }},
          {"SplitWords", [&] { s.SplitWords(); }},
          {"Join", [&] { TU4Text::Join(parts, plus); }},
          {"+", [&] { (void)(s + plus); }},
          {"ToUTF8", [&] { (void)TU4Text(std::u32string(300, U'x')).ToUTF8(); }},
      },
      [&] {
        EXPECT_EQ(s.ToU32String(), sBefore);
        EXPECT_EQ(dash, U"-");
        EXPECT_EQ(plus, U"+=");
        EXPECT_EQ(Of(handle), Text(U"from a handle"));
      });
  // A shared text: the append must copy, and a failed copy leaves the text
  // shared and as it was.
  bool changedByFailure = false;
  const auto appendTo = [&](const std::function<void(TU4Text&)>& append) {
    return [&s, &changedByFailure, append] {
      TU4Text target = s;
      try {
        append(target);
      } catch (const std::bad_alloc&) {
        changedByFailure = !(target == s && target.data() == s.data());
        throw;
      }
    };
  };
  RunCases({{"+= a text", appendTo([&](TU4Text& t) { t += plus; })},
            {"+= a code point", appendTo([](TU4Text& t) { t += U'!'; })}},
           [&] { EXPECT_FALSE(changedByFailure); });
}

}  // namespace
