// The worst cases that once made the library quadratic, beside the ordinary
// input of the same size, in the same run:
// - every sort on organ-pipe keys (rising, then falling) and on keys laid out
//   against the middle pivot, beside random keys (goal: within 2x);
// - a search whose every position matches the needle's first and last code
//   points and fails just before the end (goal: doubling text and needle at
//   most doubles the time), beside std::u32string::find at the sizes it
//   finishes in a few seconds;
// - edit distance on code points that share the top bits of a multiplicative
//   hash, beside random code points (goal: within 1.5x).
//
//   u4worst_bench --benchmark_filter=Sort
//   u4worst_bench --benchmark_filter=Find
//   u4worst_bench --benchmark_filter=Levenshtein
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "u4.h"

namespace {

using u4::UCS4Char;
using u4bench::Own;

// ---------------------------------------------------------------------------
// Sorting

enum TKeys : std::uint8_t { kRandom, kOrganPipe, kAgainstPivot };

// Ranks 0..n-1 laid out so that a quicksort taking the middle element of each
// range as its pivot always meets the smallest: each partition then peels off
// one element. Found by replaying that partition on positions.
std::vector<std::uint32_t> AgainstMiddlePivot(std::uint32_t n) {
  std::vector<std::uint32_t> at(n);  // at[p]: the input slot now at position p
  std::iota(at.begin(), at.end(), 0u);
  std::vector<std::uint32_t> rank(n);
  for (std::uint32_t low = 0; low < n; ++low) {
    const std::uint32_t middle = low + (n - 1 - low) / 2;
    rank[at[middle]] = low;
    std::swap(at[low], at[middle]);
  }
  return rank;
}

std::vector<std::u32string> SortKeys(TKeys kind, std::uint32_t n) {
  std::vector<std::uint32_t> rank(n);
  if (kind == kRandom) {
    std::iota(rank.begin(), rank.end(), 0u);
    std::shuffle(rank.begin(), rank.end(), std::mt19937(7));
  } else if (kind == kOrganPipe) {
    for (std::uint32_t i = 0; i < n; ++i) rank[i] = i < n / 2 ? i : n - i;
  } else {
    rank = AgainstMiddlePivot(n);
  }
  std::vector<std::u32string> keys;
  keys.reserve(n);
  char text[16];
  for (const std::uint32_t r : rank) {
    std::snprintf(text, sizeof text, "k%09u", r);
    keys.emplace_back(text, text + 10);
  }
  return keys;
}

template <typename TSort>
void SortBench(benchmark::State& state, TSort sort) {
  const auto input = SortKeys(static_cast<TKeys>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  u4bench::SortFreshCopies(state, input, sort);
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_Sort_StdSort(benchmark::State& state) {
  const auto input = SortKeys(static_cast<TKeys>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    auto work = input;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_Sort_U4Sort(benchmark::State& state) {
  SortBench(state, [](u4::TU4StringArray& a) { u4::U4Sort(a, u4::U4CompareOrdinal); });
}
void BM_Sort_U4SortOrdinal(benchmark::State& state) { SortBench(state, u4::U4SortOrdinal); }
void BM_Sort_U4SortIgnoreCase(benchmark::State& state) { SortBench(state, u4::U4SortIgnoreCase); }
void BM_Sort_U4SortNatural(benchmark::State& state) { SortBench(state, u4::U4SortNatural); }
void BM_Sort_U4SortNaturalIgnoreCase(benchmark::State& state) { SortBench(state, u4::U4SortNaturalIgnoreCase); }
void BM_Sort_U4SortDictionary(benchmark::State& state) { SortBench(state, u4::U4SortDictionary); }
void BM_Sort_U4StableSort(benchmark::State& state) {
  SortBench(state, [](u4::TU4StringArray& a) { u4::U4StableSort(a, u4::U4CompareOrdinal); });
}

// Arguments: keys (0 random, 1 organ pipe, 2 against the pivot), count. The
// smaller counts are for code whose worst case is quadratic.
void SortArgs(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{kRandom, kOrganPipe, kAgainstPivot}, {20000, 40000, 1000000}})
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Sort_StdSort)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4Sort)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4SortOrdinal)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4SortIgnoreCase)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4SortNatural)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4SortNaturalIgnoreCase)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4SortDictionary)->Apply(SortArgs);
BENCHMARK(BM_Sort_U4StableSort)->Apply(SortArgs);

