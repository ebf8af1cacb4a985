/*
 * Tests for IU4StringHelper, a copyable wrapper around a string handle, and for the related free
 * functions. They cover building from a handle or null, one-character strings, indexed reads and
 * their error messages, concatenation, ordering that treats null as empty, transformations that
 * give null for null, and UTF-8 conversion. Make turns a table entry into a handle, with nullopt
 * giving null. Pool sizes show how many strings each operation creates.
 */
#include "u4wrap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using u4::IU4StringHelper;

using u4test::Make;  // a handle for a case table: nullopt gives null

// Together these let a function take a helper by value, as Blank does, and be called with a raw
// handle or nullptr.
static_assert(std::is_convertible_v<u4::IU4String*, IU4StringHelper>, "made implicitly from a handle");
static_assert(std::is_convertible_v<std::nullptr_t, IU4StringHelper>, "made implicitly from null");
static_assert(std::is_trivially_copyable_v<IU4StringHelper>, "a plain value around one handle");

// A function taking a helper, as a caller would write one.
bool Blank(IU4StringHelper s) { return s.IsNilOrEmpty(); }

// Each argument is converted to a helper at the call site, with no explicit wrapping.
TEST(IU4StringHelper, IsMadeImplicitlyFromAHandleOrNull) {
  u4::TU4StringPool pool;
  EXPECT_TRUE(Blank(nullptr));
  EXPECT_TRUE(Blank(u4::U4Empty()));
  EXPECT_FALSE(Blank(S(U"a")));
}

// Values above U+10FFFF, up to 0xFFFFFFFF, are stored unchanged.
TEST(U4OfChar, MakesANewOneCodePointString) {
  u4::TU4StringPool pool;
  for (u4::UCS4Char c : {0x0u, 0x41u, 0x1F600u, 0x110000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Of(u4::U4OfChar(c)), std::u32string(1, static_cast<char32_t>(c)));
    EXPECT_EQ(Of(IU4StringHelper::FromChar(c)), std::u32string(1, static_cast<char32_t>(c)));
  }
  // Two calls with the same character give two distinct handles, so strings are not shared.
  EXPECT_NE(u4::U4OfChar(U'a'), u4::U4OfChar(U'a'));
  // Five values times two calls, plus the two calls just above, give 12.
  EXPECT_EQ(pool.Size(), 12u);  // every call made exactly one string
}

// A string that starts with U+0000 also gives 0, so a zero result alone does not mean null or
// empty.
TEST(U4FirstChar, IsZeroForNullAndEmpty) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    u4::UCS4Char want;
  } kCases[] = {
      {std::nullopt, 0}, {U"", 0}, {U"AB", U'A'}, {U"\U0001F600x", 0x1F600}, {std::u32string(1, U'\0') + U"z", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(u4::U4FirstChar(Make(c.in)), c.want);
  }
}

// Only null and zero-length strings count. A lone space or a lone U+0000 does not.
TEST(IsNilOrEmpty, IsTrueForNullAndEmptyOnly) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    bool want;
  } kCases[] = {
      {std::nullopt, true}, {U"", true}, {U"a", false}, {U" ", false}, {std::u32string(1, U'\0'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(IU4StringHelper(Make(c.in)).IsNilOrEmpty(), c.want);
  }
}

// CharAt and U4At behave alike apart from the name in their messages.
struct TIndexedRead {
  // Used as the prefix of every expected error message.
  const char* name;
  std::function<u4::UCS4Char(u4::IU4String*, std::uint32_t)> read;
};
// Each indexed-read test loops over both entries, so the two functions are held to the same
// contract.
const TIndexedRead kIndexedReads[] = {
    {"CharAt", [](u4::IU4String* s, std::uint32_t i) { return IU4StringHelper(s).CharAt(i); }},
    {"U4At", [](u4::IU4String* s, std::uint32_t i) { return u4::U4At(s, i); }},
};

TEST(CharAt, ReadsEveryPositionOfAPresentString) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"xy\U0010FFFF");
  for (const auto& op : kIndexedReads) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.read(s, 0), U'x');
    EXPECT_EQ(op.read(s, 1), U'y');
    EXPECT_EQ(op.read(s, 2), 0x10FFFFu);
  }
}

