// Grapheme clusters and word boundaries against their peers in one run, in
// code points per second over about a million code points of mixed text:
// ICU's character and word break iterators (over UTF-16 made before the
// timed loop), utf8proc's stateful grapheme breaks (over the code points as
// it takes them), and a plain rule-by-rule word loop written here, the way a
// direct reading of UAX #29 decides each position on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef U4_BENCH_HAVE_ICU
#include <unicode/ubrk.h>
#include <unicode/utypes.h>
#endif
#ifdef U4_BENCH_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

#include "bench_support.h"
#include "u4.h"

namespace {

using u4::detail::TWordClass;

constexpr std::size_t kTextCodePoints = 1u << 20;

std::u32string Repeat(std::u32string_view unit) {
  std::u32string text;
  text.reserve(kTextCodePoints);
  while (text.size() + unit.size() <= kTextCodePoints) text += unit;
  return text;
}

// Latin with precomposed and combining accents, Cyrillic, Hangul syllables
// and conjoining jamo, Devanagari conjuncts, CJK, emoji with skin tones and
// ZWJ sequences, flags, CR LF.
const std::u32string& MixedText() {
  static const std::u32string text = Repeat(
      U"Voilà: la façade du cafe\u0301, où l'on mange une crème brûlée très sucrée. "
      U"Съешь же ещё этих мягких булок, да выпей чаю. "
      U"한국어 문장도 조금 섞습니다 \u1100\u1161\u11A8 \u1112\u1161\u11AB. "
      U"नमस्ते, क्षत्रिय और श्रीमान। "
      U"我能吞下玻璃而不伤身体。日本語の文章も少し。"
      U"👍🏽 👨‍👩‍👧 🇩🇪🇫🇷 ❤️ 🏳️‍🌈 v2.0 3,141.59 it's\r\n");
  return text;
}

// One string owned by the benchmark, made once.
const u4::IU4String* MixedString() {
  static const std::unique_ptr<u4::TU4String> s = u4bench::Own(MixedText());
  return s.get();
}

void Done(benchmark::State& state, std::size_t segments) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(MixedText().size()));
  state.counters["segments"] = static_cast<double>(segments);
}

// ---------------------------------------------------------------------------
// Grapheme clusters

void GraphemeCountU4(benchmark::State& state) {
  const u4::IU4String* s = MixedString();
  std::int32_t count = 0;
  for (auto _ : state) {
    count = u4::U4GraphemeCount(s);
    benchmark::DoNotOptimize(count);
  }
  Done(state, static_cast<std::size_t>(count));
}
BENCHMARK(GraphemeCountU4);

void GraphemeNextU4(benchmark::State& state) {
  const u4::IU4String* s = MixedString();
  const std::int32_t n = s->Length();
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (std::int32_t pos = 0; pos < n; pos = u4::U4NextGraphemeBreak(s, pos)) ++count;
    benchmark::DoNotOptimize(count);
  }
  Done(state, count);
}
BENCHMARK(GraphemeNextU4);

#ifdef U4_BENCH_HAVE_UTF8PROC
void GraphemeCountUtf8proc(benchmark::State& state) {
  const std::vector<utf8proc_int32_t> points(MixedText().begin(), MixedText().end());
  std::size_t count = 0;
  for (auto _ : state) {
    count = points.empty() ? 0 : 1;
    utf8proc_int32_t breakState = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      count += utf8proc_grapheme_break_stateful(points[i - 1], points[i], &breakState) ? 1 : 0;
    }
    benchmark::DoNotOptimize(count);
  }
  Done(state, count);
}
BENCHMARK(GraphemeCountUtf8proc);
#endif

#ifdef U4_BENCH_HAVE_ICU
void IcuSegments(benchmark::State& state, UBreakIteratorType type) {
  const std::u16string text = u4bench::Utf16(MixedText());
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(type, "en", reinterpret_cast<const UChar*>(text.data()),
                                 static_cast<std::int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    state.SkipWithError("ubrk_open failed");
    return;
  }
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    ubrk_first(it);
    while (ubrk_next(it) != UBRK_DONE) ++count;
    benchmark::DoNotOptimize(count);
  }
  ubrk_close(it);
  Done(state, count);
}

void GraphemeCountIcu(benchmark::State& state) { IcuSegments(state, UBRK_CHARACTER); }
BENCHMARK(GraphemeCountIcu);
#endif

// ---------------------------------------------------------------------------
// Words

void WordCountU4(benchmark::State& state) {
  const u4::IU4String* s = MixedString();
  std::int32_t count = 0;
  for (auto _ : state) {
    count = u4::U4WordSegmentCount(s);
    benchmark::DoNotOptimize(count);
  }
  Done(state, static_cast<std::size_t>(count));
}
BENCHMARK(WordCountU4);

void WordNextU4(benchmark::State& state) {
  const u4::IU4String* s = MixedString();
  const std::int32_t n = s->Length();
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (std::int32_t pos = 0; pos < n; pos = u4::U4NextWordBreak(s, pos)) ++count;
    benchmark::DoNotOptimize(count);
  }
  Done(state, count);
}
BENCHMARK(WordNextU4);

#ifdef U4_BENCH_HAVE_ICU
void WordCountIcu(benchmark::State& state) { IcuSegments(state, UBRK_WORD); }
BENCHMARK(WordCountIcu);
#endif

