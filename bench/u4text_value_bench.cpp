// TU4Text, the string value, beside the same code over std::u32string in the
// same run:
// - the word-frequency pipeline written the obvious way (decode each line,
//   split into words, lower-case, count in an unordered_map, top 20) on a
//   generated multilingual corpus of 12 MB (Latin, Cyrillic, Greek, CJK,
//   Hangul words), with the peak of live heap bytes as a counter;
// - copying a text of 1M code points;
// - `+=` of one code point, 1M times, against push_back;
// - unordered_map<..., int>::find.
//
//   u4text_value_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Live bytes are counted by this program's own operator new and delete: the
// sizes asked for, without the allocator's rounding, on both sides alike.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "u4.h"

namespace {

// Each block carries its size in front, so that delete can count it off.
constexpr std::size_t kHeader = 16;
std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gPeakBytes{0};

void* CountedAllocate(std::size_t size) {
  auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(raw) = size;
  const std::int64_t live = gLiveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
                            static_cast<std::int64_t>(size);
  std::int64_t peak = gPeakBytes.load(std::memory_order_relaxed);
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return raw + kHeader;
}

void CountedFree(void* p) noexcept {
  if (p == nullptr) return;
  auto* raw = static_cast<unsigned char*>(p) - kHeader;
  gLiveBytes.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(raw)), std::memory_order_relaxed);
  std::free(raw);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

using u4::TU4Text;
using u4::UCS4Char;

// ---------------------------------------------------------------------------
// The corpus: lines of 6 to 17 words drawn with a skewed (roughly Zipf)
// frequency from five vocabularies, some capitalised, with punctuation.

struct TScript {
  char32_t first;
  char32_t last;
  std::size_t minLength;
  std::size_t maxLength;
  bool cased;
};

constexpr TScript kScripts[] = {
    {U'a', U'z', 2, 10, true},      // Latin
    {U'а', U'я', 2, 11, true},      // Cyrillic
    {U'α', U'ω', 2, 10, true},      // Greek
    {0x4E00, 0x9FFF, 1, 3, false},  // CJK ideographs
    {0xAC00, 0xD7A3, 1, 4, false},  // Hangul syllables
};
constexpr unsigned kScriptWeights[] = {40, 20, 10, 15, 15};
constexpr std::size_t kWordsPerScript = 20000;

std::string Encode(const std::u32string& text) {
  const TU4Text t(text);
  return t.ToUTF8();
}

const std::string& Corpus() {
  static const std::string corpus = [] {
    std::mt19937 rng(20261214);
    std::vector<std::vector<std::u32string>> vocabularies;
    for (const TScript& script : kScripts) {
      std::uniform_int_distribution<std::size_t> length(script.minLength, script.maxLength);
      std::uniform_int_distribution<std::uint32_t> letter(script.first, script.last);
      auto& words = vocabularies.emplace_back();
      for (std::size_t i = 0; i < kWordsPerScript; ++i) {
        std::u32string w(length(rng), U'\0');
        for (char32_t& c : w) c = static_cast<char32_t>(letter(rng));
        words.push_back(std::move(w));
      }
    }
    std::discrete_distribution<std::size_t> pickScript(std::begin(kScriptWeights), std::end(kScriptWeights));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> wordsPerLine(6, 17);
    std::string out;
    while (out.size() < 12'000'000) {
      std::u32string line;
      const int n = wordsPerLine(rng);
      for (int i = 0; i < n; ++i) {
        const std::size_t s = pickScript(rng);
        // u^3 puts most draws on the first words of the vocabulary.
        const double u = unit(rng);
        std::u32string w = vocabularies[s][static_cast<std::size_t>(u * u * u * kWordsPerScript)];
        if (kScripts[s].cased) {
          const double shape = unit(rng);
          if (shape < 0.02) {
            for (char32_t& c : w) c = static_cast<char32_t>(u4::U4CharToUpper(c));
          } else if (shape < 0.17) {
            w[0] = static_cast<char32_t>(u4::U4CharToUpper(w[0]));
          }
        }
        if (i > 0) line += unit(rng) < 0.1 ? U", " : U" ";
        line += w;
      }
      line += U".\n";
      out += Encode(line);
    }
    return out;
  }();
  return corpus;
}

template <typename TLine>
void ForEachLine(const std::string& corpus, TLine onLine) {
  std::size_t start = 0;
  while (start < corpus.size()) {
    std::size_t stop = corpus.find('\n', start);
    if (stop == std::string::npos) stop = corpus.size();
    onLine(std::string_view(corpus).substr(start, stop - start));
    start = stop + 1;
  }
}