// For a null string the message names the function and the index and ends in "(nil)", for example
// "U4At: index 7 out of bounds (nil)".
TEST(CharAt, NamesTheIndexWhenTheStringIsNull) {
  for (const auto& op : kIndexedReads) {
    for (std::uint32_t index : {0u, 7u, 2147483647u}) {
      SCOPED_TRACE(std::string(op.name) + " " + std::to_string(index));
      const std::string want = std::string(op.name) + ": index " + std::to_string(index) + " out of bounds (nil)";
      EXPECT_THAT([&] { op.read(nullptr, index); }, ThrowsMessage<u4::ERangeError>(StrEq(want)));
    }
  }
  // These direct calls pin the literal message text independently of how the table builds it.
  EXPECT_THAT([] { IU4StringHelper(nullptr).CharAt(0); },
              ThrowsMessage<u4::ERangeError>(StrEq("CharAt: index 0 out of bounds (nil)")));
  EXPECT_THAT([] { u4::U4At(nullptr, 7); }, ThrowsMessage<u4::ERangeError>(StrEq("U4At: index 7 out of bounds (nil)")));
}

// Past the end, the message gives both index and length, even for index 0 on an empty string.
TEST(CharAt, NamesIndexAndLengthPastTheEnd) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    std::uint32_t index;
    const char* detail;
  } kCases[] = {
      {U"xyz", 3, "index 3 out of bounds (length 3)"},
      {U"xyz", 2147483647, "index 2147483647 out of bounds (length 3)"},
      {U"", 0, "index 0 out of bounds (length 0)"},
  };
  for (const auto& op : kIndexedReads) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(op.name) + " " + c.detail);
      u4::IU4String* s = Make(c.in);
      EXPECT_THAT([&] { op.read(s, c.index); },
                  ThrowsMessage<u4::ERangeError>(StrEq(std::string(op.name) + ": " + c.detail)));
    }
  }
}

// Indices of 2^31 or more raise the generic range error whether the string is null or present. The
// nil and length messages are never reached for them.
TEST(CharAt, IndexBeyondSigned32BitsIsARangeCheckError) {
  u4::TU4StringPool pool;
  for (const auto& op : kIndexedReads) {
    for (u4::IU4String* s : {static_cast<u4::IU4String*>(nullptr), S(U"xyz")}) {
      for (std::uint32_t index : {2147483648u, 4294967295u}) {
        SCOPED_TRACE(std::string(op.name) + " " + std::to_string(index) + (s ? " present" : " null"));
        EXPECT_THAT([&] { op.read(s, index); }, ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
      }
    }
  }
}

// With one side null, Plus returns the other operand's own handle. No copy is made, so the pool
// size stays at the snapshot.
TEST(Plus, HandsBackTheOtherOperandWhenOneSideIsNull) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"ab");
  u4::IU4String* t = S(U"cd");
  u4::IU4String* empty = u4::U4Empty();
  const std::size_t made = pool.Size();

  EXPECT_EQ(IU4StringHelper(nullptr).Plus(nullptr), nullptr);
  EXPECT_EQ(IU4StringHelper(nullptr).Plus(t), t);
  EXPECT_EQ(IU4StringHelper(s).Plus(nullptr), s);
  EXPECT_EQ(IU4StringHelper(nullptr).Plus(empty), empty);
  EXPECT_EQ(IU4StringHelper(empty).Plus(nullptr), empty);
  EXPECT_EQ(pool.Size(), made);  // nothing copied
  EXPECT_EQ(Of(s), U"ab");
  EXPECT_EQ(Of(t), U"cd");
}

// Two present operands always give a new handle, even when one or both are empty.
TEST(Plus, ConcatenatesTwoPresentStringsIntoANewOne) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"ab");
  u4::IU4String* t = S(U"c\U0001F600");
  u4::IU4String* empty = u4::U4Empty();

  u4::IU4String* st = IU4StringHelper(s).Plus(t);
  EXPECT_EQ(Of(st), U"abc\U0001F600");
  EXPECT_NE(st, s);
  EXPECT_NE(st, t);

  // Two present operands always give a new string, even when one is empty.
  for (auto [a, b] : {std::pair{s, empty}, std::pair{empty, s}, std::pair{empty, empty}}) {
    u4::IU4String* sum = IU4StringHelper(a).Plus(b);
    EXPECT_EQ(Of(sum), Of(a).value() + Of(b).value());
    EXPECT_NE(sum, a);
    EXPECT_NE(sum, b);
  }
}

// A null receiver acts as empty. The character is appended unchanged, even when it lies outside
// Unicode.
TEST(PlusChar, AddsTheCodePointToNullOrPresent) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    u4::UCS4Char c;
    std::u32string want;
  } kCases[] = {
      {std::nullopt, U'A', U"A"},
      {U"", U'A', U"A"},
      {U"ab", U'c', U"abc"},
      {U"ab", 0xFFFFFFFF, U"ab" + std::u32string(1, static_cast<char32_t>(0xFFFFFFFF))},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    u4::IU4String* s = Make(c.in);
    u4::IU4String* result = IU4StringHelper(s).PlusChar(c.c);
    EXPECT_EQ(Of(result), c.want);
    EXPECT_NE(result, s);
    // For a null receiver, both sides are nullopt.
    EXPECT_EQ(Of(s), c.in);  // receiver unchanged
  }
}

