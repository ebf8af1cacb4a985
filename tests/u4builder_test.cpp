/*
 * Tests of TU4StringBuilder: its capacity floor and growth by doubling, and its appends of code
 * points, UTF-8 text, library and foreign strings, decimal and hex integers and runs of spaces and
 * tabs. They also cover Truncate, Clear and the range errors. Most tests append, then read the
 * result back through Content (Chars one index at a time), ToUTF8 or ToU4String, and compare it
 * with a literal. Tests that make library strings open a TU4StringPool first, so those strings
 * have a current pool until the test ends. TFakeString lets a test choose what Data exposes, to
 * show when the builder copies a block and when it falls back to GetChar.
 */
#include "u4builder.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// A string whose Data the test chooses (null, or a block of its own), so the
// builder's GetChar path and its trust in the count word can be seen.
class TFakeString final : public TForeignText {
 public:
  // `text` is what Length and GetChar report; `block` is what Data exposes. In the cases below,
  // its first element is a count word, followed by the code points.
  TFakeString(std::u32string text, std::vector<u4::UCS4Char> block)
      : TForeignText(std::move(text)), FBlock(std::move(block)) {}
  // An empty block stands for a string with no storage block, which forces the GetChar path.
  u4::pu4char Data() const override { return FBlock.empty() ? nullptr : FBlock.data(); }

 private:
  std::vector<u4::UCS4Char> FBlock;
};

// Every initial value below 16, from INT32_MIN up to 15, gives capacity 16; larger values are kept
// exactly.
TEST(TU4StringBuilder, CapacityIsRaisedToSixteen) {
  const struct {
    std::int32_t initial, capacity;
  } kCases[] = {{INT32_MIN, 16}, {-5, 16}, {0, 16}, {15, 16}, {16, 16}, {17, 17}, {64, 64}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.initial);
    const u4::TU4StringBuilder b(c.initial);
    EXPECT_EQ(b.Capacity(), c.capacity);
    EXPECT_EQ(b.Count(), 0);
  }
}

TEST(TU4StringBuilder, FreshBuilderGivesEmptyResults) {
  u4::TU4StringPool pool;
  const u4::TU4StringBuilder b(0);
  u4::IU4String* s = b.ToU4String();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Length(), 0);
  const u4::TU4ByteString utf8 = b.ToUTF8();
  EXPECT_EQ(utf8.Bytes(), "");
  EXPECT_EQ(utf8.CodePage(), 65001);
  EXPECT_EQ(b.Chars(0), 0u);
}

// The expected capacity doubles only when an append would pass it. With initial 17, the 18th
// append gives 34 and the 35th gives 68.
TEST(TU4StringBuilder, GrowsByDoublingOnlyWhenFull) {
  for (std::int32_t initial : {16, 17, 64}) {
    SCOPED_TRACE(initial);
    u4::TU4StringBuilder b(initial);
    std::int32_t want = initial;
    for (std::int32_t n = 1; n <= 1000; ++n) {
      b.Append(static_cast<u4::UCS4Char>(n));
      if (n > want) want *= 2;
      ASSERT_EQ(b.Capacity(), want) << n;
    }
    EXPECT_EQ(b.Count(), 1000);
    // The text survived every move to a bigger buffer.
    for (std::int32_t i = 0; i < 1000; ++i) ASSERT_EQ(b.Chars(i), static_cast<u4::UCS4Char>(i + 1));
  }
  // 17 spaces fill a capacity of 17 exactly without growth; the next code point doubles it to 34.
  u4::TU4StringBuilder b17(17);
  b17.AppendSpaces(17);
  EXPECT_EQ(b17.Capacity(), 17);
  b17.Append(U'x');
  EXPECT_EQ(b17.Capacity(), 34);
}

TEST(TU4StringBuilder, DemoReportHas183CodePointsIn256) {
  u4::TU4StringBuilder b(64);
  std::vector<std::int32_t> capacities{b.Capacity()};
  auto note = [&] {
    if (b.Capacity() != capacities.back()) capacities.push_back(b.Capacity());
  };
  b.Append("Hello, ");
  b.Append("мир!");
  b.AppendLine();
  b.Append("Numbers:");
  for (std::int32_t i = 1; i <= 5; ++i) {
    b.Append(" ");
    b.AppendInt(i);
  }
  b.AppendLine();
  b.AppendLine();
  note();
  for (std::int32_t i = 1; i <= 10; ++i) {
    b.Append("[");
    b.AppendInt(i);
    b.Append("] ");
    b.AppendLine("event line");
    note();
  }
  EXPECT_EQ(b.Count(), 183);
  EXPECT_EQ(b.Capacity(), 256);
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{64, 128, 256}));
  std::string want = "Hello, мир!\nNumbers: 1 2 3 4 5\n\n";
  for (int i = 1; i <= 10; ++i) want += "[" + std::to_string(i) + "] event line\n";
  EXPECT_EQ(b.ToUTF8().Bytes(), want);
  EXPECT_EQ(b.ToUTF8().Bytes().size(), 186u);
}

