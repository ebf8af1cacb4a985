// UTF-16 conversion against its limits and peers on 8 MiB of UTF-16, in one
// run: the widening copy (16-bit units to 32-bit words, the limit for
// decoding), the narrowing copy (32-bit words to 16-bit units, the limit for
// encoding) and, when installed, ICU's u_strToUTF32 and u_strFromUTF32. The
// copies use AVX2 when the processor has it, so that they run at the speed of
// memory. Throughput is counted in bytes of UTF-16 for every benchmark.
// "New" results are made afresh each time (page faults included); "Reused"
// ones go into one buffer kept across iterations.
#include <immintrin.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef U4_BENCH_HAVE_ICU
#include <unicode/ustring.h>
#endif

#include "internal/dispatch.h"
#include "u4.h"

namespace {

constexpr std::size_t kTextUnits = 4u << 20;

// Whole copies of `unit` (UTF-8) in UTF-16, as many as fit in kTextUnits.
std::u16string Repeat(const char* unit) {
  u4::TU4StringPool pool;
  const std::u16string piece = u4::U4ToUTF16(u4::U4FromUTF8(unit));
  std::u16string text;
  text.reserve(kTextUnits);
  while (text.size() + piece.size() <= kTextUnits) text += piece;
  return text;
}

const std::u16string& AsciiText() {
  static const std::u16string text =
      Repeat("The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs 0123456789.\n");
  return text;
}

// Latin with accents, Cyrillic, Greek, CJK and emoji (surrogate pairs), a
// sentence of each: the UTF-8 benchmark's mixed text.
const std::u16string& MixedText() {
  static const std::u16string text = Repeat(
      "Voilà: la façade du café, où l'on mange une crème brûlée très sucrée. "
      "Съешь же ещё этих мягких французских булок, да выпей чаю. "
      "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία της γλώσσας. "
      "我能吞下玻璃而不伤身体。日本語の文章も少し混ぜます。"
      "😀 🎉 👍 🚀 🌍\n");
  return text;
}

// The code points of `text`, as plain words.
std::vector<std::uint32_t> Words(const std::u16string& text) {
  u4::TU4StringPool pool;
  const u4::IU4String* s = u4::U4FromUTF16(text);
  return {s->Data() + 1, s->Data() + 1 + s->Length()};
}

void SetBytes(benchmark::State& state, std::size_t units) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(units * 2));
}

// --- Limits ------------------------------------------------------------------

const bool kHaveAVX2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) void WidenAVX2(const char16_t* in, std::size_t size, std::uint32_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(units)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(units, 1)));
  }
  for (; i < size; ++i) out[i] = in[i];
}

void Widen(const std::u16string& text, std::uint32_t* out) {
  if (kHaveAVX2) {
    WidenAVX2(text.data(), text.size(), out);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  }
}

__attribute__((target("avx2"))) void NarrowAVX2(const std::uint32_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
  }
  for (; i < size; ++i) out[i] = static_cast<char16_t>(in[i]);
}

void Narrow(const std::vector<std::uint32_t>& words, char16_t* out) {
  if (kHaveAVX2) {
    NarrowAVX2(words.data(), words.size(), out);
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) out[i] = static_cast<char16_t>(words[i]);
  }
}

// --- UTF-16 to code points ---------------------------------------------------

void FromUTF16(benchmark::State& state, const std::u16string& text) {
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the result is released every iteration
    benchmark::DoNotOptimize(u4::U4FromUTF16(text)->Data());
  }
  SetBytes(state, text.size());
}