// The result is never null, even for null plus empty text. Bad bytes are dropped as U4FromUTF8
// drops them. The literal is split because a hex escape would otherwise swallow the 'c' after
// \xFF.
TEST(PlusUTF8, ConvertsTheTextAndAddsIt) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    std::string_view text;
    std::u32string want;
  } kCases[] = {
      {std::nullopt, "", U""},  // present and empty, not null
      {std::nullopt, "h\xC3\xA9", U"h\u00E9"},
      {U"", "", U""},
      {U"ab", "", U"ab"},
      {U"ab", "\xD0\xBC\xD0\xB8\xD1\x80!", U"ab\u043C\u0438\u0440!"},
      {U"ab", "\xF0\x9F\x98\x80", U"ab\U0001F600"},
      {U"a",
       "b\xFF"
       "c\xC3",
       U"abc"},  // invalid bytes are dropped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in) + " + " + std::string(c.text));
    u4::IU4String* s = Make(c.in);
    u4::IU4String* result = IU4StringHelper(s).PlusUTF8(c.text);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Of(result), c.want);
    EXPECT_NE(result, s);
  }
}

// The operand converted from UTF-8 does not stay in the pool. Only the result adds one to its
// size, with or without a receiver.
TEST(PlusUTF8, LeavesOnlyTheResultInThePool) {
  u4::TU4StringPool pool;
  u4::IU4String* s = S(U"ab");
  const std::size_t made = pool.Size();
  u4::IU4String* result = IU4StringHelper(s).PlusUTF8("cd");
  EXPECT_EQ(pool.Size(), made + 1);  // the converted operand is gone already
  EXPECT_EQ(Of(result), U"abcd");
  u4::IU4String* alone = IU4StringHelper(nullptr).PlusUTF8("cd");
  EXPECT_EQ(pool.Size(), made + 2);
  EXPECT_EQ(Of(alone), U"cd");
}

// After Keep, the inner pool holds nothing, and the result stays readable once that pool has
// ended.
TEST(PlusUTF8, ResultBelongsToTheCurrentPool) {
  u4::TU4StringPool outer;
  u4::IU4String* s = S(U"ab");
  u4::IU4String* kept;
  {
    u4::TU4StringPool inner;
    kept = inner.Keep(IU4StringHelper(s).PlusUTF8("!"));
    EXPECT_EQ(inner.Size(), 0u);
  }
  EXPECT_EQ(Of(kept), U"ab!");
}

TEST(LessThan, TreatsNullAsEmptyOnEitherSide) {
  u4::TU4StringPool pool;
  // A code point with the top bit set, which a signed comparison would put below 0x01.
  const std::u32string high(1, static_cast<char32_t>(0x80000000));
  const struct {
    Text a, b;
    bool less, greater;
  } kCases[] = {
      {std::nullopt, std::nullopt, false, false},
      {std::nullopt, U"", false, false},
      {std::nullopt, U"a", true, false},
      {std::nullopt, std::u32string(1, U'\0'), true, false},
      {U"", std::nullopt, false, false},
      {U"a", std::nullopt, false, true},
      {U"", U"", false, false},
      {U"", U"a", true, false},
      {U"a", U"a", false, false},
      {U"a", U"b", true, false},
      {U"b", U"abc", false, true},
      {U"ab", U"abc", true, false},
      {high, U"\x01", false, true},  // code points compare unsigned
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    IU4StringHelper a = Make(c.a);
    u4::IU4String* b = Make(c.b);
    EXPECT_EQ(a.LessThan(b), c.less);
    EXPECT_EQ(a.GreaterThan(b), c.greater);
  }
}

// The pool's one string is x, so none of these calls made anything.
TEST(Transformations, GiveNullForNull) {
  u4::TU4StringPool pool;
  const IU4StringHelper none = nullptr;
  u4::IU4String* x = S(U"x");
  EXPECT_EQ(none.Trimmed(), nullptr);
  EXPECT_EQ(none.Lower(), nullptr);
  EXPECT_EQ(none.Upper(), nullptr);
  EXPECT_EQ(none.Replaced(x, x), nullptr);
  EXPECT_EQ(none.Replaced(nullptr, nullptr), nullptr);
  EXPECT_EQ(none.Sub(0, 1), nullptr);
  EXPECT_EQ(none.Reversed(), nullptr);
  EXPECT_EQ(pool.Size(), 1u);  // nothing made
}

