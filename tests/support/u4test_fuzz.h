// Test support for the fuzz targets (see u4test.h): a reader that turns the
// fuzzer's bytes into small values and strings, and a check that aborts with
// the failed condition.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "u4.h"
#include "u4test.h"

// Aborts, naming the broken property, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

namespace u4test {

// The fuzzer's bytes read front to back; zeros once they run out.
class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

  bool Done() const { return FPos >= FSize; }
  std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }

  // An integer of sizeof(T) bytes, most significant first.
  template <class T>
  T Take() {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = (value << 8) | Byte();
    return static_cast<T>(value);
  }

  // Up to `n` of the remaining bytes.
  std::string_view Bytes(std::size_t n) {
    const std::size_t left = FSize - std::min(FPos, FSize);
    if (n > left) n = left;
    const std::string_view out(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return out;
  }

  // A text of at most `maxLength` code points, each picked from `alphabet`
  // by one byte; a byte of 0xFF instead takes the next four bytes as a raw
  // 32-bit value. Small alphabets make matches and runs likely.
  std::u32string Text(std::size_t maxLength, std::u32string_view alphabet) {
    std::u32string out;
    const std::size_t length = Byte() % (maxLength + 1);
    for (std::size_t i = 0; i < length && !Done(); ++i) {
      const std::uint8_t b = Byte();
      out.push_back(b == 0xFF ? static_cast<char32_t>(Take<std::uint32_t>()) : alphabet[b % alphabet.size()]);
    }
    return out;
  }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

// The code points of a present string.
inline std::u32string CodePoints(const u4::IU4String* s) {
  const Text text = Of(s);
  FUZZ_CHECK(text.has_value());
  return *text;
}

}  // namespace u4test

// The short name the fuzz targets use.
namespace fuzz = u4test;