// The plain loop: each position decided by the rules in order, reading the
// neighbours it needs afresh (the same class table as u4).
class TPlainWords {
 public:
  explicit TPlainWords(const std::u32string& text) : FText(text) {}

  std::size_t Count() const {
    if (FText.empty()) return 0;
    std::size_t count = 1;
    for (std::size_t i = 1; i < FText.size(); ++i) count += IsBoundary(i) ? 1 : 0;
    return count;
  }

 private:
  using C = TWordClass;
  const std::u32string& FText;

  C At(std::size_t i) const { return u4::detail::WordClassOf(FText[i]); }
  static bool Ignored(C c) { return c == u4::detail::wcExtend || c == u4::detail::wcFormat || c == u4::detail::wcZWJ; }
  static bool Newline(C c) { return c == u4::detail::wcCR || c == u4::detail::wcLF || c == u4::detail::wcNewline; }
  static bool AHLetter(C c) {
    return c == u4::detail::wcALetter || c == u4::detail::wcALetterExtPict || c == u4::detail::wcHebrewLetter;
  }
  static bool MidLetterQ(C c) {
    return c == u4::detail::wcMidLetter || c == u4::detail::wcMidNumLet || c == u4::detail::wcSingleQuote;
  }
  static bool MidNumQ(C c) {
    return c == u4::detail::wcMidNum || c == u4::detail::wcMidNumLet || c == u4::detail::wcSingleQuote;
  }

  // The counted code point at or before `i` (WB4), or -1.
  long CountedAtOrBefore(long i) const {
    while (i >= 0 && Ignored(At(static_cast<std::size_t>(i)))) {
      if (i == 0 || Newline(At(static_cast<std::size_t>(i - 1)))) return i;  // stands alone
      --i;
    }
    return i;
  }
  long CountedAfter(std::size_t i) const {
    for (std::size_t k = i + 1; k < FText.size(); ++k) {
      if (!Ignored(At(k))) return static_cast<long>(k);
    }
    return -1;
  }
  C ClassAt(long i) const { return i < 0 ? u4::detail::wcOther : At(static_cast<std::size_t>(i)); }

  bool IsBoundary(std::size_t i) const {
    using namespace u4::detail;
    const C before = At(i - 1);
    const C b = At(i);
    if (before == wcCR && b == wcLF) return false;                                   // WB3
    if (Newline(before) || Newline(b)) return true;                                  // WB3a, WB3b
    if (before == wcZWJ && (b == wcExtPict || b == wcALetterExtPict)) return false;  // WB3c
    if (before == wcWSegSpace && b == wcWSegSpace) return false;                     // WB3d
    if (Ignored(b)) return false;                                                    // WB4
    const long p = CountedAtOrBefore(static_cast<long>(i) - 1);
    const C a = Ignored(ClassAt(p)) ? wcOther : ClassAt(p);
    // The code points one further either way, read only by the rules that need them.
    auto a2 = [&] { return p <= 0 ? wcOther : ClassAt(CountedAtOrBefore(p - 1)); };
    auto c2 = [&] { return ClassAt(CountedAfter(i)); };
    if (AHLetter(a) && AHLetter(b)) return false;                                           // WB5
    if (AHLetter(a) && MidLetterQ(b) && AHLetter(c2())) return false;                       // WB6
    if (MidLetterQ(a) && AHLetter(b) && AHLetter(a2())) return false;                       // WB7
    if (a == wcHebrewLetter && b == wcSingleQuote) return false;                            // WB7a
    if (a == wcHebrewLetter && b == wcDoubleQuote && c2() == wcHebrewLetter) return false;  // WB7b
    if (a == wcDoubleQuote && b == wcHebrewLetter && a2() == wcHebrewLetter) return false;  // WB7c
    if (a == wcNumeric && b == wcNumeric) return false;                                     // WB8
    if (AHLetter(a) && b == wcNumeric) return false;                                        // WB9
    if (a == wcNumeric && AHLetter(b)) return false;                                        // WB10
    if (MidNumQ(a) && b == wcNumeric && a2() == wcNumeric) return false;                    // WB11
    if (a == wcNumeric && MidNumQ(b) && c2() == wcNumeric) return false;                    // WB12
    if (a == wcKatakana && b == wcKatakana) return false;                                   // WB13
    if ((AHLetter(a) || a == wcNumeric || a == wcKatakana || a == wcExtendNumLet) && b == wcExtendNumLet) {
      return false;  // WB13a
    }
    if (a == wcExtendNumLet && (AHLetter(b) || b == wcNumeric || b == wcKatakana)) return false;  // WB13b
    if (a == wcRegionalIndicator && b == wcRegionalIndicator) {                                   // WB15, WB16
      std::size_t run = 0;
      for (long k = p; k >= 0 && ClassAt(k) == wcRegionalIndicator; k = CountedAtOrBefore(k - 1)) ++run;
      return run % 2 == 0;
    }
    return true;  // WB999
  }
};

void WordCountPlainLoop(benchmark::State& state) {
  const TPlainWords words(MixedText());
  std::size_t count = 0;
  for (auto _ : state) {
    count = words.Count();
    benchmark::DoNotOptimize(count);
  }
  Done(state, count);
}
BENCHMARK(WordCountPlainLoop);

}  // namespace
