// Test data and strings shared by the benchmark programs, in the test
// support's namespace (tests/support/u4test.h).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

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

// `text` (code points) as UTF-16, for the peers that read UTF-16; made outside
// the timed regions.
template <typename TCodePoints>
std::u16string Utf16(const TCodePoints& text) {
  std::u16string out;
  for (const auto c : text) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

// Each iteration sorts fresh strings made from `input` in a pool of its own;
// only `sort` is timed. The caller counts the items.
template <typename TSort>
void SortFreshCopies(benchmark::State& state, const std::vector<std::u32string>& input, TSort sort) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<u4::TU4StringPool> pool(std::in_place);
    u4::TU4StringArray work;
    work.reserve(input.size());
    for (const std::u32string& text : input) {
      work.push_back(u4::U4FromArray({reinterpret_cast<const u4::UCS4Char*>(text.data()), text.size()}));
    }
    state.ResumeTiming();
    sort(work);
    benchmark::DoNotOptimize(work.data());
    state.PauseTiming();
    work = {};
    pool.reset();
    state.ResumeTiming();
  }
}

}  // namespace u4test

// The name the benchmarks used before the test-support set had one namespace.
namespace u4bench = u4test;