// Clear keeps the 256 capacity, so 100000 appends double it 256 → 512 → … → 131072, the first such
// value not below 100000.
TEST(TU4StringBuilder, ClearKeepsTheBufferFor100000TextAppends) {
  u4::TU4StringBuilder b(64);
  b.EnsureCapacity(256);
  b.Append("some text");
  ASSERT_EQ(b.Capacity(), 256);
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Capacity(), 256);
  for (int i = 0; i < 100000; ++i) b.Append("x");
  EXPECT_EQ(b.Count(), 100000);
  EXPECT_EQ(b.Capacity(), 131072);
  EXPECT_EQ(b.Chars(0), U'x');
  EXPECT_EQ(b.Chars(99999), U'x');
}

// The builder is exactly full at 16, so any code point added would double the capacity to 32; an
// unchanged Capacity shows that no piece even asked for room.
TEST(TU4StringBuilder, EmptyPiecesChangeNothing) {
  u4::TU4StringPool pool;
  u4::TU4StringBuilder b(16);
  b.AppendSpaces(16);
  const u4::IU4String* nothing = nullptr;
  b.Append(nothing);
  b.Append(u4::U4Empty());
  b.Append("");
  b.Append(std::string_view());
  b.Append("\xFF\xC3");  // only invalid bytes
  b.AppendSpaces(0);
  b.AppendTabs(-2);
  b.AppendHex(0, -1);
  EXPECT_EQ(b.Count(), 16);
  EXPECT_EQ(b.Capacity(), 16);
}

// Integer overloads append the value as one code point, not as decimal digits.
TEST(TU4StringBuilder, IntegersAreCodePoints) {
  u4::TU4StringBuilder b(16);
  b.Append(0);
  b.Append('a');
  b.Append(U'é');
  b.Append(0x41u);
  b.Append(0x1F600);
  b.AppendCodePoint(0x110000);
  b.Append(nullptr);  // the absent string: nothing
  EXPECT_EQ(Content(b), std::u32string(U"\0aéA\U0001F600", 5) + char32_t{0x110000});
  // Stored unchanged; only the UTF-8 output replaces it with U+FFFD.
  EXPECT_EQ(b.Chars(5), 0x110000u);
  // Byte count: 1 + 1 + 2 + 1 + 4 for the scalars, plus 3 for the U+FFFD that replaces 0x110000,
  // gives 12.
  EXPECT_EQ(b.ToUTF8().Bytes(), std::string("\0a\xC3\xA9"
                                            "A\xF0\x9F\x98\x80\xEF\xBF\xBD",
                                            12));
}

TEST(TU4StringBuilder, AppendsStringsThroughTheBlockOrGetChar) {
  u4::TU4StringPool pool;
  const std::u32string text = U"мир\U0001F600";
  const std::vector<u4::UCS4Char> goodBlock = {4, U'м', U'и', U'р', 0x1F600};
  const std::vector<u4::UCS4Char> wrongCount = {3, U'?', U'?', U'?', U'?'};
  // No block, so every code point comes through GetChar.
  const TFakeString hidden(text, {});
  const TFakeString exposed(text, goodBlock);
  const TFakeString disagreeing(text, wrongCount);
  const TFakeString exposedDifferently(text, {4, U'a', U'b', U'c', U'd'});
  const struct {
    const u4::IU4String* s;
    std::u32string want;
  } kCases[] = {
      {S(text), text},
      {&hidden, text},
      {&exposed, text},
      {&disagreeing, text},            // count word disagrees with Length: GetChar
      {&exposedDifferently, U"abcd"},  // an agreeing block is copied as it is
  };
  // Each string goes in twice, once through Append and once through AppendLine, so both overloads
  // are checked on the same path.
  for (const auto& c : kCases) {
    u4::TU4StringBuilder b(16);
    b.Append(U'<');
    b.Append(c.s);
    b.AppendLine(c.s);
    EXPECT_EQ(Content(b), U"<" + c.want + c.want + U"\n");
  }
}