// ---------------------------------------------------------------------------
// Search: a text of 2^k "a" and a needle of 2^(k-1) "a" with "b" second to
// last, so that every candidate passes the first-and-last filter and the
// comparison of its middle fails only near the end.

struct TSearchCase {
  std::u32string text;
  std::u32string needle;
};

TSearchCase SearchCase(std::int64_t log2) {
  TSearchCase c{std::u32string(std::size_t{1} << log2, U'a'), std::u32string(std::size_t{1} << (log2 - 1), U'a')};
  c.needle[c.needle.size() - 2] = U'b';
  return c;
}

template <typename TFind>
void FindBench(benchmark::State& state, TFind find) {
  const TSearchCase c = SearchCase(state.range(0));
  const auto text = Own(c.text);
  const auto needle = Own(c.needle);
  for (auto _ : state) benchmark::DoNotOptimize(find(text.get(), needle.get()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.text.size()));
}

void BM_Find_IndexOf(benchmark::State& state) {
  FindBench(state, [](const u4::IU4String* s, const u4::IU4String* n) { return s->IndexOf(n, 0); });
}
void BM_Find_LastIndexOf(benchmark::State& state) {
  FindBench(state, [](const u4::IU4String* s, const u4::IU4String* n) { return s->LastIndexOf(n); });
}
void BM_Find_Replace(benchmark::State& state) {
  FindBench(state, [](const u4::IU4String* s, const u4::IU4String* n) {
    u4::TU4StringPool pool;  // releases the result
    return s->Replace(n, n)->Length();
  });
}
void BM_Find_StdFind(benchmark::State& state) {
  const TSearchCase c = SearchCase(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(c.text.find(c.needle));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.text.size()));
}

BENCHMARK(BM_Find_IndexOf)->DenseRange(16, 21)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_LastIndexOf)->DenseRange(16, 21)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Replace)->DenseRange(16, 21)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_StdFind)->DenseRange(16, 18)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Edit distance of two strings of 100,000 code points drawn from one
// alphabet. The colliding alphabets are values v with v * 0x9E3779B1 below
// 2^16 (32,768 of them, not code points), and the 16,384 code points of
// U+0100..U+10FFFF with the smallest such products.

constexpr std::uint32_t kGolden = 0x9E3779B1u;

std::vector<UCS4Char> Alphabet(std::int64_t kind) {
  std::vector<UCS4Char> out;
  std::mt19937 random(11);
  if (kind == 0) {  // random values
    for (int i = 0; i < 32768; ++i) out.push_back(static_cast<UCS4Char>(random()) | 0x100u);
  } else if (kind == 1) {             // colliding values
    std::uint32_t inverse = kGolden;  // Newton's iteration for the inverse mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - kGolden * inverse;
    for (std::uint32_t x = 1; out.size() < 32768; ++x) {
      const UCS4Char v = x * inverse;
      if (v >= 0x100) out.push_back(v);
    }
  } else if (kind == 2) {  // random code points
    for (int i = 0; i < 16384; ++i) out.push_back(static_cast<UCS4Char>(0x100 + random() % (0x110000 - 0x100)));
  } else {  // colliding code points
    std::vector<std::pair<std::uint32_t, UCS4Char>> byProduct;
    for (UCS4Char c = 0x100; c < 0x110000; ++c) byProduct.emplace_back(c * kGolden, c);
    std::partial_sort(byProduct.begin(), byProduct.begin() + 16384, byProduct.end());
    for (int i = 0; i < 16384; ++i) out.push_back(byProduct[static_cast<std::size_t>(i)].second);
  }
  return out;
}

std::u32string Draw(const std::vector<UCS4Char>& alphabet, std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::u32string out(length, U'\0');
  for (char32_t& c : out) c = static_cast<char32_t>(alphabet[random() % alphabet.size()]);
  return out;
}

// Arguments: alphabet (0 random values, 1 colliding values, 2 random code
// points, 3 colliding code points), length.
void BM_Levenshtein(benchmark::State& state) {
  const auto alphabet = Alphabet(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const auto a = Own(Draw(alphabet, length, 1));
  const auto b = Own(Draw(alphabet, length, 2));
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4Levenshtein(a.get(), b.get()));
}

BENCHMARK(BM_Levenshtein)->ArgsProduct({{0, 1, 2, 3}, {100000}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
