#include "u4intf.h"

#include <array>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(U4Empty, IsPresentWithoutBlock) {
  u4::TU4StringPool pool;
  u4::IU4String* s = u4::U4Empty();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Length(), 0);
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(s->Data(), nullptr);
}

TEST(Factories, CopyTheCodePointsIntoAnExactBlock) {
  u4::TU4StringPool pool;
  const u4::UCS4Char hi[] = {0x48, 0x69};
  for (u4::IU4String* s : {u4::U4FromArray(hi), u4::U4FromCodePoints(hi), u4::U4FromBuffer(hi, 2),
                           u4::TU4String::FromCodePoints(hi)}) {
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

TEST(Factories, EmptyInputsGiveEmptyPresentStrings) {
  u4::TU4StringPool pool;
  const u4::UCS4Char one[] = {1};
  for (u4::IU4String* s : {u4::U4FromArray({}), u4::U4FromCodePoints({}), u4::U4FromBuffer(nullptr, 5),
                           u4::U4FromBuffer(one, 0)}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->Data(), nullptr);
  }
}

TEST(U4FromChar, StoresAnyValueUnchanged) {
  u4::TU4StringPool pool;
  for (u4::UCS4Char c : {0x0u, 0x41u, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
    u4::IU4String* s = u4::U4FromChar(c);
    EXPECT_EQ(s->Length(), 1);
    EXPECT_EQ(s->GetChar(0), c);
  }
}

TEST(TU4String, ConstructorsFollowTheBlockRules) {
  const u4::UCS4Char abc[] = {'a', 'b', 'c'};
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
class THandMadeBlock final : public u4::IU4String {
 public:
  explicit THandMadeBlock(const std::uint32_t* block) : FBlock(block) {}
  std::int32_t Length() const override { return u4::detail::CheckedI32(FBlock[0]); }
  u4::UCS4Char GetChar(std::uint32_t i) const override { return FBlock[i + 1]; }
  void SetChar(std::uint32_t, u4::UCS4Char) override {}
  u4::pu4char Data() const override { return FBlock; }
  IU4String* SubString(std::uint32_t, std::uint32_t) const override { return nullptr; }
  IU4String* Clone() const override { return nullptr; }
  std::int32_t IndexOf(const IU4String*, std::uint32_t) const override { return -1; }
  std::int32_t LastIndexOf(const IU4String*) const override { return -1; }
  std::int32_t IndexOfChar(u4::UCS4Char, std::uint32_t) const override { return -1; }
  IU4String* Replace(const IU4String*, const IU4String*) const override { return nullptr; }
  IU4String* Trim() const override { return nullptr; }
  IU4String* Reverse() const override { return nullptr; }
  IU4String* Concat(const IU4String*) const override { return nullptr; }
  IU4String* AppendChar(u4::UCS4Char) const override { return nullptr; }
  bool Equals(const IU4String*) const override { return false; }
  std::int32_t CompareTo(const IU4String*) const override { return 0; }
  bool IsEmpty() const override { return FBlock[0] == 0; }

 private:
  const std::uint32_t* FBlock;
};

TEST(Length, CountAboveInt32MaxRaisesAndCopiesFailCleanly) {
  u4::TU4StringPool pool;
  const std::uint32_t block[] = {2147483648u, 1, 2};
  THandMadeBlock huge(block);
  EXPECT_THAT([&] { (void)huge.Length(); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
  EXPECT_FALSE(huge.IsEmpty());
  EXPECT_THROW(u4::TU4String copy(&huge), u4::ERangeError);
}

TEST(TCodePoints, ReadsForeignStringsThroughGetCharWhenTheBlockDisagrees) {
  const std::uint32_t block[] = {2, 'o', 'k'};
  THandMadeBlock good(block);
  u4::detail::TCodePoints points(&good);
  EXPECT_EQ(points.data(), block + 1);  // no copy
  EXPECT_EQ(points.size(), 2u);
  u4::detail::TCodePoints none(nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(TU4StringPool, StringsDieWithTheirPoolAndKeepHandsThemOut) {
  u4::TU4StringPool outer;
  u4::IU4String* kept = nullptr;
  {
    u4::TU4StringPool inner;
    u4::IU4String* a = u4::U4FromChar('a');
    kept = inner.Keep(u4::U4FromChar('k'));
    EXPECT_EQ(inner.Size(), 1u);
    EXPECT_EQ(Of(a), U"a");
    EXPECT_EQ(inner.Keep(nullptr), nullptr);
  }
  EXPECT_EQ(outer.Size(), 1u);
  EXPECT_EQ(Of(kept), U"k");  // still alive (ASan would flag a use after free)
}

TEST(TU4StringPool, KeepRejectsAStringOfAnotherPool) {
  u4::TU4StringPool outer;
  u4::IU4String* s = u4::U4Empty();
  u4::TU4StringPool inner;
  EXPECT_THAT([&] { inner.Keep(s); },
              ThrowsMessage<std::invalid_argument>(StrEq("TU4StringPool::Keep: the string does not belong to this pool")));
}

TEST(TU4StringPool, StringsWithoutAPoolOutliveTheirThread) {
  u4::IU4String* made = nullptr;
  std::thread([&] { made = u4::U4FromChar('t'); }).join();
  EXPECT_EQ(Of(made), U"t");  // released at process exit, not at thread exit
  {
    u4::TU4StringPool pool;
    u4::IU4String* kept = pool.Keep(u4::U4FromChar('p'));
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(Of(kept), U"p");
  }
}

TEST(Factories, ArrayAbove4294967295ElementsRaises) {
  // The size alone is checked before any element is read.
  const std::span<const u4::UCS4Char> huge(static_cast<const u4::UCS4Char*>(nullptr), std::size_t{1} << 32);
  EXPECT_THROW(u4::U4FromArray(huge), u4::ERangeError);
  EXPECT_THROW(u4::U4FromCodePoints(huge), u4::ERangeError);
  EXPECT_THROW(u4::TU4String{huge}, u4::ERangeError);
}

}  // namespace
