// Search, split and join beside std::u32string doing the same work on the
// same text, in the same run. Texts are random lower-case letters (fixed seed).
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "u4.h"

namespace {

using u4test::Own;
using u4test::RandomLetters;

// 8 << 20 is 8,388,608 code points; at 4 bytes each that is 32 MiB of text, which is why the byte
// counters below multiply range(0) by 4.
constexpr std::int64_t k8M = 8 << 20;
constexpr std::int64_t k1M = 1 << 20;

// The 16-code-point needle is copied from 1000 positions before the end, so a match exists no
// later than there and the search must scan nearly the whole text.
void BM_U4Pos_Needle16NearEnd(benchmark::State& state) {
  const std::u32string text = RandomLetters(static_cast<std::size_t>(state.range(0)));
  const auto s = Own(text);
  // substr(text.size() - 1000, 16) needs a text of at least 1000 code points; every registered
  // argument here is far larger.
  const auto needle = Own(text.substr(text.size() - 1000, 16));
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4Pos(needle.get(), s.get()));
  // Bytes are counted over the whole text even though the search stops at the match, the same way
  // as in the std::u32string peer.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

void BM_StdU32Find_Needle16NearEnd(benchmark::State& state) {
  const std::u32string text = RandomLetters(static_cast<std::size_t>(state.range(0)));
  const std::u32string needle = text.substr(text.size() - 1000, 16);
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

void BM_U4EndsWith_Suffix1000(benchmark::State& state) {
  const std::u32string text = RandomLetters(static_cast<std::size_t>(state.range(0)));
  const auto s = Own(text);
  // The suffix is the text's own last 1000 code points, so every call's answer is true.
  const auto suffix = Own(text.substr(text.size() - 1000));
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4EndsWith(s.get(), suffix.get()));
}

// Fields of 1 to 15 letters separated by commas.
std::u32string Fields(std::size_t length) {
  std::u32string text = RandomLetters(length, U'z', 5);
  std::mt19937 rng(6);
  std::uniform_int_distribution<std::size_t> field(1, 15);
  // A comma overwrites a letter, so the length is unchanged; for example, draws of 4 then 2 put
  // commas at 4 and 7, leaving fields of 4 and 2 letters.
  for (std::size_t i = field(rng); i < text.size(); i += field(rng) + 1) text[i] = U',';
  return text;
}

void BM_U4SplitByChar_Fields(benchmark::State& state) {
  const auto s = Own(Fields(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the pieces are released with it, as the std pieces are
    benchmark::DoNotOptimize(u4::U4SplitByChar(s.get(), U',').size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdU32Split_Fields(benchmark::State& state) {
  const std::u32string text = Fields(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::u32string> pieces;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(U',', start)) != std::u32string::npos; start = found + 1) {
      pieces.emplace_back(text, start, found - start);
    }
    pieces.emplace_back(text, start);
    benchmark::DoNotOptimize(pieces.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_U4Join_Fields(benchmark::State& state) {
  u4::TU4StringPool inputs;
  // The split runs once, before the loop, while inputs exists, so only the join is timed.
  const u4::TU4StringArray parts = u4::U4SplitByChar(Own(Fields(static_cast<std::size_t>(state.range(0)))).get(), U',');
  for (auto _ : state) {
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4Join(parts, U','));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdU32Join_Fields(benchmark::State& state) {
  const std::u32string text = Fields(static_cast<std::size_t>(state.range(0)));
  std::vector<std::u32string> parts;
  std::size_t start = 0;
  // The same split as BM_StdU32Split_Fields, done outside the loop so only the join is timed.
  for (std::size_t found; (found = text.find(U',', start)) != std::u32string::npos; start = found + 1) {
    parts.emplace_back(text, start, found - start);
  }
  parts.emplace_back(text, start);
  for (auto _ : state) {
    // joined starts empty with no reserve, so its growth reallocations fall inside the timing.
    std::u32string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) joined += U',';
      joined += parts[i];
    }
    benchmark::DoNotOptimize(joined.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_U4Pos_Needle16NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Find_Needle16NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4EndsWith_Suffix1000)->Arg(k8M);
BENCHMARK(BM_U4SplitByChar_Fields)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Split_Fields)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4Join_Fields)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Join_Fields)->Arg(k1M)->Unit(benchmark::kMillisecond);

}  // namespace