// The top 20 by count, ties by the word.
template <typename TMap>
auto Top20(const TMap& counts) {
  std::vector<std::pair<typename TMap::key_type, int>> all(counts.begin(), counts.end());
  const std::size_t n = std::min<std::size_t>(20, all.size());
  std::partial_sort(
      all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
      [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  all.resize(n);
  return all;
}

// Runs `pipeline` once per iteration and reports the peak of live heap bytes
// above what was live when it started.
template <typename TPipeline>
void RunPipeline(benchmark::State& state, TPipeline pipeline) {
  const std::string& corpus = Corpus();
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t base = gLiveBytes.load();
    gPeakBytes.store(base);
    auto top = pipeline(corpus);
    peak = std::max(peak, gPeakBytes.load() - base);
    benchmark::DoNotOptimize(top);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_WordCount_TU4Text(benchmark::State& state) {
  RunPipeline(state, [](const std::string& corpus) {
    std::unordered_map<TU4Text, int> counts;
    ForEachLine(corpus, [&counts](std::string_view line) {
      for (const TU4Text& word : TU4Text::FromUTF8(line).SplitWords()) ++counts[word.ToLower()];
    });
    return Top20(counts);
  });
}

// The same over std::u32string, with the library's decoder and word rule.
std::u32string DecodeLine(std::string_view line) {
  std::u32string out(line.size(), U'\0');
  out.resize(u4::detail::DecodeUTF8(line, reinterpret_cast<UCS4Char*>(out.data()), out.size()));
  return out;
}

std::vector<std::u32string> SplitWords(const std::u32string& text) {
  const auto separator = [](char32_t c) { return u4::U4IsWhiteSpace(c) || u4::U4IsPunctuation(c); };
  std::vector<std::u32string> words;
  auto p = text.begin();
  while (p != text.end()) {
    p = std::find_if_not(p, text.end(), separator);
    const auto wordStart = p;
    p = std::find_if(p, text.end(), separator);
    if (p != wordStart) words.emplace_back(wordStart, p);
  }
  return words;
}

void BM_WordCount_U32String(benchmark::State& state) {
  RunPipeline(state, [](const std::string& corpus) {
    std::unordered_map<std::u32string, int> counts;
    ForEachLine(corpus, [&counts](std::string_view line) {
      for (std::u32string& word : SplitWords(DecodeLine(line))) {
        for (char32_t& c : word) c = static_cast<char32_t>(u4::U4CharToLower(c));
        ++counts[word];
      }
    });
    return Top20(counts);
  });
}

BENCHMARK(BM_WordCount_TU4Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount_U32String)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Copying 1M code points

constexpr std::size_t k1M = 1'000'000;

void BM_Copy1M_TU4Text(benchmark::State& state) {
  const TU4Text source(std::u32string(k1M, U'ж'));
  for (auto _ : state) {
    TU4Text copy = source;
    benchmark::DoNotOptimize(copy);
  }
}

void BM_Copy1M_U32String(benchmark::State& state) {
  const std::u32string source(k1M, U'ж');
  for (auto _ : state) {
    std::u32string copy = source;
    benchmark::DoNotOptimize(copy);
  }
}

BENCHMARK(BM_Copy1M_TU4Text);
BENCHMARK(BM_Copy1M_U32String)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Appending one code point 1M times, from empty

void BM_Append1M_TU4Text(benchmark::State& state) {
  for (auto _ : state) {
    TU4Text text;
    for (std::size_t i = 0; i < k1M; ++i) text += static_cast<UCS4Char>(U'a' + (i & 15));
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k1M));
}

void BM_Append1M_U32StringPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::u32string text;
    for (std::size_t i = 0; i < k1M; ++i) text.push_back(static_cast<char32_t>(U'a' + (i & 15)));
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k1M));
}

BENCHMARK(BM_Append1M_TU4Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append1M_U32StringPushBack)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// unordered_map::find: 100 000 distinct words of the corpus as keys, looked
// up in corpus order (hits and misses as they come)

struct TLookupData {
  std::vector<std::u32string> keys;     // the map's keys
  std::vector<std::u32string> queries;  // 1M words in corpus order
};

const TLookupData& LookupData() {
  static const TLookupData data = [] {
    TLookupData d;
    std::unordered_map<std::u32string, int> seen;
    ForEachLine(Corpus(), [&d, &seen](std::string_view line) {
      for (std::u32string& word : SplitWords(DecodeLine(line))) {
        if (d.queries.size() < k1M) d.queries.push_back(word);
        if (d.keys.size() < 100000 && seen.emplace(word, 0).second) d.keys.push_back(word);
      }
    });
    return d;
  }();
  return data;
}

void BM_MapFind_TU4Text(benchmark::State& state) {
  const TLookupData& data = LookupData();
  std::unordered_map<TU4Text, int> map;
  for (const std::u32string& k : data.keys) map.emplace(k, 1);
  const std::vector<TU4Text> queries(data.queries.begin(), data.queries.end());
  for (auto _ : state) {
    long hits = 0;
    for (const TU4Text& q : queries) hits += map.find(q) != map.end() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}

// The same keys looked up by view: a hash is computed for every query.
void BM_MapFind_TU4Text_ByView(benchmark::State& state) {
  const TLookupData& data = LookupData();
  std::unordered_map<TU4Text, int> map;
  for (const std::u32string& k : data.keys) map.emplace(k, 1);
  for (auto _ : state) {
    long hits = 0;
    for (const std::u32string& q : data.queries) hits += map.find(std::u32string_view(q)) != map.end() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.queries.size()));
}

void BM_MapFind_U32String(benchmark::State& state) {
  const TLookupData& data = LookupData();
  std::unordered_map<std::u32string, int> map;
  for (const std::u32string& k : data.keys) map.emplace(k, 1);
  for (auto _ : state) {
    long hits = 0;
    for (const std::u32string& q : data.queries) hits += map.find(q) != map.end() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.queries.size()));
}

BENCHMARK(BM_MapFind_TU4Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFind_TU4Text_ByView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFind_U32String)->Unit(benchmark::kMillisecond);

}  // namespace