// The census and the decoding into one array reused by every iteration:
// what U4FromUTF16 costs apart from making its string.
void DecodeReused(benchmark::State& state, const std::u16string& text) {
  std::vector<u4::UCS4Char> codePoints(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::DecodeUTF16(text, codePoints.data()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void WideningCopyNew(benchmark::State& state, const std::u16string& text) {
  for (auto _ : state) {
    const auto words = std::make_unique_for_overwrite<std::uint32_t[]>(text.size());
    Widen(text, words.get());
    benchmark::DoNotOptimize(words.get());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void WideningCopyReused(benchmark::State& state, const std::u16string& text) {
  std::vector<std::uint32_t> words(text.size());
  for (auto _ : state) {
    Widen(text, words.data());
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

#ifdef U4_BENCH_HAVE_ICU
void IcuToUTF32(benchmark::State& state, const std::u16string& text) {
  std::vector<UChar32> utf32(text.size() + 1);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t points = 0;
    u_strToUTF32(utf32.data(), static_cast<int32_t>(utf32.size()), &points, reinterpret_cast<const UChar*>(text.data()),
                 static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(points);
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}
#endif

// The decoding with each level forced (the argument: 0 scalar, 1 SSE4.2,
// 2 AVX2, 3 AVX-512).
void DecodeOnLevel(benchmark::State& state, const std::u16string& text) {
  const u4::detail::TForcedLevel forced(static_cast<u4::detail::TSimdLevel>(state.range(0)));
  if (!forced.Forced()) {
    state.SkipWithError("the processor lacks this level");
    return;
  }
  DecodeReused(state, text);
}

#define U4_DECODE_BENCHMARKS(Name, Text)                                                            \
  void BM_U4FromUTF16_##Name(benchmark::State& state) { FromUTF16(state, Text()); }                 \
  void BM_WideningCopyNew_##Name(benchmark::State& state) { WideningCopyNew(state, Text()); }       \
  void BM_DecodeReused_##Name(benchmark::State& state) { DecodeReused(state, Text()); }             \
  void BM_WideningCopyReused_##Name(benchmark::State& state) { WideningCopyReused(state, Text()); } \
  void BM_DecodeOnLevel_##Name(benchmark::State& state) { DecodeOnLevel(state, Text()); }           \
  BENCHMARK(BM_U4FromUTF16_##Name)->Unit(benchmark::kMicrosecond);                                  \
  BENCHMARK(BM_WideningCopyNew_##Name)->Unit(benchmark::kMicrosecond);                              \
  BENCHMARK(BM_DecodeReused_##Name)->Unit(benchmark::kMicrosecond);                                 \
  BENCHMARK(BM_WideningCopyReused_##Name)->Unit(benchmark::kMicrosecond);                           \
  BENCHMARK(BM_DecodeOnLevel_##Name)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)

U4_DECODE_BENCHMARKS(Ascii, AsciiText);
U4_DECODE_BENCHMARKS(Mixed, MixedText);

#ifdef U4_BENCH_HAVE_ICU
void BM_IcuToUTF32_Ascii(benchmark::State& state) { IcuToUTF32(state, AsciiText()); }
void BM_IcuToUTF32_Mixed(benchmark::State& state) { IcuToUTF32(state, MixedText()); }
BENCHMARK(BM_IcuToUTF32_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuToUTF32_Mixed)->Unit(benchmark::kMicrosecond);
#endif

void BM_U4IsValidUTF16_Mixed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4IsValidUTF16(MixedText()));
  SetBytes(state, MixedText().size());
}
BENCHMARK(BM_U4IsValidUTF16_Mixed)->Unit(benchmark::kMicrosecond);

// --- Code points to UTF-16 ---------------------------------------------------

void ToUTF16(benchmark::State& state, const std::u16string& text) {
  u4::TU4StringPool pool;
  const u4::IU4String* s = u4::U4FromUTF16(text);
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4ToUTF16(s).data());
  SetBytes(state, text.size());
}

// Measuring and encoding into one array reused by every iteration.
void EncodeReused(benchmark::State& state, const std::u16string& text) {
  const std::vector<std::uint32_t> words = Words(text);
  std::vector<char16_t> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::EncodeUTF16(words.data(), words.size(), out.data()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The encoding kernel alone, into room known to be enough: what measuring
// first costs beside it.
void EncodeKnownRoomReused(benchmark::State& state, const std::u16string& text) {
  const std::vector<std::uint32_t> words = Words(text);
  std::vector<char16_t> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::Active()->encodeUTF16(words.data(), words.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The narrowing copy of the same code points: one unit each, whatever the
// value (so fewer units than the UTF-16 form); the rate is still counted in
// bytes of the UTF-16 text, like the others.
void NarrowingCopyReused(benchmark::State& state, const std::u16string& text) {
  const std::vector<std::uint32_t> words = Words(text);
  std::vector<char16_t> out(words.size());
  for (auto _ : state) {
    Narrow(words, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

#ifdef U4_BENCH_HAVE_ICU
void IcuFromUTF32(benchmark::State& state, const std::u16string& text) {
  const std::vector<std::uint32_t> words = Words(text);
  std::vector<UChar> out(text.size() + 1);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF32(out.data(), static_cast<int32_t>(out.size()), &units, reinterpret_cast<const UChar32*>(words.data()),
                   static_cast<int32_t>(words.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(units);
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}
#endif

void EncodeOnLevel(benchmark::State& state, const std::u16string& text) {
  const u4::detail::TForcedLevel forced(static_cast<u4::detail::TSimdLevel>(state.range(0)));
  if (!forced.Forced()) {
    state.SkipWithError("the processor lacks this level");
    return;
  }
  EncodeReused(state, text);
}

#define U4_ENCODE_BENCHMARKS(Name, Text)                                                              \
  void BM_U4ToUTF16_##Name(benchmark::State& state) { ToUTF16(state, Text()); }                       \
  void BM_EncodeReused_##Name(benchmark::State& state) { EncodeReused(state, Text()); }               \
  void BM_NarrowingCopyReused_##Name(benchmark::State& state) { NarrowingCopyReused(state, Text()); } \
  void BM_EncodeOnLevel_##Name(benchmark::State& state) { EncodeOnLevel(state, Text()); }             \
  BENCHMARK(BM_U4ToUTF16_##Name)->Unit(benchmark::kMicrosecond);                                      \
  BENCHMARK(BM_EncodeReused_##Name)->Unit(benchmark::kMicrosecond);                                   \
  BENCHMARK(BM_NarrowingCopyReused_##Name)->Unit(benchmark::kMicrosecond);                            \
  BENCHMARK(BM_EncodeOnLevel_##Name)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)

U4_ENCODE_BENCHMARKS(Ascii, AsciiText);
U4_ENCODE_BENCHMARKS(Mixed, MixedText);

void BM_EncodeKnownRoomReused_Mixed(benchmark::State& state) { EncodeKnownRoomReused(state, MixedText()); }
BENCHMARK(BM_EncodeKnownRoomReused_Mixed)->Unit(benchmark::kMicrosecond);

#ifdef U4_BENCH_HAVE_ICU
void BM_IcuFromUTF32_Mixed(benchmark::State& state) { IcuFromUTF32(state, MixedText()); }
BENCHMARK(BM_IcuFromUTF32_Mixed)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
