// The string operations beside std::u32string doing the same work on the same
// text, in the same run. Texts are random lower-case letters (fixed seed).
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "u4.h"

namespace {

using u4test::Own;
using u4test::RandomLetters;

// A 16-code-point needle whose first occurrence is 1000 code points before the end.
struct TNeedleNearEnd {
  // Random letters a to z from seed 1, so every run searches the same text.
  std::u32string text;
  std::u32string needle;
  // The needle is copied from 1000 code points before the end, so `length` must be at least 1000;
  // with 8M code points it starts at 8387608. A chance earlier match of the same 16 random letters
  // would move the first hit, which the check after the timed loop catches.
  explicit TNeedleNearEnd(std::size_t length) : text(RandomLetters(length)), needle(text.substr(length - 1000, 16)) {}
};

void BM_IndexOf_Needle16NearEnd(benchmark::State& state) {
  const TNeedleNearEnd data(static_cast<std::size_t>(state.range(0)));
  const auto text = Own(data.text);
  const auto needle = Own(data.needle);
  for (auto _ : state) benchmark::DoNotOptimize(text->IndexOf(needle.get(), 0));
  // Checked once, outside the timing: the first match must sit at size minus 1000, or the run is
  // marked with an error instead of reported.
  if (text->IndexOf(needle.get(), 0) != static_cast<std::int32_t>(data.text.size() - 1000)) {
    state.SkipWithError("wrong position");
  }
  // Bytes are counted as four per code point over the whole text, even though the search stops
  // near the end; 8M code points give 32 MiB per iteration.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

void BM_StdU32Find_Needle16NearEnd(benchmark::State& state) {
  const TNeedleNearEnd data(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(data.text.find(data.needle));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

void BM_IndexOfChar_NearEnd(benchmark::State& state) {
  std::u32string text = RandomLetters(static_cast<std::size_t>(state.range(0)));
  // '!' is not a lower-case letter, so this is its only occurrence, 1000 code points before the
  // end; the std peer below places it the same way.
  text[text.size() - 1000] = U'!';
  const auto s = Own(text);
  for (auto _ : state) benchmark::DoNotOptimize(s->IndexOfChar(U'!', 0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

void BM_StdU32FindChar_NearEnd(benchmark::State& state) {
  std::u32string text = RandomLetters(static_cast<std::size_t>(state.range(0)));
  text[text.size() - 1000] = U'!';
  for (auto _ : state) benchmark::DoNotOptimize(text.find(U'!'));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}

// Letters a to w in runs of 15 to 23, each followed by "xyz": a match about
// every 20 code points, replaced by the four code points "XYZW".
struct TFrequentPattern {
  std::u32string text;
  const std::u32string from = U"xyz";
  const std::u32string to = U"XYZW";
  explicit TFrequentPattern(std::size_t length) {
    // Letters run only from a to w (seed 2), so x, y and z appear only in the appended "xyz" and
    // every match is one the loop placed.
    const std::u32string letters = RandomLetters(length, U'w', 2);
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> run(15, 23);
    text.reserve(length);
    // Each pass copies the next n letters and one "xyz"; `pos` grows by n while the text grows by
    // n+3, so `pos` stays inside `letters`. A run of 15 adds 18 code points, a run of 23 adds 26.
    for (std::size_t pos = 0; text.size() < length;) {
      const std::size_t n = run(rng);
      text.append(letters, pos, n).append(from);
      pos += n;
    }
    // Trims the last pass's overshoot, which can leave a partial "xyz" at the end that does not
    // match.
    text.resize(length);
  }
};

std::u32string StdReplace(const std::u32string& text, const std::u32string& from, const std::u32string& to) {
  std::u32string out;
  std::size_t pos = 0;
  // Finds matches left to right without overlap, copying the gap before each and then `to`; the
  // search resumes just past the match.
  for (std::size_t found; (found = text.find(from, pos)) != std::u32string::npos; pos = found + from.size()) {
    out.append(text, pos, found - pos).append(to);
  }
  return out.append(text, pos);
}

void BM_Replace_EveryTwentyCodePoints(benchmark::State& state) {
  const TFrequentPattern data(static_cast<std::size_t>(state.range(0)));
  const auto text = Own(data.text);
  const auto from = Own(data.from);
  const auto to = Own(data.to);
  std::int64_t resultLength = 0;
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the result is released with it, as the std string is
    u4::IU4String* result = text->Replace(from.get(), to.get());
    resultLength = result->Length();
    benchmark::DoNotOptimize(result);
  }
  // Each match grows the text by one code point, so the u4 result's length must equal the std
  // result's; a mismatch marks the run failed.
  if (resultLength != static_cast<std::int64_t>(StdReplace(data.text, data.from, data.to).size())) {
    state.SkipWithError("wrong length");
  }
  // Items are input code points, not output ones.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdU32Replace_EveryTwentyCodePoints(benchmark::State& state) {
  const TFrequentPattern data(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::u32string result = StdReplace(data.text, data.from, data.to);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 8388608 and 16777216 code points.
constexpr std::int64_t k8M = 8 << 20;
constexpr std::int64_t k16M = 16 << 20;

BENCHMARK(BM_IndexOf_Needle16NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Find_Needle16NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOfChar_NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32FindChar_NearEnd)->Arg(k8M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replace_EveryTwentyCodePoints)->Arg(k8M)->Arg(k16M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdU32Replace_EveryTwentyCodePoints)->Arg(k8M)->Arg(k16M)->Unit(benchmark::kMillisecond);

}  // namespace
