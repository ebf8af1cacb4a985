// The builder against std::u32string: 100000 appends from a capacity of 256,
// as builder_demo times them. Each iteration makes a new builder or string,
// so growth is part of every figure.
#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "u4.h"

namespace {

constexpr int kAppends = 100000;
constexpr std::int32_t kInitialCapacity = 256;

void SetItems(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kAppends);
}

// The text "x", hidden from the optimiser so that it is decoded every time.
std::string_view OneLetterText() {
  static const char letter[] = "x";
  const char* p = letter;
  benchmark::DoNotOptimize(p);
  return {p, 1};
}

void BM_BuilderAppendText(benchmark::State& state) {
  const std::string_view text = OneLetterText();
  for (auto _ : state) {
    u4::TU4StringBuilder b(kInitialCapacity);
    for (int i = 0; i < kAppends; ++i) b.Append(text);
    benchmark::DoNotOptimize(b.Chars(kAppends - 1));
  }
  SetItems(state);
}

// The peer of kAppends text appends: decode the one letter, push back its code point.
void PushBackDecoded(std::u32string& s, std::string_view text) {
  for (int i = 0; i < kAppends; ++i) {
    u4::UCS4Char codePoint;
    std::int32_t length;
    if (u4::U4DecodeUTF8Char(text.data(), codePoint, length)) s.push_back(static_cast<char32_t>(codePoint));
  }
}

void BM_U32StringPushBackAfterDecoding(benchmark::State& state) {
  const std::string_view text = OneLetterText();
  for (auto _ : state) {
    std::u32string s;
    s.reserve(kInitialCapacity);
    PushBackDecoded(s, text);
    benchmark::DoNotOptimize(s.data());
  }
  SetItems(state);
}

void BM_BuilderAppendCodePoint(benchmark::State& state) {
  for (auto _ : state) {
    u4::TU4StringBuilder b(kInitialCapacity);
    for (int i = 0; i < kAppends; ++i) b.Append(U'x');
    benchmark::DoNotOptimize(b.Chars(kAppends - 1));
  }
  SetItems(state);
}

void BM_U32StringPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::u32string s;
    s.reserve(kInitialCapacity);
    for (int i = 0; i < kAppends; ++i) s.push_back(U'x');
    benchmark::DoNotOptimize(s.data());
  }
  SetItems(state);
}

// The same appends once the room is there (no growth): the cost of one append.
void BM_BuilderAppendText_NoGrowth(benchmark::State& state) {
  const std::string_view text = OneLetterText();
  u4::TU4StringBuilder b(kAppends);
  for (auto _ : state) {
    b.Clear();
    for (int i = 0; i < kAppends; ++i) b.Append(text);
    benchmark::DoNotOptimize(b.Chars(kAppends - 1));
  }
  SetItems(state);
}

void BM_U32StringPushBackAfterDecoding_NoGrowth(benchmark::State& state) {
  const std::string_view text = OneLetterText();
  std::u32string s;
  s.reserve(kAppends);
  for (auto _ : state) {
    s.clear();
    PushBackDecoded(s, text);
    benchmark::DoNotOptimize(s.data());
  }
  SetItems(state);
}

void BM_BuilderAppendCodePoint_NoGrowth(benchmark::State& state) {
  u4::TU4StringBuilder b(kAppends);
  for (auto _ : state) {
    b.Clear();
    for (int i = 0; i < kAppends; ++i) b.Append(U'x');
    benchmark::DoNotOptimize(b.Chars(kAppends - 1));
  }
  SetItems(state);
}

void BM_U32StringPushBack_NoGrowth(benchmark::State& state) {
  std::u32string s;
  s.reserve(kAppends);
  for (auto _ : state) {
    s.clear();
    for (int i = 0; i < kAppends; ++i) s.push_back(U'x');
    benchmark::DoNotOptimize(s.data());
  }
  SetItems(state);
}

BENCHMARK(BM_BuilderAppendText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U32StringPushBackAfterDecoding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuilderAppendCodePoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U32StringPushBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuilderAppendText_NoGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U32StringPushBackAfterDecoding_NoGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuilderAppendCodePoint_NoGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U32StringPushBack_NoGrowth)->Unit(benchmark::kMicrosecond);

}  // namespace
