// Sorting 200000 strings with the library's sorts, beside std::sort over the
// same texts as std::u32string with the equivalent comparator, in the same
// run. Each iteration sorts a fresh copy made outside the timing: both sides
// allocate their strings anew, in input order, so that they meet the same
// heap layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "u4.h"

namespace {

using u4::UCS4Char;

constexpr std::size_t kCount = 200000;

// Words of 3 to 12 letters, about one in five upper case, with a few
// accented Latin and Cyrillic letters among them.
const std::vector<std::u32string>& RandomWords() {
  static const std::vector<std::u32string> words = [] {
    const std::u32string kLetters = U"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzéüßçжиёя";
    std::mt19937 random(2024);
    std::vector<std::u32string> out;
    out.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      std::u32string word(3 + random() % 10, U' ');
      for (char32_t& c : word) {
        c = kLetters[random() % kLetters.size()];
        if (random() % 5 == 0) c = static_cast<char32_t>(u4::U4CharToUpper(c));
      }
      out.push_back(std::move(word));
    }
    return out;
  }();
  return words;
}

// File names with numbers: a stem, a number (sometimes zero-padded), often a
// second number, and an extension: "IMG_0042.jpg", "report 7 part12.txt".
const std::vector<std::u32string>& FileNames() {
  static const std::vector<std::u32string> names = [] {
    const std::u32string kStems[] = {U"IMG_", U"img",      U"DSC",     U"report ", U"file",    U"track",
                                     U"Scan", U"invoice-", U"photo (", U"chapter", U"Backup_", U"log"};
    const std::u32string kMiddles[] = {U"", U"", U"_part", U" v", U"-", U") copy "};
    const std::u32string kExtensions[] = {U".jpg", U".txt", U".png", U".mp3", U".pdf", U".tar.gz"};
    std::mt19937 random(99);
    const auto number = [&random] {
      std::u32string digits;
      for (char c : std::to_string(random() % (random() % 2 == 0 ? 100 : 100000)))
        digits.push_back(static_cast<char32_t>(c));
      if (random() % 4 == 0) digits.insert(0, std::u32string(random() % 4, U'0'));
      return digits;
    };
    std::vector<std::u32string> out;
    out.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      std::u32string name = kStems[random() % std::size(kStems)] + number();
      const std::u32string& middle = kMiddles[random() % std::size(kMiddles)];
      if (!middle.empty()) name += middle + number();
      name += kExtensions[random() % std::size(kExtensions)];
      out.push_back(std::move(name));
    }
    return out;
  }();
  return names;
}

// The peers' comparators over std::u32string, written plainly.

bool LessIgnoreCase(const std::u32string& a, const std::u32string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char32_t x, char32_t y) {
    return u4::U4CharToLower(x) < u4::U4CharToLower(y);
  });
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Digit runs by exact value, then length; elsewhere by lower-case mapping,
// with the first case-only difference deciding by code point.
bool LessNatural(const std::u32string& a, const std::u32string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      std::size_t startA = i;
      std::size_t startB = j;
      while (startA < endA && a[startA] == U'0') ++startA;
      while (startB < endB && b[startB] == U'0') ++startB;
      if (endA - startA != endB - startB) return endA - startA < endB - startB;
      const int digits = a.compare(startA, endA - startA, b, startB, endB - startB);
      if (digits != 0) return digits < 0;
      if (endA - i != endB - j) return endA - i < endB - j;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) {
      const UCS4Char x = u4::U4CharToLower(a[i]);
      const UCS4Char y = u4::U4CharToLower(b[j]);
      if (x != y) return x < y;
      return a[i] < b[j];
    }
    ++i;
    ++j;
  }
  return i == a.size() && j < b.size();
}

template <typename TLess>
void StdSort(benchmark::State& state, const std::vector<std::u32string>& input, TLess less) {
  for (auto _ : state) {
    state.PauseTiming();
    auto work = std::make_unique<std::vector<std::u32string>>(input);
    state.ResumeTiming();
    std::sort(work->begin(), work->end(), less);
    benchmark::DoNotOptimize(work->data());
    state.PauseTiming();
    work.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

template <typename TSort>
void U4Sort(benchmark::State& state, const std::vector<std::u32string>& input, TSort sort) {
  u4bench::SortFreshCopies(state, input, sort);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_Words_StdSort_Ordinal(benchmark::State& state) { StdSort(state, RandomWords(), std::less<std::u32string>()); }
void BM_Words_U4SortOrdinal(benchmark::State& state) { U4Sort(state, RandomWords(), u4::U4SortOrdinal); }
void BM_Words_U4Sort_CompareOrdinal(benchmark::State& state) {
  U4Sort(state, RandomWords(), [](u4::TU4StringArray& a) { u4::U4Sort(a, u4::U4CompareOrdinal); });
}
void BM_Words_StdSort_IgnoreCase(benchmark::State& state) { StdSort(state, RandomWords(), LessIgnoreCase); }
void BM_Words_U4SortIgnoreCase(benchmark::State& state) { U4Sort(state, RandomWords(), u4::U4SortIgnoreCase); }
void BM_FileNames_StdSort_Natural(benchmark::State& state) { StdSort(state, FileNames(), LessNatural); }
void BM_FileNames_U4SortNatural(benchmark::State& state) { U4Sort(state, FileNames(), u4::U4SortNatural); }

BENCHMARK(BM_Words_StdSort_Ordinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_U4SortOrdinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_U4Sort_CompareOrdinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_StdSort_IgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_U4SortIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileNames_StdSort_Natural)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileNames_U4SortNatural)->Unit(benchmark::kMillisecond);

}  // namespace
