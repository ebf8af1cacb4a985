// Case mapping speed over 4M code points of mixed cased text (Latin with
// accents, Cyrillic, Greek, Armenian, digits and punctuation, a few CJK and
// supplementary-plane letters), beside two peers in the same run: the plain
// binary search over the rows, and ICU when it is installed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "u4.h"

#ifdef U4_BENCH_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#endif

namespace {

using u4::UCS4Char;

constexpr std::size_t kTextLength = std::size_t{1} << 22;  // 4M code points

// Words drawn at random (fixed seed) and joined by spaces and punctuation.
const std::vector<UCS4Char>& MixedText() {
  static const std::vector<UCS4Char> text = [] {
    const std::u32string kWords[] = {
        U"The",        U"quick",    U"BROWN",    U"fox",  U"Jumps", U"über",      U"Straße",   U"ÉTÉ",
        U"garçon",     U"Ångström", U"Привет",   U"МИР",  U"ёлка",  U"Ёжик",      U"Καλημέρα", U"ΚΌΣΜΕ",
        U"ψυχή",       U"Ωμέγα",    U"İstanbul", U"ılık", U"Łódź",  U"ŽLUŤOUČKÝ", U"kůň",      U"Հայաստան",
        U"ՄԵԾ",        U"ﬁne",      U"ǅemal",    U"2024", U"42",    U"漢字",      U"テスト",   U"\U00010428\U00010400",
        U"\U0001F600", U"Ꭰꭰ",
    };
    const char32_t kGlue[] = {U' ', U' ', U' ', U',', U'.', U'-', U'\n'};
    std::mt19937 random(12345);
    std::vector<UCS4Char> out;
    out.reserve(kTextLength);
    while (out.size() < kTextLength) {
      const std::u32string& word = kWords[random() % std::size(kWords)];
      for (char32_t c : word) out.push_back(c);
      out.push_back(kGlue[random() % std::size(kGlue)]);
    }
    out.resize(kTextLength);
    return out;
  }();
  return text;
}

// The mapping as a plain search over the rows: arithmetic for the ASCII and
// basic Cyrillic letters, a binary search for everything else.
UCS4Char SearchLower(UCS4Char c) {
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
  const std::int32_t row = u4::U4FindSimpleCase(c);
  return row < 0 || u4::U4SimpleCaseMap[row][1] == 0 ? c : u4::U4SimpleCaseMap[row][1];
}

UCS4Char SearchUpper(UCS4Char c) {
  if ((c >= 0x61 && c <= 0x7A) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
  const std::int32_t row = u4::U4FindSimpleCase(c);
  return row < 0 || u4::U4SimpleCaseMap[row][2] == 0 ? c : u4::U4SimpleCaseMap[row][2];
}

void CountItems(benchmark::State& state, std::size_t perIteration) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(perIteration));
}

template <typename Map>
void MapEach(benchmark::State& state, Map map) {
  const std::vector<UCS4Char>& text = MixedText();
  for (auto _ : state) {
    UCS4Char sum = 0;
    for (UCS4Char c : text) sum += map(c);
    benchmark::DoNotOptimize(sum);
  }
  CountItems(state, text.size());
}

void BM_CharToLower_U4(benchmark::State& state) {
  MapEach(state, [](UCS4Char c) { return u4::U4CharToLower(c); });
}
void BM_CharToLower_BinarySearch(benchmark::State& state) { MapEach(state, SearchLower); }
void BM_CharToUpper_U4(benchmark::State& state) {
  MapEach(state, [](UCS4Char c) { return u4::U4CharToUpper(c); });
}
void BM_CharToUpper_BinarySearch(benchmark::State& state) { MapEach(state, SearchUpper); }
BENCHMARK(BM_CharToLower_U4);
BENCHMARK(BM_CharToLower_BinarySearch);
BENCHMARK(BM_CharToUpper_U4);
BENCHMARK(BM_CharToUpper_BinarySearch);

void BM_ToUpper_U4(benchmark::State& state) {
  const std::vector<UCS4Char>& text = MixedText();
  u4::TU4StringPool outer;
  const u4::IU4String* source = u4::U4FromArray(text);
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the result is released each round
    benchmark::DoNotOptimize(u4::U4ToUpper(source));
  }
  CountItems(state, text.size());
}
BENCHMARK(BM_ToUpper_U4)->Unit(benchmark::kMillisecond);

void BM_ToLower_U4(benchmark::State& state) {
  const std::vector<UCS4Char>& text = MixedText();
  u4::TU4StringPool outer;
  const u4::IU4String* source = u4::U4FromArray(text);
  for (auto _ : state) {
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4ToLower(source));
  }
  CountItems(state, text.size());
}
BENCHMARK(BM_ToLower_U4)->Unit(benchmark::kMillisecond);

#ifdef U4_BENCH_HAVE_ICU
void BM_CharToLower_ICU(benchmark::State& state) {
  MapEach(state, [](UCS4Char c) { return static_cast<UCS4Char>(u_tolower(static_cast<UChar32>(c))); });
}
void BM_CharToUpper_ICU(benchmark::State& state) {
  MapEach(state, [](UCS4Char c) { return static_cast<UCS4Char>(u_toupper(static_cast<UChar32>(c))); });
}
BENCHMARK(BM_CharToLower_ICU);
BENCHMARK(BM_CharToUpper_ICU);

void BM_ToUpper_ICU(benchmark::State& state) {
  // Items are counted in code points, as for the UCS-4 runs.
  const std::u16string text = u4bench::Utf16(MixedText());
  // The destination is made once, outside the timed region, while U4ToUpper
  // makes a fresh string each round: the comparison favours the peer.
  const auto capacity = static_cast<std::int32_t>(text.size() * 3);
  std::u16string dest(static_cast<std::size_t>(capacity), u'\0');
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        u_strToUpper(dest.data(), capacity, text.data(), static_cast<std::int32_t>(text.size()), "", &status);
    if (U_FAILURE(status)) state.SkipWithError("u_strToUpper failed");
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(dest.data());
  }
  CountItems(state, MixedText().size());
}
BENCHMARK(BM_ToUpper_ICU)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
