// UTF-8 decoding of any bytes: never raises, agrees with an independent
// reference decoder (on every path the processor has, on a prefix cut inside
// a sequence, and sequence by sequence through U4DecodeUTF8Char), re-encodes
// to bytes that decode to the same code points, and reports validity exactly
// when no byte was dropped.
// The same bytes read as 32-bit words encode to text that decodes back to
// them, with surrogates dropped and values above U+10FFFF as U+FFFD.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "internal/dispatch.h"

namespace {

// The well-formed byte sequences of UTF-8, by ranges: at each position a
// well-formed sequence is taken whole, anything else drops one byte.
std::size_t WellFormedLength(const std::uint8_t* p, std::size_t left, char32_t& out) {
  auto in = [](std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; };
  const std::uint8_t b0 = p[0];
  if (b0 <= 0x7F) {
    out = b0;
    return 1;
  }
  std::uint8_t lo = 0x80, hi = 0xBF;
  std::size_t n = 0;
  if (in(b0, 0xC2, 0xDF)) {
    n = 2;
  } else if (b0 == 0xE0) {
    n = 3, lo = 0xA0;
  } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
    n = 3;
  } else if (b0 == 0xED) {
    n = 3, hi = 0x9F;
  } else if (b0 == 0xF0) {
    n = 4, lo = 0x90;
  } else if (in(b0, 0xF1, 0xF3)) {
    n = 4;
  } else if (b0 == 0xF4) {
    n = 4, hi = 0x8F;
  } else {
    return 0;
  }
  if (left < n || !in(p[1], lo, hi)) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (!in(p[i], 0x80, 0xBF)) return 0;
  }
  char32_t v = b0 & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) v = (v << 6) | (p[i] & 0x3Fu);
  out = v;
  return n;
}

std::u32string ReferenceDecode(const std::uint8_t* data, std::size_t size, bool& dropped) {
  std::u32string out;
  dropped = false;
  for (std::size_t i = 0; i < size;) {
    char32_t c = 0;
    const std::size_t n = WellFormedLength(data + i, size - i, c);
    if (n == 0) {
      dropped = true;
      ++i;
    } else {
      out.push_back(c);
      i += n;
    }
  }
  return out;
}

// What U4DecodeUTF8Char leaves in its code point after a failure: 0 for a bad
// lead byte or a missing continuation byte (the end counts as one), else the
// value the bits spell (an overlong form, a surrogate, or above U+10FFFF).
char32_t RejectedValue(const std::uint8_t* p, std::size_t left) {
  const std::uint8_t b0 = p[0];
  std::size_t n = 0;
  if ((b0 & 0xE0) == 0xC0)
    n = 2;
  else if ((b0 & 0xF0) == 0xE0)
    n = 3;
  else if ((b0 & 0xF8) == 0xF0)
    n = 4;
  else
    return 0;
  char32_t v = b0 & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= left || (p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3Fu);
  }
  return v;
}

