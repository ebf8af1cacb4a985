// The block paths of the UTF-8 conversions (SSE4.2, AVX2, AVX-512) against the
// sequence loop: every test runs once with each path forced; paths the
// processor lacks are skipped.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "internal/dispatch.h"
#include "u4test.h"
#include "u4utf8.h"

namespace {

using u4::UCS4Char;
using u4::detail::TSimdLevel;

// Decodes with the single-sequence decoder alone: the rule every path must
// follow. A std::string keeps a zero byte after the text, which cuts any
// sequence short at the end.
void AppendReference(const std::string& bytes, std::vector<UCS4Char>& out) {
  for (std::size_t i = 0; i < bytes.size();) {
    UCS4Char codePoint;
    std::int32_t length;
    if (u4::U4DecodeUTF8Char(bytes.c_str() + i, codePoint, length)) out.push_back(codePoint);
    i += static_cast<std::size_t>(length);
  }
}

std::vector<UCS4Char> Reference(const std::string& bytes) {
  std::vector<UCS4Char> out;
  AppendReference(bytes, out);
  return out;
}

bool ReferenceIsValid(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    UCS4Char codePoint;
    std::int32_t length;
    if (!u4::U4DecodeUTF8Char(bytes.c_str() + i, codePoint, length)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string ReferenceEncode(const std::vector<UCS4Char>& codePoints) {
  std::string out;
  for (const UCS4Char v : codePoints) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(u4::U4EncodeUTF8Char(v, bytes)));
  }
  return out;
}

// Decodes through the library into a heap block of exactly the size of the
// result (and reads the text from a block of exactly its size), so that
// AddressSanitizer reports any access past either.
std::vector<UCS4Char> Decode(const std::string& bytes) {
  const std::vector<char> exact(bytes.begin(), bytes.end());
  const std::string_view text(exact.data(), exact.size());
  const std::size_t count = u4::detail::CountUTF8(text);
  std::vector<UCS4Char> out(count);
  EXPECT_EQ(u4::detail::DecodeUTF8(text, out.data(), count), count);
  return out;
}

bool IsValid(const std::string& bytes) {
  const std::vector<char> exact(bytes.begin(), bytes.end());
  return u4::U4IsValidUTF8(std::string_view(exact.data(), exact.size()));
}

std::string Encode(const std::vector<UCS4Char>& codePoints) {
  return u4::detail::EncodeUTF8(codePoints.data(), codePoints.size()).Bytes();
}

class UTF8Paths : public testing::TestWithParam<TSimdLevel> {
 protected:
  void SetUp() override {
    if (!FForced.Forced()) GTEST_SKIP() << "the processor lacks this path";
  }

 private:
  const u4::detail::TForcedLevel FForced{GetParam()};
};

// Each byte string of up to three bytes, followed by 1 to 4 ASCII letters so
// that it lands at every offset of a block; a letter always ends whatever
// came before, so the text decodes to the pieces' results in a row. One text
// per first byte.
TEST_P(UTF8Paths, DecodesEveryByteStringUpToThreeBytes) {
  for (int first = 0; first < 256; ++first) {
    std::string text;
    std::vector<UCS4Char> expected;
    int gap = 0;
    auto add = [&](const std::string& piece) {
      gap = gap % 4 + 1;
      text += piece;
      text.append(static_cast<std::size_t>(gap), 'a');
      AppendReference(piece, expected);
      expected.insert(expected.end(), static_cast<std::size_t>(gap), U'a');
    };
    const char c0 = static_cast<char>(first);
    add(std::string(1, c0));
    for (int second = 0; second < 256; ++second) {
      const char c1 = static_cast<char>(second);
      add(std::string{c0, c1});
      for (int third = 0; third < 256; ++third) add(std::string{c0, c1, static_cast<char>(third)});
    }
    ASSERT_EQ(Decode(text), expected) << "first byte " << first;
  }
}

// Validation of each byte string of up to three bytes inside ASCII text long
// enough for the block paths, at offsets that move through the blocks.
TEST_P(UTF8Paths, ValidatesEveryByteStringUpToThreeBytes) {
  std::vector<char> frame(96, 'a');
  const std::string_view text(frame.data(), frame.size());
  std::size_t at = 0;
  for (std::uint32_t n = 0; n < (1u << 24); ++n) {
    for (std::size_t length = 1; length <= 3; ++length) {
      if (length < 3 && (n >> 8 * length) != 0) continue;
      const std::string piece{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16)};
      const std::string cut = piece.substr(0, length);
      at = (at + 7) % 93;
      std::copy(cut.begin(), cut.end(), frame.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(u4::U4IsValidUTF8(text), ReferenceIsValid(cut))
          << "bytes " << std::hex << n << " at " << std::dec << at;
      std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(at), length, 'a');
    }
  }
}