// A text append must leave Count, Capacity and the text exactly as appending
// the string U4FromUTF8 makes of it, whatever the room left.
TEST(TU4StringBuilder, TextAppendMatchesAppendingTheConvertedString) {
  u4::TU4StringPool pool;
  const char* const kPieces[] = {"a", "é", "€", "\U0001F600", "\xFF", "\xE2\x82", "\xED\xA0\x80", "abcdefgh", "\xC3"};
  for (std::uint32_t trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    std::mt19937 random(trial);
    std::string text;
    // One trial in ten uses up to 199 pieces; the others use up to 19.
    const std::size_t pieces = random() % (trial % 10 == 0 ? 200 : 20);
    for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    // The view points into a vector holding exactly these bytes, without the terminating zero a
    // std::string keeps.
    const std::vector<char> exact(text.begin(), text.end());
    const std::string_view view(exact.data(), exact.size());
    // A random initial capacity (0 to 39, raised to 16) and a random prefill (0 to 69) vary how
    // much room is left, so growth falls before, during or not at all within the append.
    const std::int32_t initial = static_cast<std::int32_t>(random() % 40);
    const std::int32_t prefill = static_cast<std::int32_t>(random() % 70);
    u4::TU4StringBuilder viaText(initial);
    u4::TU4StringBuilder viaString(initial);
    viaText.AppendSpaces(prefill);
    viaString.AppendSpaces(prefill);
    viaText.Append(view);
    viaString.Append(u4::U4FromUTF8(view));
    ASSERT_EQ(viaText.Count(), viaString.Count());
    ASSERT_EQ(viaText.Capacity(), viaString.Capacity());
    ASSERT_EQ(Content(viaText), Content(viaString));
  }
}

TEST(TU4StringBuilder, AppendLineAddsOneLineFeed) {
  u4::TU4StringPool pool;
  u4::TU4StringBuilder b(16);
  b.AppendLine();
  EXPECT_EQ(Content(b), U"\n");
  b.AppendLine("ab");
  b.AppendLine(S(U"c"));
  b.AppendLine(static_cast<const u4::IU4String*>(nullptr));
  b.AppendLine("");
  EXPECT_EQ(Content(b), U"\nab\nc\n\n\n");
}

TEST(TU4StringBuilder, AppendIntWritesShortestDecimal) {
  const struct {
    std::int64_t value;
    std::u32string_view want;
  } kCases[] = {
      {0, U"0"},
      {7, U"7"},
      {-42, U"-42"},
      {1000000, U"1000000"},
      {INT64_MAX, U"9223372036854775807"},
      {INT64_MIN, U"-9223372036854775808"},
  };
  // INT64_MIN checks the one value whose magnitude does not fit in int64_t.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    u4::TU4StringBuilder b(16);
    b.AppendInt(c.value);
    EXPECT_EQ(Content(b), c.want);
  }
}

TEST(TU4StringBuilder, AppendHexFillsToTheMinimumDigits) {
  const struct {
    std::int64_t value;
    std::int32_t minDigits;
    std::u32string_view want;
  } kCases[] = {
      {255, 4, U"00FF"},
      {255, 0, U"FF"},
      {291, 2, U"123"},
      {0, 0, U"0"},
      {0, 1, U"0"},
      {0, 3, U"000"},
      {0, -1, U""},
      {0x1234, -5, U"1234"},
      {0xABCDEF, 1, U"ABCDEF"},
      {-1, 1, U"FFFFFFFFFFFFFFFF"},
      {-1, -1, U"FFFFFFFFFFFFFFFF"},
      {INT64_MIN, 0, U"8000000000000000"},
      {INT64_MAX, 0, U"7FFFFFFFFFFFFFFF"},
      {1, 18, U"000000000000000001"},
      {-2, 18, U"00FFFFFFFFFFFFFFFE"},
  };
  // Zeros pad up to minDigits, and more digits are written when needed. A negative value prints as
  // its 64-bit two's complement, 16 digits. Zero with minDigits -1 writes nothing, while 0x1234
  // with -5 still writes its digits.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << ", " << c.minDigits);
    u4::TU4StringBuilder b(16);
    b.AppendHex(c.value, c.minDigits);
    EXPECT_EQ(Content(b), c.want);
  }
}