// The code points of `words` after a round trip through UTF-8.
std::u32string AfterRoundTrip(const std::u32string& words) {
  std::u32string out;
  for (char32_t c : words) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // written, then refused byte by byte
    out.push_back(c > 0x10FFFF ? 0xFFFD : c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  // An exact-size copy, so that ASan sees a read past the end, and one with
  // the zero byte that ends every byte string, for U4DecodeUTF8Char.
  const std::vector<std::uint8_t> exact(data, data + size);
  std::vector<char> terminated(data, data + size);
  terminated.push_back('\0');
  const std::string_view bytes(reinterpret_cast<const char*>(exact.data()), size);

  bool dropped = false;
  const std::u32string want = ReferenceDecode(exact.data(), size, dropped);

  u4::IU4String* decoded = u4::U4FromUTF8(bytes);
  FUZZ_CHECK(decoded != nullptr && fuzz::CodePoints(decoded) == want);
  FUZZ_CHECK(fuzz::CodePoints(u4::U4FromUTF8Buffer(bytes.data(), static_cast<std::int64_t>(size))) == want);
  FUZZ_CHECK(u4::U4IsValidUTF8(bytes) == !dropped);

  // A prefix, in a buffer of its own size: a sequence cut by the count is dropped.
  if (size > 0) {
    const std::size_t cut = data[0] % size;
    const std::vector<std::uint8_t> prefix(data, data + cut);
    bool prefixDropped = false;
    const std::u32string prefixWant = ReferenceDecode(prefix.data(), cut, prefixDropped);
    const char* prefixBytes = reinterpret_cast<const char*>(prefix.data());
    FUZZ_CHECK(fuzz::CodePoints(u4::U4FromUTF8Buffer(prefixBytes, static_cast<std::int64_t>(cut))) == prefixWant);
    FUZZ_CHECK(u4::U4IsValidUTF8(std::string_view(prefixBytes, cut)) == !prefixDropped);
  }

  // One sequence at every position, the zero byte ending the last ones.
  for (std::size_t i = 0; i < size; ++i) {
    u4::UCS4Char codePoint = 0xAAAAAAAA;
    std::int32_t length = -7;
    const bool ok = u4::U4DecodeUTF8Char(terminated.data() + i, codePoint, length);
    char32_t expected = 0;
    const std::size_t n = WellFormedLength(exact.data() + i, size - i, expected);
    FUZZ_CHECK(ok == (n != 0));
    FUZZ_CHECK(length == (ok ? static_cast<std::int32_t>(n) : 1));
    FUZZ_CHECK(codePoint == (ok ? expected : RejectedValue(exact.data() + i, size - i)));
  }

  const u4::TU4ByteString encoded = u4::U4ToUTF8(decoded);
  FUZZ_CHECK(encoded.CodePage() == 65001);
  FUZZ_CHECK(u4::U4IsValidUTF8(encoded));
  FUZZ_CHECK(fuzz::CodePoints(u4::U4FromUTF8(encoded)) == want);
  if (!dropped) FUZZ_CHECK(encoded.Bytes() == bytes);

  // The same bytes as 32-bit words: any value encodes, and decodes back.
  std::u32string words(size / 4, U'\0');
  if (!words.empty()) std::memcpy(words.data(), exact.data(), words.size() * 4);
  const std::u32string wordsBack = AfterRoundTrip(words);
  const u4::TU4ByteString wordText = u4::U4ToUTF8(S(words));
  FUZZ_CHECK(fuzz::CodePoints(u4::U4FromUTF8(wordText)) == wordsBack);
  FUZZ_CHECK(u4::U4IsValidUTF8(wordText) == (wordsBack.size() == words.size()));  // no surrogate
  for (char32_t c : words) {
    char out[4] = {'\x11', '\x22', '\x33', '\x44'};
    const std::int32_t n = u4::U4EncodeUTF8Char(c, out);
    const std::u32string one(1, c);
    FUZZ_CHECK(std::string_view(out, static_cast<std::size_t>(n)) == u4::U4ToUTF8(S(one)).Bytes());
    for (std::int32_t k = n; k < 4; ++k) FUZZ_CHECK(out[k] == "\x11\x22\x33\x44"[k]);
  }

  // Every path the processor has (the block paths and the plain sequence
  // loop) agrees with the reference.
  using u4::detail::TSimdLevel;
  for (const auto level : {TSimdLevel::kScalar, TSimdLevel::kSSE42, TSimdLevel::kAVX2, TSimdLevel::kAVX512}) {
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    FUZZ_CHECK(fuzz::CodePoints(u4::U4FromUTF8(bytes)) == want && u4::U4IsValidUTF8(bytes) == !dropped &&
               fuzz::CodePoints(u4::U4FromUTF8(u4::U4ToUTF8(S(words)))) == wordsBack);
  }

  // The builder's text append decodes by the same rules, whether the text
  // needs the buffer to grow or fits the room it has.
  u4::TU4StringBuilder small(16);
  small.Append(bytes);
  FUZZ_CHECK(fuzz::CodePoints(small.ToU4String()) == want);
  u4::TU4StringBuilder roomy(static_cast<std::int32_t>(size) + 16);
  roomy.Append("x");
  roomy.Append(bytes);
  FUZZ_CHECK(fuzz::CodePoints(roomy.ToU4String()) == U"x" + want);
  return 0;
}