TEST_P(UTF8Paths, EveryCodePointRoundTrips) {
  std::vector<UCS4Char> all;
  for (UCS4Char v = 0; v <= 0x10FFFF; ++v) {
    if (v < 0xD800 || v > 0xDFFF) all.push_back(v);
  }
  const std::string bytes = ReferenceEncode(all);
  EXPECT_EQ(Encode(all), bytes);
  EXPECT_TRUE(IsValid(bytes));
  EXPECT_EQ(Decode(bytes), all);
}

// The ways a text goes wrong, put at every offset of a 64-byte stretch (so
// at every position relative to 16-, 32- and 64-byte blocks) of random valid
// text in several scripts.
TEST_P(UTF8Paths, InvalidBytesAtEveryBlockOffsetAgreeWithTheReference) {
  const std::string_view kFaults[] = {
      "\x80",
      "\xBF",
      "\xC0",
      "\xC1\xBF",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xC3\xC3",
      "\xE2\x82\xE2\x82\xAC",
      "\x80\x80\x80\x80",
  };
  const char32_t kAlphabet[] = {U'a', U' ',  U'z',  U'é', U'ß', U'ж',     U'Ω',
                                U'€', U'中', U'語', U'😀', U'𝄞', 0x10FFFF, 0x7F};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 1);
  for (int round = 0; round < 6; ++round) {
    std::vector<UCS4Char> codePoints;
    for (int i = 0; i < 120; ++i) codePoints.push_back(kAlphabet[pick(random)]);
    if (round % 2 == 1) codePoints.insert(codePoints.begin(), 64, U'x');  // a block of ASCII first
    const std::string valid = ReferenceEncode(codePoints);
    ASSERT_EQ(Decode(valid), codePoints);
    for (const std::string_view fault : kFaults) {
      for (std::size_t offset = 0; offset < 64 + fault.size(); ++offset) {
        for (const bool replace : {false, true}) {
          std::string text = valid;
          const std::size_t at = 64 + offset;
          if (replace) {
            text.replace(at, fault.size(), fault);
          } else {
            text.insert(at, fault);
          }
          ASSERT_EQ(Decode(text), Reference(text)) << "round " << round << " offset " << offset;
          ASSERT_EQ(IsValid(text), ReferenceIsValid(text)) << "round " << round << " offset " << offset;
        }
      }
    }
  }
}

TEST_P(UTF8Paths, RandomBytesAgreeWithTheReference) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = random() % 300;
    // Bytes that lean towards lead and continuation bytes, so that valid
    // sequences turn up among the invalid ones.
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto r = static_cast<std::uint32_t>(random());
      const int kind = static_cast<int>(r % 4);
      const auto low = static_cast<int>(r >> 8);
      text += static_cast<char>(kind == 0   ? low % 0x80
                                : kind == 1 ? 0x80 | low % 0x40
                                : kind == 2 ? 0xC0 | low % 0x40
                                            : low);
    }
    ASSERT_EQ(Decode(text), Reference(text)) << "round " << round;
    ASSERT_EQ(IsValid(text), ReferenceIsValid(text)) << "round " << round;
  }
}

TEST_P(UTF8Paths, ValidTextCutAnywhereAgreesWithTheReference) {
  const std::string text = "Voilà: ça coûte 5 € — Съешь ещё этих булок 我能吞下玻璃 😀🎉👍 end of text, and more ASCII!";
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const std::string cut = text.substr(0, length);
    const std::vector<UCS4Char> expected = Reference(cut);
    ASSERT_EQ(Decode(cut), expected) << length;
    ASSERT_EQ(IsValid(cut), ReferenceIsValid(cut)) << length;
    ASSERT_EQ(Of(u4::U4FromUTF8(cut)).value(), std::u32string(expected.begin(), expected.end())) << length;
  }
}

