// The documented size limits that can be reached cheaply: strings whose
// count word or Length is past what the library can measure or hold, made by
// hand rather than allocated. Each call raises ERangeError (or, where memory
// itself runs out, the allocation error) before it reads a code point or
// changes anything. Limits whose unit tests cover them already (the UTF-8 byte
// counts, builder capacities, Replace and U4Join totals, arrays above 2^32
// elements) are not repeated here.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using u4::UCS4Char;
using u4test::TUnreadable;

// A string whose block is the caller's array: its count word can say more
// than any allocation could hold. Only Length, GetChar, Data and IsEmpty are
// meant to be used; reading past the caller's array is reported, not done.
class THandMadeBlock final : public u4::IU4String {
 public:
  THandMadeBlock(const std::uint32_t* block, std::size_t words) : FBlock(block), FWords(words) {}
  std::int32_t Length() const override { return u4::detail::CheckedI32(FBlock[0]); }
  UCS4Char GetChar(std::uint32_t i) const override {
    if (std::size_t{i} + 1 >= FWords) {
      ADD_FAILURE() << "read at " << i << ", past the hand-made block";
      return 0;
    }
    return FBlock[i + 1];
  }
  void SetChar(std::uint32_t, UCS4Char) override { ADD_FAILURE() << "SetChar"; }
  u4::pu4char Data() const override { return FBlock; }
  IU4String* SubString(std::uint32_t, std::uint32_t) const override { return Unexpected("SubString"); }
  IU4String* Clone() const override { return Unexpected("Clone"); }
  // The searches measure their receiver first, as the library's own do.
  std::int32_t IndexOf(const IU4String*, std::uint32_t) const override { return Measured(-1); }
  std::int32_t LastIndexOf(const IU4String*) const override { return Measured(-1); }
  std::int32_t IndexOfChar(UCS4Char, std::uint32_t) const override { return Measured(-1); }
  IU4String* Replace(const IU4String*, const IU4String*) const override { return Unexpected("Replace"); }
  IU4String* Trim() const override { return Unexpected("Trim"); }
  IU4String* Reverse() const override { return Unexpected("Reverse"); }
  IU4String* Concat(const IU4String*) const override { return Unexpected("Concat"); }
  IU4String* AppendChar(UCS4Char) const override { return Unexpected("AppendChar"); }
  bool Equals(const IU4String*) const override { return Measured(0) != 0; }
  std::int32_t CompareTo(const IU4String*) const override { return Measured(0); }
  bool IsEmpty() const override { return FBlock[0] == 0; }

 private:
  std::int32_t Measured(std::int32_t result) const {
    static_cast<void>(Length());
    return result;
  }
  static IU4String* Unexpected(const char* name) {
    ADD_FAILURE() << name << " called on a hand-made block";
    return nullptr;
  }
  const std::uint32_t* FBlock;
  std::size_t FWords;
};