// Blank or empty input to Trimmed, and an empty range from Sub, give null. Lower and Reversed of
// an empty string give an empty present string. Sub clamps a count that runs past the end.
// Replaced scans left to right without overlap, so "aaa" gives "ba".
TEST(Transformations, PassPresentResultsThroughUnchanged) {
  u4::TU4StringPool pool;
  using Op = std::function<u4::IU4String*(IU4StringHelper)>;
  const struct {
    const char* name;
    std::u32string in;
    Op op;
    Text want;
  } kCases[] = {
      {"Trimmed", U"  a b\t", [](IU4StringHelper h) { return h.Trimmed(); }, U"a b"},
      {"Trimmed blank", U" \u3000 ", [](IU4StringHelper h) { return h.Trimmed(); }, std::nullopt},
      {"Trimmed empty", U"", [](IU4StringHelper h) { return h.Trimmed(); }, std::nullopt},
      {"Lower", U"ABC d\u00C9F", [](IU4StringHelper h) { return h.Lower(); }, U"abc d\u00E9f"},
      {"Upper", U"abc d\u00E9f", [](IU4StringHelper h) { return h.Upper(); }, U"ABC D\u00C9F"},
      {"Lower empty", U"", [](IU4StringHelper h) { return h.Lower(); }, U""},
      {"Replaced", U"aaa", [](IU4StringHelper h) { return h.Replaced(S(U"aa"), S(U"b")); }, U"ba"},
      {"Replaced to null", U"abc", [](IU4StringHelper h) { return h.Replaced(S(U"b"), nullptr); }, U"ac"},
      {"Replaced null pattern", U"abc", [](IU4StringHelper h) { return h.Replaced(nullptr, S(U"x")); }, U"abc"},
      {"Sub", U"Hello", [](IU4StringHelper h) { return h.Sub(1, 3); }, U"ell"},
      {"Sub cut", U"Hello", [](IU4StringHelper h) { return h.Sub(3, 4294967295u); }, U"lo"},
      {"Sub past end", U"Hello", [](IU4StringHelper h) { return h.Sub(5, 1); }, std::nullopt},
      {"Sub nothing", U"Hello", [](IU4StringHelper h) { return h.Sub(0, 0); }, std::nullopt},
      {"Reversed", U"ab\U0001F600", [](IU4StringHelper h) { return h.Reversed(); }, U"\U0001F600ba"},
      {"Reversed empty", U"", [](IU4StringHelper h) { return h.Reversed(); }, U""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    u4::IU4String* s = S(c.in);
    u4::IU4String* result = c.op(s);
    EXPECT_EQ(Of(result), c.want);
    if (result != nullptr) {
      // The result is a new handle even when its text equals the input, as with a null pattern.
      EXPECT_NE(result, s);  // always a new string
    }
    EXPECT_EQ(Of(s), c.in);
  }
}

// A null helper converts to empty bytes carrying the same code page as every other result.
TEST(ToUTF8, GivesEmptyTextForNull) {
  u4::TU4StringPool pool;
  const struct {
    Text in;
    std::string want;
  } kCases[] = {
      {std::nullopt, ""},
      {U"", ""},
      {U"A\u20AC", "A\xE2\x82\xAC"},
      {U"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const u4::TU4ByteString bytes = IU4StringHelper(Make(c.in)).ToUTF8();
    EXPECT_EQ(bytes.Bytes(), c.want);
    EXPECT_EQ(bytes.CodePage(), 65001);
  }
}

// Empty input gives a present, empty string. The split literal keeps the 'b' from joining the \x80
// escape.
TEST(FromUTF8, IsNeverNull) {
  u4::TU4StringPool pool;
  const struct {
    std::string_view in;
    std::u32string want;
  } kCases[] = {
      {"", U""},
      {"h\xC3\xA9", U"h\u00E9"},
      {"a\x80"
       "b",
       U"ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.in));
    u4::IU4String* s = IU4StringHelper::FromUTF8(c.in);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Of(s), c.want);
  }
}

// Cyrillic text and a four-byte emoji must survive decoding and re-encoding byte for byte.
TEST(IU4StringHelper, RoundTripsThroughUTF8) {
  u4::TU4StringPool pool;
  const std::string_view text = "\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x98\x80";
  EXPECT_EQ(IU4StringHelper(IU4StringHelper::FromUTF8(text)).ToUTF8().Bytes(), text);
}

}  // namespace