// Code points of every length, surrogates and values above U+10FFFF (which
// become U+FFFD), at every offset of the 8- and 16-lane blocks.
TEST_P(UTF8Paths, EncodesAgreeWithTheReferenceAtEveryOffset) {
  const UCS4Char kOdd[] = {0x80,    0x7FF,    0x800,    0xD800,     0xDFFF,     0xFFFF,
                           0x10000, 0x10FFFF, 0x110000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  std::mt19937 random(3);
  // In ASCII with other code points sprinkled in, or in a run of ASCII long
  // enough to take the short way round it.
  for (const bool sprinkled : {true, false}) {
    for (const UCS4Char odd : kOdd) {
      for (std::size_t offset = 0; offset < 150; ++offset) {
        std::vector<UCS4Char> codePoints(150, U'a');
        for (std::size_t i = 0; sprinkled && i < codePoints.size(); i += 1 + random() % 6)
          codePoints[i] = static_cast<UCS4Char>(random() % 0x800);
        codePoints[offset] = odd;
        const std::vector<UCS4Char> exact(codePoints);
        ASSERT_EQ(Encode(exact), ReferenceEncode(exact)) << std::hex << odd << " at " << std::dec << offset;
      }
    }
  }
  for (int round = 0; round < 2000; ++round) {
    std::vector<UCS4Char> codePoints(random() % 100);
    for (UCS4Char& v : codePoints) {
      const auto r = static_cast<std::uint32_t>(random());
      v = r % 5 == 0 ? r : r % 5 == 1 ? r % 0x80 : r % 5 == 2 ? r % 0x800 : r % 5 == 3 ? r % 0x10000 : r % 0x110000;
    }
    ASSERT_EQ(Encode(codePoints), ReferenceEncode(codePoints)) << "round " << round;
  }
  // Below U+10000 only, of all three lengths: blocks without 4-byte forms.
  for (int round = 0; round < 500; ++round) {
    std::vector<UCS4Char> codePoints(random() % 100);
    for (UCS4Char& v : codePoints) {
      const auto r = static_cast<std::uint32_t>(random());
      v = r % 3 == 0 ? r % 0x80 : r % 3 == 1 ? r % 0x800 : r % 0x10000;
    }
    ASSERT_EQ(Encode(codePoints), ReferenceEncode(codePoints)) << "BMP round " << round;
  }
}

// Long texts: results made in the string's own block (sized by a count)
// and texts whose invalid bytes make a quick count too large, by a little or
// by far (the result is copied into a block of its size).
TEST_P(UTF8Paths, LongTextsAgreeWithTheReference) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += i % 97 == 0 ? "\xE2\x82" : "Ωmega 中文 text 😀 ";
  std::string mostlyInvalid;
  for (int i = 0; i < 2000; ++i) mostlyInvalid += i % 3 == 0 ? "\xE2\x82z" : "\xFF\xC0\xF5";
  for (const std::string* bytes : {&text, &mostlyInvalid}) {
    const std::vector<UCS4Char> expected = Reference(*bytes);
    const u4::IU4String* s = u4::U4FromUTF8(*bytes);
    EXPECT_EQ(Of(s).value(), std::u32string(expected.begin(), expected.end()));
    EXPECT_EQ(s->Data()[0], static_cast<std::uint32_t>(s->Length())) << "the count word";
    EXPECT_EQ(u4::detail::CountUTF8(*bytes), expected.size());
  }
  EXPECT_FALSE(u4::U4IsValidUTF8(text));
  const std::string ascii(100000, 'q');
  EXPECT_TRUE(u4::U4IsValidUTF8(ascii));
  EXPECT_EQ(u4::U4ToUTF8(u4::U4FromUTF8(ascii)).Bytes(), ascii);
}

std::string PathName(const testing::TestParamInfo<TSimdLevel>& info) {
  switch (info.param) {
    case TSimdLevel::kScalar:
      return "Scalar";
    case TSimdLevel::kSSE42:
      return "SSE42";
    case TSimdLevel::kAVX2:
      return "AVX2";
    case TSimdLevel::kAVX512:
      return "AVX512";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EachPath, UTF8Paths,
                         testing::Values(TSimdLevel::kScalar, TSimdLevel::kSSE42, TSimdLevel::kAVX2,
                                         TSimdLevel::kAVX512),
                         PathName);

}  // namespace
