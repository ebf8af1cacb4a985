// Comparison, classification and case functions beside plain std::u32string
// code doing the same work on the same text, in the same run. Texts are
// random (fixed seeds).
//
// The memory check runs alone, one case per process, so that its peak is its own:
//   u4text_bench --benchmark_filter=PeakMemory/0
//   u4text_bench --benchmark_filter=PeakMemory/1
//
// The process keeps the memory it frees (glibc's heap, no mmap per block):
// on a virtual machine a first touch of a page can cost 20 us, so a fresh
// 32 MB result would cost more in page faults than the work measured. Both
// sides of each comparison run under the same heap.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "u4.h"

namespace {

using u4test::Own;

const bool kHeapKeepsFreedMemory = [] {
  return mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

constexpr std::u32string_view kLatin = U"abcdefghijklmnopqrstuvwxyz";
constexpr std::u32string_view kCyrillic = U"абвгдежзийклмнопрстуфхцчшщъыьэюя";

std::u32string RandomText(std::size_t length, std::u32string_view alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u32string out(length, U'\0');
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

// ---------------------------------------------------------------------------
// Edit distance

// The peer: the textbook dynamic programme over two rows.
std::size_t TwoRowDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::u32string_view AlphabetOf(const benchmark::State& state) { return state.range(1) == 0 ? kLatin : kCyrillic; }

void DistanceLabel(benchmark::State& state) {
  state.SetLabel(state.range(1) == 0 ? "Latin" : "Cyrillic");
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));  // cells
}

void BM_U4Levenshtein(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const auto a = Own(RandomText(length, AlphabetOf(state), 1));
  const auto b = Own(RandomText(length, AlphabetOf(state), 2));
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4Levenshtein(a.get(), b.get()));
  DistanceLabel(state);
}

void BM_TwoRowDP(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::u32string a = RandomText(length, AlphabetOf(state), 1);
  const std::u32string b = RandomText(length, AlphabetOf(state), 2);
  for (auto _ : state) benchmark::DoNotOptimize(TwoRowDistance(a, b));
  DistanceLabel(state);
}

// Two strings of 100 000 code points, once; reports the process's peak
// resident set (meaningful when run alone). Argument 0: Cyrillic text;
// 1: every code point distinct (the largest match tables).
void BM_U4Levenshtein_PeakMemory(benchmark::State& state) {
  if (!kHeapKeepsFreedMemory) state.SkipWithError("mallopt failed");
  constexpr std::size_t kLength = 100000;
  std::u32string textA = RandomText(kLength, kCyrillic, 3);
  std::u32string textB = RandomText(kLength, kCyrillic, 4);
  if (state.range(0) == 1) {
    for (std::size_t i = 0; i < kLength; ++i) textA[i] = static_cast<char32_t>(0x20000 + i);
    textB = textA;
    std::shuffle(textB.begin(), textB.end(), std::mt19937(5));
  }
  const auto a = Own(textA);
  const auto b = Own(textB);
  std::int32_t distance = 0;
  for (auto _ : state) distance = u4::U4Levenshtein(a.get(), b.get());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["distance"] = distance;
  state.SetLabel(state.range(0) == 0 ? "Cyrillic" : "all distinct");
}

BENCHMARK(BM_U4Levenshtein)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoRowDP)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U4Levenshtein_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Text functions on 8M code points: words of 1 to 12 letters, each in one
// script (Latin or Cyrillic), one in five capitalised, between runs of
// spaces, tabs, line feeds and punctuation.

constexpr std::int64_t k8M = 8 << 20;

std::u32string Prose(std::size_t length) {
  std::mt19937 rng(7);
  constexpr std::u32string_view kScripts[] = {kLatin, kCyrillic};
  constexpr std::u32string_view kGaps[] = {U" ", U" ", U" ", U", ", U". ", U"  ", U"\t", U" — ", U"\n"};
  std::uniform_int_distribution<std::size_t> pickGap(0, std::size(kGaps) - 1);
  std::uniform_int_distribution<int> wordLength(1, 12);
  std::u32string out;
  out.reserve(length + 16);
  while (out.size() < length) {
    const std::u32string_view letters = kScripts[rng() % 2];
    const bool capital = rng() % 5 == 0;
    const int size = wordLength(rng);
    for (int k = 0; k < size; ++k) {
      const auto c = static_cast<u4::UCS4Char>(letters[rng() % letters.size()]);
      out += static_cast<char32_t>(capital && k == 0 ? u4::U4CharToUpper(c) : c);
    }
    out += kGaps[pickGap(rng)];
  }
  out.resize(length);
  return out;
}

void BM_U4NormalizeText(benchmark::State& state) {
  const auto s = Own(Prose(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4NormalizeText(s.get()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The peer: the same result built in a std::u32string, with the same
// one-code-point mapping.
void BM_StdU32Normalize(benchmark::State& state) {
  const std::u32string text = Prose(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::u32string out;
    out.reserve(text.size());
    bool lastSpace = false;
    for (const char32_t c : text) {
      const u4::UCS4Char lower = u4::U4CharToLower(static_cast<u4::UCS4Char>(c));
      if (!u4::U4IsWhiteSpace(lower)) {
        out += static_cast<char32_t>(lower);
        lastSpace = false;
      } else if (!lastSpace && !out.empty()) {
        out += U' ';
        lastSpace = true;
      }
    }
    if (lastSpace) out.pop_back();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_U4SplitWords(benchmark::State& state) {
  const auto s = Own(Prose(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the words are released with it, as the std words are
    benchmark::DoNotOptimize(u4::U4SplitWords(s.get()).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdU32SplitWords(benchmark::State& state) {
  const std::u32string text = Prose(static_cast<std::size_t>(state.range(0)));
  const auto separator = [](char32_t c) {
    return u4::U4IsWhiteSpace(static_cast<u4::UCS4Char>(c)) || u4::U4IsPunctuation(static_cast<u4::UCS4Char>(c));
  };
  for (auto _ : state) {
    std::vector<std::u32string> words;
    for (auto p = text.begin(); p != text.end();) {
      p = std::find_if_not(p, text.end(), separator);
      const auto start = p;
      p = std::find_if(p, text.end(), separator);
      if (p != start) words.emplace_back(start, p);
    }
    benchmark::DoNotOptimize(words.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_U4RemovePunctuation(benchmark::State& state) {
  const auto s = Own(Prose(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4RemovePunctuation(s.get()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdU32RemovePunctuation(benchmark::State& state) {
  const std::u32string text = Prose(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
      if (!u4::U4IsPunctuation(static_cast<u4::UCS4Char>(c))) out += c;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_U4LowerCase(benchmark::State& state) {
  const auto s = Own(Prose(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4LowerCase(s.get()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_U4NormalizeText)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Normalize)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4SplitWords)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32SplitWords)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4RemovePunctuation)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32RemovePunctuation)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4LowerCase)->Arg(k8M)->Unit(benchmark::kMillisecond);

}  // namespace
