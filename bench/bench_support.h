// Test data and strings shared by the benchmark programs, in the test
// support's namespace (tests/support/u4test.h).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "u4.h"

namespace u4test {

// `length` letters from 'a' to `last`, the same for the same seed.
inline std::u32string RandomLetters(std::size_t length, char32_t last = U'z', unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::uint32_t> letter(U'a', last);
  std::u32string out(length, U'\0');
  for (char32_t& c : out) c = static_cast<char32_t>(letter(rng));
  return out;
}

// A string owned by the benchmark, outside every pool.
inline std::unique_ptr<u4::TU4String> Own(const std::u32string& text) {
  return std::make_unique<u4::TU4String>(
      std::span<const u4::UCS4Char>(reinterpret_cast<const u4::UCS4Char*>(text.data()), text.size()));
}

}  // namespace u4test

// The name the benchmarks used before the test-support set had one namespace.
namespace u4bench = u4test;