// A count word of 2^31 (and 2^32 - 1): the string can be stored but not
// measured, so every function that measures it raises, whichever argument it
// is, makes nothing and leaves the other arguments alone.
TEST(CountWordAboveInt32Max, EveryFunctionThatMeasuresTheStringRaises) {
  u4::TU4StringPool pool;
  for (const std::uint32_t count : {2147483648u, 4294967295u}) {
    SCOPED_TRACE(count);
    const std::uint32_t block[] = {count, 'a', 'b'};
    THandMadeBlock huge(block, std::size(block));
    EXPECT_FALSE(huge.IsEmpty());
    u4::IU4String* ab = S(U"ab");
    const u4::TU4StringArray parts = {ab, &huge};
    const struct {
      const char* name;
      std::function<void()> call;
    } kCalls[] = {
        {"U4ToUTF8", [&] { u4::U4ToUTF8(&huge); }},
        {"U4Pos, searched in", [&] { u4::U4Pos(ab, &huge); }},
        {"U4Pos, searched for", [&] { u4::U4Pos(&huge, ab); }},
        {"U4LastPos, searched for", [&] { u4::U4LastPos(&huge, ab); }},
        {"U4Contains", [&] { u4::U4Contains(ab, &huge); }},
        {"U4StartsWith, string", [&] { u4::U4StartsWith(&huge, ab); }},
        {"U4StartsWith, prefix", [&] { u4::U4StartsWith(ab, &huge); }},
        {"U4EndsWith, suffix", [&] { u4::U4EndsWith(ab, &huge); }},
        {"U4SplitByChar", [&] { u4::U4SplitByChar(&huge, U'a'); }},
        {"U4SplitByString, string", [&] { u4::U4SplitByString(&huge, ab); }},
        {"U4SplitByString, separator", [&] { u4::U4SplitByString(ab, &huge); }},
        {"U4Join", [&] { u4::U4Join(parts, U','); }},
        {"U4SplitWords", [&] { u4::U4SplitWords(&huge); }},
        {"U4RemovePunctuation", [&] { u4::U4RemovePunctuation(&huge); }},
        {"U4NormalizeText", [&] { u4::U4NormalizeText(&huge); }},
        {"U4LowerCase", [&] { u4::U4LowerCase(&huge); }},
        {"U4UpperCase", [&] { u4::U4UpperCase(&huge); }},
        {"TU4String copy", [&] { u4::TU4String copy(&huge); }},
        {"U4Compare, after a null", [&] { u4::U4Compare(nullptr, &huge); }},
    };
    for (const auto& c : kCalls) {
      SCOPED_TRACE(c.name);
      const std::size_t before = pool.Size();
      EXPECT_THAT(c.call, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
      EXPECT_EQ(pool.Size(), before);  // nothing made, nothing half made
    }
    EXPECT_EQ(Of(ab), U"ab");

    u4::TU4StringBuilder builder(16);
    builder.Append("keep");
    EXPECT_THROW(builder.Append(&huge), u4::ERangeError);
    EXPECT_THROW(builder.AppendLine(&huge), u4::ERangeError);
    EXPECT_EQ(Content(builder), U"keep");
    EXPECT_EQ(builder.Capacity(), 16);
  }
}

// The builder holds at most 2^31 - 1 code points, and its capacity only
// doubles: a string append that would pass either raises before the string
// is read or the buffer touched.
TEST(TU4StringBuilder, StringAppendsPastTheLimitRaiseBeforeReading) {
  const auto raises = ThrowsMessage<u4::ERangeError>(StrEq("Range check error"));
  const struct {
    std::int32_t initialCapacity;
    std::int32_t length;
  } kCases[] = {
      {16, 2147483647},   // 4 + (2^31 - 1) does not fit 32 bits
      {16, 2147483644},   // 4 + this is 2^31, one past the limit
      {16, 1073741821},   // 4 + this is 2^30 + 1: 16 doubled to 2^31
      {17, 1140850685},   // 4 + this is 17 * 2^26 + 1: 17 doubled to 17 * 2^27
      {100, 1677721597},  // 4 + this is 100 * 2^24 + 1: 100 doubled to 100 * 2^25
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.initialCapacity << " + " << c.length);
    u4::TU4StringBuilder builder(c.initialCapacity);
    builder.Append("keep");
    const TUnreadable longString(c.length);
    EXPECT_THAT([&] { builder.Append(&longString); }, raises);
    EXPECT_THAT([&] { builder.AppendLine(&longString); }, raises);
    EXPECT_EQ(longString.Reads(), 0);
    EXPECT_EQ(Content(builder), U"keep");
    EXPECT_EQ(builder.Capacity(), c.initialCapacity);
  }
}

// A comparator that orders nothing: its answers cycle through -1, 0, -1, -1
// whatever it is asked. A sort with it may leave any order, or raise
// ERangeError where a scan runs off the array, but it must end. Here the
// second partition of three strings (positions 0 to 1, pivot at 0) has its
// left scan run past position 1 into position 2, still inside the array,
// while the right scan stays at 1: no part shrinks, and the range repeats.
std::size_t gCycleCalls = 0;

std::int32_t CyclingAnswers(const u4::IU4String*, const u4::IU4String*) {
  static constexpr std::int32_t kAnswers[] = {-1, 0, -1, -1};
  if (gCycleCalls >= 1000) throw std::runtime_error("still sorting after 1000 comparisons of three strings");
  return kAnswers[gCycleCalls++ % std::size(kAnswers)];
}

TEST(U4Sort, AnInconsistentComparatorStillEnds) {
  u4::TU4StringPool pool;
  u4::TU4StringArray array = {S(U"a"), S(U"b"), S(U"c")};
  const u4::TU4StringArray before = array;
  gCycleCalls = 0;
  try {
    u4::U4Sort(array, CyclingAnswers);
  } catch (const u4::ERangeError&) {
    // allowed: the order is unspecified, and a scan may run off the array
  }
  EXPECT_TRUE(std::is_permutation(array.begin(), array.end(), before.begin()));
}

}  // namespace