TEST(TU4StringBuilder, RunsOfSpacesAndTabsGrowOnce) {
  u4::TU4StringBuilder b(16);
  b.AppendTabs(2);
  b.AppendSpaces(3);
  EXPECT_EQ(Content(b), U"\t\t   ");
  b.AppendSpaces(100);  // 105 needed: 16 -> 128 in one growth
  EXPECT_EQ(b.Capacity(), 128);
  EXPECT_EQ(b.Count(), 105);
}

// A length at or above Count does nothing; a negative one empties the text; capacity is never
// reduced.
TEST(TU4StringBuilder, TruncateOnlyShortens) {
  u4::TU4StringBuilder b(16);
  b.Append("abcdef");
  b.Truncate(10);
  EXPECT_EQ(Content(b), U"abcdef");
  b.Truncate(4);
  EXPECT_EQ(Content(b), U"abcd");
  b.Truncate(-3);
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Capacity(), 16);
  b.Append("z");
  EXPECT_EQ(Content(b), U"z");
}

TEST(TU4StringBuilder, CharsOutsideTheTextIsZero) {
  u4::TU4StringBuilder b(16);
  b.Append("ab");
  b.Truncate(1);
  for (std::int32_t index : {-1, 1, 2, 16, INT32_MIN, INT32_MAX}) EXPECT_EQ(b.Chars(index), 0u) << index;
  EXPECT_EQ(b.Chars(0), U'a');
}

// Growth to 100 doubles from the current capacity: 16 → 32 → 64 → 128, and 17 → 34 → 68 → 136.
TEST(TU4StringBuilder, EnsureCapacityDoublesTheCurrentCapacity) {
  u4::TU4StringBuilder b(16);
  b.EnsureCapacity(16);
  b.EnsureCapacity(-1);
  EXPECT_EQ(b.Capacity(), 16);
  b.EnsureCapacity(100);
  EXPECT_EQ(b.Capacity(), 128);
  u4::TU4StringBuilder b17(17);
  b17.EnsureCapacity(100);
  EXPECT_EQ(b17.Capacity(), 136);
}

// The string from ToU4String keeps its text after Clear and later appends change the builder.
TEST(TU4StringBuilder, ResultsAreCopies) {
  u4::TU4StringPool pool;
  u4::TU4StringBuilder b(16);
  b.Append("abc");
  u4::IU4String* s = b.ToU4String();
  b.Clear();
  b.Append("xyz");
  EXPECT_EQ(Of(s), Text(U"abc"));
  EXPECT_EQ(Of(b.ToU4String()), Text(U"xyz"));
}

// Sizes the doubling cannot reach below 2^31 code points raise before
// anything changes (no allocation is attempted for them).
TEST(TU4StringBuilder, SizesBeyondTheLimitRaiseAndChangeNothing) {
  const auto raises = ThrowsMessage<u4::ERangeError>(StrEq("Range check error"));
  u4::TU4StringBuilder b(16);
  b.Append("keep");
  // Doubling 16 to reach INT32_MAX would pass 2^31 - 1.
  EXPECT_THAT([&] { b.EnsureCapacity(INT32_MAX); }, raises);
  EXPECT_THAT([&] { b.EnsureCapacity(1073741825); }, raises);  // 16 * 2^27 = 2^31 is too far
  EXPECT_THAT([&] { b.AppendSpaces(INT32_MAX); }, raises);     // 4 + 2^31 - 1 does not fit
  // 4 code points already held plus INT32_MAX - 3 is 2^31, one past the limit.
  EXPECT_THAT([&] { b.AppendTabs(INT32_MAX - 3); }, raises);
  // INT32_MAX zero digits of padding would be needed.
  EXPECT_THAT([&] { b.AppendHex(1, INT32_MAX); }, raises);
  u4::TU4StringBuilder b17(17);
  EXPECT_THAT([&] { b17.EnsureCapacity(17 * (1 << 26) + 1); }, raises);  // the next doubling passes 2^31 - 1
  EXPECT_EQ(Content(b), U"keep");
  EXPECT_EQ(b.Capacity(), 16);
  EXPECT_EQ(b17.Capacity(), 17);
  // A text longer than 2147483647 bytes raises before a byte is read.
  const std::vector<char> one(1, 'a');
  // The view claims 2^31 bytes over a one-byte buffer, so only a check made before any reading
  // keeps this case in bounds.
  EXPECT_THAT([&] { b.Append(std::string_view(one.data(), std::size_t{2147483648})); }, raises);
  EXPECT_EQ(Content(b), U"keep");
}

}  // namespace
