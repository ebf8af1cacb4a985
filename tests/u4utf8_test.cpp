/*
 * Tests for turning UTF-8 bytes into code points and back. It covers the single-sequence decoder
 * in its pointer and view forms, the encoder, the buffer decoders that drop or replace bad bytes,
 * the validity and bad-byte reports, and the byte string type. Most inputs are copied into heap
 * blocks of exactly their size, so AddressSanitizer catches any read past the end. Seeded random
 * texts compare the buffer decoders against the single-sequence decoder and the reference module.
 * Tests that make strings first open a TU4StringPool.
 */
#include "u4utf8.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "u4test.h"
#include "utf_reference.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// The exact bytes of `text` in a heap block of their own size, so that
// AddressSanitizer reports any read past the end.
std::vector<char> ExactCopy(std::string_view text) { return std::vector<char>(text.begin(), text.end()); }

// Has no terminating zero byte, so a decoder given this view learns where the text ends only from
// its size.
std::string_view View(const std::vector<char>& bytes) { return {bytes.data(), bytes.size()}; }

// Of yields an optional. value() throws when it holds nothing, so a null handle here fails the
// test loudly instead of comparing as empty.
std::u32string Utf32(const u4::IU4String* s) { return Of(s).value(); }

// True for 0 to 0x10FFFF except the surrogates 0xD800 to 0xDFFF. For example 0xD7FF and 0xE000
// pass, but 0xDFFF and 0x110000 do not.
bool IsScalarValue(std::uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// A string that hides its storage: Data is null, so readers must use GetChar.
using THiddenString = TForeignText;

// The table fixes the contract for each result. A failed sequence always reports length 1. A bad
// byte pattern reports code point 0, while overlong forms, surrogates and values above U+10FFFF
// report the value they would decode to.
TEST(U4DecodeUTF8Char, DecodesOrRejectsOneSequence) {
  const struct {
    std::string_view bytes;
    bool ok;
    u4::UCS4Char codePoint;
    std::int32_t length;
  } kCases[] = {
      {std::string_view("\0", 1), true, 0x00, 1},
      {"\x41", true, 0x41, 1},
      {"\x7F", true, 0x7F, 1},
      {"\xC2\x80", true, 0x80, 2},
      {"\xC3\xA9", true, 0xE9, 2},
      {"\xDF\xBF", true, 0x7FF, 2},
      {"\xE0\xA0\x80", true, 0x800, 3},
      {"\xED\x9F\xBF", true, 0xD7FF, 3},
      {"\xEE\x80\x80", true, 0xE000, 3},
      {"\xEF\xBF\xBF", true, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", true, 0x10000, 4},
      {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      // Wrong byte patterns: code point 0.
      {"\x80", false, 0, 1},
      {"\xBF", false, 0, 1},
      {"\xF8\x88\x80\x80\x80", false, 0, 1},
      {"\xFF", false, 0, 1},
      {"\xC3\x41", false, 0, 1},
      {"\xC3\xC3", false, 0, 1},
      {"\xE2\x82", false, 0, 1},  // cut short by the zero byte after the text
      {"\xE2\x41\xAC", false, 0, 1},
      {"\xF0\x9F\x98", false, 0, 1},
      // Overlong forms, surrogates and values above U+10FFFF: the value.
      {"\xC0\x80", false, 0x00, 1},
      {"\xC1\xBF", false, 0x7F, 1},
      {"\xE0\x9F\xBF", false, 0x7FF, 1},
      {"\xED\xA0\x80", false, 0xD800, 1},
      {"\xED\xBF\xBF", false, 0xDFFF, 1},
      {"\xF0\x8F\xBF\xBF", false, 0xFFFF, 1},
      {"\xF4\x90\x80\x80", false, 0x110000, 1},
      {"\xF7\xBF\xBF\xBF", false, 0x1FFFFF, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::string text(c.bytes);  // keeps a zero byte after the text
    // Neither sentinel is expected by any case, so a call that leaves an output unwritten fails
    // the test.
    u4::UCS4Char codePoint = 0xDEADBEEF;
    std::int32_t length = -7;
    EXPECT_EQ(u4::U4DecodeUTF8Char(text.c_str(), codePoint, length), c.ok);
    EXPECT_EQ(codePoint, c.codePoint);
    EXPECT_EQ(length, c.length);
  }
}

// The last case ends in a zero byte, which is not a continuation byte either, so the decoder must
// stop there as well.
TEST(U4DecodeUTF8Char, StopsReadingAtTheFirstNonContinuationByte) {
  // No zero byte follows these blocks: a read past the non-continuation byte
  // is an over-read that AddressSanitizer reports.
  for (std::string_view bytes :
       {std::string_view("\xE2\x41", 2), std::string_view("\xF0\x9F\x41", 3), std::string_view("\xC3\0", 2)}) {
    const std::vector<char> exact = ExactCopy(bytes);
    u4::UCS4Char codePoint = 1;
    std::int32_t length = 0;
    // Even though the lead byte announces two or three more bytes, the decoder must give up after
    // reading the first non-continuation byte.
    EXPECT_FALSE(u4::U4DecodeUTF8Char(exact.data(), codePoint, length));
    EXPECT_EQ(codePoint, 0u);
    EXPECT_EQ(length, 1);
  }
}

// The call is wrapped in a lambda because ThrowsMessage checks a callable. Null input must raise
// the generic range error.
TEST(U4DecodeUTF8Char, NullPointerRaisesRangeError) {
  u4::UCS4Char codePoint;
  std::int32_t length;
  EXPECT_THAT([&] { u4::U4DecodeUTF8Char(nullptr, codePoint, length); },
              ThrowsMessage<u4::ERangeError>(StrEq("Range check error")));
}

// The buffer is pre-filled with 0xAA so the loop at the end can see whether any byte past the
// returned count was touched.
TEST(U4EncodeUTF8Char, WritesOnlyTheBytesItCounts) {
  const struct {
    u4::UCS4Char codePoint;
    std::string_view bytes;
  } kCases[] = {
      {0x00, std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},  // surrogates are encoded as they are
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},  // above the range: U+FFFD
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.codePoint);
    char out[4];
    std::memset(out, 0xAA, sizeof out);
    const std::int32_t n = u4::U4EncodeUTF8Char(c.codePoint, out);
    // ASSERT rather than EXPECT, so the comparison below never builds a view of a length the
    // encoder did not report.
    ASSERT_EQ(n, static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(std::string_view(out, c.bytes.size()), c.bytes);
    for (std::size_t k = c.bytes.size(); k < 4; ++k) EXPECT_EQ(static_cast<unsigned char>(out[k]), 0xAA) << k;
  }
}

// There are 1,112,064 scalar values: 0x110000 values minus the 0x800 surrogates. Each must encode
// and then decode back to the same value and the same length.
TEST(U4EncodeUTF8Char, EveryScalarValueRoundTrips) {
  for (std::uint32_t v = 0; v <= 0x10FFFF; ++v) {
    // Surrogates are skipped because the encoder writes them but the decoder refuses them, as a
    // later test shows.
    if (!IsScalarValue(v)) continue;
    char out[4];
    const std::int32_t n = u4::U4EncodeUTF8Char(v, out);
    // Decode from an exact copy followed by a zero byte, as a string keeps it.
    const std::string text(out, static_cast<std::size_t>(n));
    u4::UCS4Char back = 0;
    std::int32_t length = 0;
    // ASSERT stops at the first failing value instead of reporting up to a million failures.
    ASSERT_TRUE(u4::U4DecodeUTF8Char(text.c_str(), back, length)) << v;
    ASSERT_EQ(back, v);
    ASSERT_EQ(length, n);
  }
}

// Builds the expected code points and their UTF-8 bytes side by side. It then checks decoding,
// validity, re-encoding to the same bytes, and the code page of the result.
TEST(U4FromUTF8, AllScalarValuesInOneTextRoundTrip) {
  u4::TU4StringPool pool;
  std::u32string all;
  std::string bytes;
  for (std::uint32_t v = 0; v <= 0x10FFFF; ++v) {
    if (!IsScalarValue(v)) continue;
    all.push_back(static_cast<char32_t>(v));
    char out[4];
    bytes.append(out, static_cast<std::size_t>(u4::U4EncodeUTF8Char(v, out)));
  }
  // The last sequence, U+10FFFF, ends exactly at the block's end, so its four-byte read is
  // bounds-checked.
  const std::vector<char> exact = ExactCopy(bytes);
  u4::IU4String* s = u4::U4FromUTF8(View(exact));
  EXPECT_TRUE(Utf32(s) == all);
  EXPECT_TRUE(u4::U4IsValidUTF8(View(exact)));
  const u4::TU4ByteString back = u4::U4ToUTF8(s);
  EXPECT_TRUE(back.Bytes() == bytes);
  EXPECT_EQ(back.CodePage(), 65001);
}

// Each bad byte is dropped on its own and decoding resumes at the next byte. For ED A0 80, ED
// fails with length 1, and A0 and 80 then fail as lone continuation bytes.
TEST(U4FromUTF8, DropsInvalidBytesOneAtATime) {
  u4::TU4StringPool pool;
  const struct {
    std::string_view bytes;
    std::u32string_view want;
  } kCases[] = {
      {"", U""},
      {"\x41\xFF\x42", U"AB"},
      {"\x41\xE2\x82", U"A"},  // cut short by the end
      {std::string_view("\x41\x00\x42", 3), std::u32string_view(U"A\0B", 3)},
      {"\xED\xA0\x80", U""},  // a surrogate: each byte dropped in turn
      {"\xC1\xBF\x41", U"A"},
      {"\xE2\x82\xAC\xE2\x82", U"\u20AC"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
      {"\xC3\xE2\x82\xAC", U"\u20AC"},  // the dropped lead does not swallow the next sequence
      {"\xE2\x82\xE2\x82\xAC", U"\u20AC"},
      {"\x80\x80\x80\x41", U"A"},
      {"Hello, \xD0\xBC\xD0\xB8\xD1\x80!", U"Hello, мир!"},
      // Long enough for the eight-byte ASCII path, with a break in each position.
      {"abcdefgh\xC3\xA9ijklmnop", U"abcdefghéijklmnop"},
      {"abcdefg\xC3\xA9hijklmnop", U"abcdefgéhijklmnop"},
      {"abcdefghijklm\xE2\x82", U"abcdefghijklm"},
      {"abcdefghijkl\xF0\x9F\x98", U"abcdefghijkl"},
      {"abcdefghijk\xF0\x9F\x98\x80", U"abcdefghijk\U0001F600"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<char> exact = ExactCopy(c.bytes);
    u4::IU4String* s = u4::U4FromUTF8(View(exact));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Utf32(s), c.want);
    // An empty result is expected to have no storage at all, not a zero-length block.
    if (c.want.empty()) {
      EXPECT_EQ(s->Data(), nullptr);
    }
  }
}

// Differential check of the buffer decoder and the validity test against the
// single-sequence decoder, over random texts of likely and unlikely bytes.
TEST(U4FromUTF8, AgreesWithTheSingleSequenceDecoderOnRandomBytes) {
  u4::TU4StringPool pool;
  const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
  // Each trial seeds its own generator with the trial number, so a failure can be replayed from
  // the number in the trace.
  for (std::uint32_t trial = 0; trial < 10000; ++trial) {
    SCOPED_TRACE(trial);
    std::mt19937 random(trial);
    // Mostly short texts; every tenth one long enough to be decoded straight
    // into the string's block rather than on the stack.
    const std::size_t size = trial % 10 == 0 ? 200 + random() % 2000 : random() % 40;
    // Some texts mostly ASCII (long runs), some mostly other bytes.
    const std::uint32_t asciiSixteenths = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 12 : 15;
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      const bool ascii = random() % 16 < asciiSixteenths;
      bytes.push_back(static_cast<char>(ascii ? 'a' : kBytes[random() % std::size(kBytes)]));
    }
    std::u32string want;
    bool valid = true;
    // The expected result advances by the reported length, which is 1 on failure, so it applies
    // the same drop-one-byte rule. c_str() supplies the zero byte that stops a sequence cut off by
    // the end.
    for (std::size_t i = 0; i < bytes.size();) {
      u4::UCS4Char codePoint;
      std::int32_t length;
      if (u4::U4DecodeUTF8Char(bytes.c_str() + i, codePoint, length)) {
        want.push_back(static_cast<char32_t>(codePoint));
      } else {
        valid = false;
      }
      i += static_cast<std::size_t>(length);
    }
    const std::vector<char> exact = ExactCopy(bytes);
    ASSERT_EQ(Utf32(u4::U4FromUTF8(View(exact))), want) << testing::PrintToString(bytes);
    // The pointer-and-count form must agree with the view form on the same bytes.
    ASSERT_EQ(Utf32(u4::U4FromUTF8Buffer(exact.data(), static_cast<std::int64_t>(exact.size()))), want);
    ASSERT_EQ(u4::U4IsValidUTF8(View(exact)), valid) << testing::PrintToString(bytes);
  }
}

// Two bytes of the euro sign are a cut-off sequence and give nothing. A zero, negative or minimal
// count, or a null pointer, must still give a present, empty string.
TEST(U4FromUTF8Buffer, StopsAtTheByteCount) {
  u4::TU4StringPool pool;
  const char euro[] = "\xE2\x82\xAC";
  EXPECT_EQ(Utf32(u4::U4FromUTF8Buffer(euro, 2)), U"");
  EXPECT_EQ(Utf32(u4::U4FromUTF8Buffer(euro, 3)), U"\u20AC");
  for (std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
    u4::IU4String* s = u4::U4FromUTF8Buffer(euro, count);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length(), 0);
  }
  u4::IU4String* fromNull = u4::U4FromUTF8Buffer(nullptr, 5);
  ASSERT_NE(fromNull, nullptr);
  EXPECT_EQ(fromNull->Length(), 0);
}

// 2147483648 is 2^31, one past the largest signed 32-bit value. Any count from there up must raise
// before a single byte is read.
TEST(U4FromUTF8Buffer, LongerThanTheLimitRaisesBeforeReading) {
  // One real byte: any read beyond it would be caught by AddressSanitizer.
  const std::vector<char> one(1, 'a');
  const auto raises = ThrowsMessage<u4::ERangeError>(StrEq("Range check error"));
  EXPECT_THAT([&] { u4::U4FromUTF8Buffer(one.data(), std::int64_t{2147483648}); }, raises);
  EXPECT_THAT([&] { u4::U4FromUTF8Buffer(one.data(), INT64_MAX); }, raises);
  // The oversized view only spans the one real byte in name; the call must reject its size before
  // touching memory.
  EXPECT_THAT([&] { u4::U4FromUTF8(std::string_view(one.data(), std::size_t{2147483648})); }, raises);
  EXPECT_THAT([&] { u4::U4IsValidUTF8(std::string_view(one.data(), std::size_t{2147483648})); }, raises);
}

// A value above U+10FFFF becomes EF BF BD. A null handle gives empty bytes with the same code page
// as any other result.
TEST(U4ToUTF8, EncodesEveryCodePoint) {
  u4::TU4StringPool pool;
  const struct {
    std::u32string_view in;
    std::string_view want;
  } kCases[] = {
      {U"", ""},
      {U"A\u20AC", "\x41\xE2\x82\xAC"},
      {std::u32string_view(U"a\0b", 3), std::string_view("a\0b", 3)},
      {U"Hello, мир!", "Hello, \xD0\xBC\xD0\xB8\xD1\x80!"},
      {U"\U0001F600\u00E9", "\xF0\x9F\x98\x80\xC3\xA9"},
      {U"\x110000", "\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(c.in)));
    const u4::TU4ByteString out = u4::U4ToUTF8(S(c.in));
    EXPECT_EQ(out.Bytes(), c.want);
    EXPECT_EQ(out.CodePage(), 65001);
    // A string that hides its storage gives the same bytes through GetChar.
    const THiddenString hidden{std::u32string(c.in)};
    EXPECT_EQ(u4::U4ToUTF8(&hidden).Bytes(), c.want);
  }
  const u4::TU4ByteString none = u4::U4ToUTF8(nullptr);
  EXPECT_TRUE(none.Bytes().empty());
  EXPECT_EQ(none.CodePage(), 65001);
}

TEST(U4ToUTF8, SurrogatesAreWrittenAndThenRefusedByTheDecoder) {
  u4::TU4StringPool pool;
  const u4::TU4ByteString out = u4::U4ToUTF8(S(U"a\xD800z"));
  EXPECT_EQ(out.Bytes(), "a\xED\xA0\x80z");
  // The byte string is passed where a view is expected, as the conversion checked in the
  // TU4ByteString test allows.
  EXPECT_FALSE(u4::U4IsValidUTF8(out));
  // All three bytes of the surrogate are dropped one at a time, leaving only the letters around
  // it.
  EXPECT_EQ(Utf32(u4::U4FromUTF8(out)), U"az");
}

// The 16-letter prefixes put the final sequence after a long ASCII run. With 15 letters, the
// cut-off E2 82 starts at offset 15 and runs into the end.
TEST(U4IsValidUTF8, AcceptsOnlyWholeValidSequences) {
  const struct {
    std::string_view bytes;
    bool valid;
  } kCases[] = {
      {"", true},
      {"\x41\xE2\x82\xAC", true},
      {std::string_view("\0", 1), true},
      {"abcdefghijklmnop\xF4\x8F\xBF\xBF", true},
      {"\xE2\x82", false},
      {"\xC0\x80", false},
      {"\x80", false},
      {"abcdefghijklmnop\xF4\x90\x80\x80", false},
      {"abcdefghijklmno\xE2\x82", false},
      {"\xED\xA0\x80", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<char> exact = ExactCopy(c.bytes);
    EXPECT_EQ(u4::U4IsValidUTF8(View(exact)), c.valid);
  }
}

TEST(TU4ByteString, DefaultIsEmptyUTF8AndViewsItsBytes) {
  const u4::TU4ByteString empty;
  EXPECT_EQ(empty.Bytes(), "");
  EXPECT_EQ(empty.CodePage(), 65001);
  // Built from a std::string so the embedded zero byte is kept, giving four bytes rather than two.
  const u4::TU4ByteString text(std::string("ab\0c", 4));
  const std::string_view view = text;
  EXPECT_EQ(view, std::string_view("ab\0c", 4));
  // The index is one past the last byte, and the test expects a zero byte stored there.
  EXPECT_EQ(text.Bytes().c_str()[4], '\0');  // a zero byte follows the bytes
}

// Unlike the pointer form, an empty view has nothing to read. It fails with code point 0 and
// length 0, instead of decoding a terminator as U+0000.
TEST(U4DecodeUTF8Char, ViewReadsNothingPastItsEndAndAgreesWithThePointerForm) {
  const struct {
    std::string_view bytes;
    bool ok;
    u4::UCS4Char codePoint;
    std::int32_t length;
  } kCases[] = {
      {"", false, 0, 0},         {"\xE2\x82\xAC", true, 0x20AC, 3},
      {"\xE2\x82", false, 0, 1}, {"\xF0\x9F\x98", false, 0, 1},
      {"\xF0", false, 0, 1},     {"\xED\xA0\x80", false, 0xD800, 1},
      {"AB", true, 0x41, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<char> exact = ExactCopy(c.bytes);
    u4::UCS4Char codePoint = 0xDEADBEEF;
    std::int32_t length = -7;
    EXPECT_EQ(u4::U4DecodeUTF8Char(View(exact), codePoint, length), c.ok);
    EXPECT_EQ(codePoint, c.codePoint);
    EXPECT_EQ(length, c.length);
  }
  // Every prefix of sequences of likely bytes: the view ends where the zero
  // byte after a std::string would, so both forms agree.
  const unsigned char kBytes[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC1, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xF5};
  for (const unsigned char b0 : kBytes) {
    for (const unsigned char b1 : kBytes) {
      for (const unsigned char b2 : kBytes) {
        for (const unsigned char b3 : kBytes) {
          const char all[4] = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                               static_cast<char>(b3)};
          // With 14 table bytes this compares 14^4 × 4 = 153,664 prefixes.
          for (std::size_t size = 1; size <= 4; ++size) {
            // The table holds no zero byte, so the pointer form stops at the std::string's
            // terminator, exactly where the view ends.
            const std::string withZero(all, size);
            const std::vector<char> exact = ExactCopy(withZero);
            u4::UCS4Char viewPoint, pointerPoint;
            std::int32_t viewLength, pointerLength;
            ASSERT_EQ(u4::U4DecodeUTF8Char(View(exact), viewPoint, viewLength),
                      u4::U4DecodeUTF8Char(withZero.c_str(), pointerPoint, pointerLength));
            ASSERT_EQ(viewPoint, pointerPoint);
            ASSERT_EQ(viewLength, pointerLength);
          }
        }
      }
    }
  }
}

// Each maximal subpart of a bad sequence becomes one U+FFFD. For example, F0 9F 98 41 F0 9F gives
// one U+FFFD for F0 9F 98 (cut off by 41), then A, then one for F0 9F (cut off by the end).
TEST(U4FromUTF8Replacing, EachMaximalSubpartBecomesOneReplacementCharacter) {
  u4::TU4StringPool pool;
  const struct {
    std::string_view bytes;
    std::u32string_view want;
  } kCases[] = {
      {"", U""},
      {"caf\xE9 na\xEFve r\xE9sum\xE9", U"caf\uFFFD na\uFFFDve r\uFFFDsum\uFFFD"},  // Latin-1 read as UTF-8
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xE2\x82\x41", U"\uFFFDA"},
      {"\xE2\x82", U"\uFFFD"},  // cut short by the end
      {"\xF0\x9F\x98", U"\uFFFD"},
      {"\xF0\x9F\x98\x41\xF0\x9F", U"\uFFFDA\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate: ED A0 begins nothing valid
      {"\xED\x9F\xBF", U"\uD7FF"},
      {"\xC0\x80", U"\uFFFD\uFFFD"},  // overlong
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"\xE0\xA0", U"\uFFFD"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF4\x8F\xBF", U"\uFFFD"},
      {"\x80\xBF", U"\uFFFD\uFFFD"},
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC3\xE2\x82\xAC", U"\uFFFD\u20AC"},
      // Unicode's example of the practice: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", U"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {std::string_view("\0\xFF", 2), std::u32string_view(U"\0\uFFFD", 2)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<char> exact = ExactCopy(c.bytes);
    u4::IU4String* s = u4::U4FromUTF8Replacing(View(exact));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Utf32(s), c.want);
    // The same table pins the reference decoder, so the random test below compares against
    // something checked here.
    EXPECT_EQ(reference::DecodeReplacing(c.bytes), c.want);
  }
}

// The first bad offset is -1 when every byte decodes. The count covers every byte the dropping
// decoder drops. For "ab" E2 82, E2 at offset 2 fails and 82 is a lone continuation byte, giving
// first 2 and count 2.
TEST(U4FirstInvalidUTF8, FindsTheFirstDroppedByteAndCountsThemAll) {
  const struct {
    std::string_view bytes;
    std::int64_t first;
    std::int64_t count;
  } kCases[] = {
      {"", -1, 0},
      {"caf\xE9 na\xEFve r\xE9sum\xE9", 3, 4},
      {"na\xC3\xAFve", -1, 0},
      {"\xED\xA0\x80", 0, 3},
      {"ab\xE2\x82", 2, 2},
      {"\xE2\x82\xE2\x82\xAC", 0, 2},
      {"\xF0\x9F\x98\x80\x80", 4, 1},
      {"abcdefghijklmnop\xC1\xBF", 16, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<char> exact = ExactCopy(c.bytes);
    EXPECT_EQ(u4::U4FirstInvalidUTF8(View(exact)), c.first);
    EXPECT_EQ(u4::U4InvalidUTF8Count(View(exact)), c.count);
  }
}

// The reports and the U+FFFD rule against the references, and against the
// dropping decoder: the bytes it keeps are exactly those of the code points
// it makes.
TEST(U4FromUTF8Replacing, AgreesWithTheReferencesOnRandomBytes) {
  u4::TU4StringPool pool;
  const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
  // The texts come from the same generator recipe as the earlier random test, over 5000 trials.
  for (std::uint32_t trial = 0; trial < 5000; ++trial) {
    std::mt19937 random(trial);
    const std::size_t size = trial % 10 == 0 ? 200 + random() % 2000 : random() % 40;
    const std::uint32_t asciiSixteenths = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 12 : 15;
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      const bool ascii = random() % 16 < asciiSixteenths;
      bytes.push_back(static_cast<char>(ascii ? 'a' : kBytes[random() % std::size(kBytes)]));
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::vector<char> exact = ExactCopy(bytes);
    ASSERT_EQ(Utf32(u4::U4FromUTF8Replacing(View(exact))), reference::DecodeReplacing(bytes));
    const reference::TDropped dropped = reference::Dropped(bytes);
    ASSERT_EQ(u4::U4FirstInvalidUTF8(View(exact)), dropped.first);
    ASSERT_EQ(u4::U4InvalidUTF8Count(View(exact)), dropped.count);
    // Every code point kept came from a well-formed sequence that re-encodes to the same bytes. So
    // the bytes lost in the round trip are exactly the bytes dropped.
    const std::size_t kept = u4::U4ToUTF8(u4::U4FromUTF8(View(exact))).Bytes().size();
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size() - kept), dropped.count);
  }
}

}  // namespace
