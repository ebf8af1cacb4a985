// UTF-8 conversion against its limits and peers on 8 MiB of text, in one
// run: the widening copy (bytes to 32-bit words, the limit for decoding), the
// narrowing copy (32-bit words to bytes, the limit for encoding), a read-only
// pass (the limit for validation), glibc's iconv and, when installed, ICU.
// The copies and the pass use AVX2 when the processor has it, so that they
// run at the speed of memory. Throughput is counted in bytes of UTF-8 for
// every benchmark. "New" results are made afresh each time (page faults
// included); "Reused" ones go into one buffer kept across iterations.
#include <iconv.h>
#include <immintrin.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef U4_BENCH_HAVE_ICU
#include <unicode/ustring.h>
#endif

#include "internal/dispatch.h"
#include "u4.h"

namespace {

constexpr std::size_t kTextBytes = 8u << 20;

// Whole copies of `unit`, as many as fit in kTextBytes.
std::string Repeat(std::string_view unit) {
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() + unit.size() <= kTextBytes) text += unit;
  return text;
}

const std::string& AsciiText() {
  static const std::string text =
      Repeat("The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs 0123456789.\n");
  return text;
}

// Latin with accents, Cyrillic, Greek, CJK and emoji, a sentence of each.
const std::string& MixedText() {
  static const std::string text = Repeat(
      "Voilà: la façade du café, où l'on mange une crème brûlée très sucrée. "
      "Съешь же ещё этих мягких французских булок, да выпей чаю. "
      "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία της γλώσσας. "
      "我能吞下玻璃而不伤身体。日本語の文章も少し混ぜます。"
      "😀 🎉 👍 🚀 🌍\n");
  return text;
}

// Mixed text with one byte in a hundred invalid: a stray continuation byte,
// a byte that never starts a sequence, or a 3-byte lead without its last
// byte, put between whole sequences.
const std::string& MixedInvalidText() {
  static const std::string text = [] {
    const std::string& mixed = MixedText();
    std::string out;
    out.reserve(mixed.size() + mixed.size() / 99 + 16);
    std::uint32_t seed = 12345;
    long sinceLast = 0;  // valid bytes since the last invalid one, less the spacing owed
    for (const char c : mixed) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte & 0xC0) != 0x80 && sinceLast >= 99 && out.size() + 3 < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t kind = (seed >> 16) % 3;
        out += kind == 0 ? "\x80" : kind == 1 ? "\xFF" : "\xE2\x82";
        sinceLast = kind == 2 ? -99 : 0;  // two invalid bytes: twice the spacing
      }
      out += c;
      ++sinceLast;
    }
    return out;
  }();
  return text;
}

// An iconv descriptor for one direction, closed on every way out.
class TIconv {
 public:
  TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
    if (FHandle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~TIconv() { iconv_close(FHandle); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // Converts all of `in` into `out` (large enough); returns the bytes written.
  std::size_t Convert(std::string_view in, char* out, std::size_t outSize) {
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = outSize;
    // With //IGNORE, glibc skips invalid input and then reports EILSEQ.
    if (iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
        (errno != EILSEQ || inLeft != 0)) {
      throw std::runtime_error(std::string("iconv failed: ") + std::strerror(errno));
    }
    return outSize - outLeft;
  }

 private:
  iconv_t FHandle;
};

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// --- Limits ----------------------------------------------------------------

const bool kHaveAVX2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) void WidenAVX2(const unsigned char* in, std::size_t size, std::uint32_t* out) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvtepu8_epi32(low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_cvtepu8_epi32(high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 24), _mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
  }
  for (; i < size; ++i) out[i] = in[i];
}

void Widen(const std::string& text, std::uint32_t* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (kHaveAVX2) {
    WidenAVX2(bytes, text.size(), out);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = bytes[i];
  }
}

__attribute__((target("avx2"))) void NarrowAVX2(const std::uint32_t* in, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
  }
  for (; i < size; ++i) out[i] = static_cast<char>(in[i]);
}

void Narrow(const std::vector<std::uint32_t>& words, char* out) {
  if (kHaveAVX2) {
    NarrowAVX2(words.data(), words.size(), out);
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) out[i] = static_cast<char>(words[i]);
  }
}

__attribute__((target("avx2"))) std::uint64_t ReadAVX2(const unsigned char* in, std::size_t size) {
  __m256i a = _mm256_setzero_si256();
  __m256i b = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32)));
  }
  std::uint64_t rest = 0;
  for (; i < size; ++i) rest |= in[i];
  return static_cast<std::uint64_t>(_mm256_movemask_epi8(_mm256_or_si256(a, b))) | rest;
}

std::uint64_t Read(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (kHaveAVX2) return ReadAVX2(bytes, text.size());
  std::uint64_t all = 0;
  for (std::size_t i = 0; i < text.size(); ++i) all |= bytes[i];
  return all;
}

// --- UTF-8 to code points -------------------------------------------------

void FromUTF8(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the result is released every iteration
    u4::IU4String* s = u4::U4FromUTF8(text);
    benchmark::DoNotOptimize(s->Data());
  }
  SetBytes(state, text.size());
}

// The decoding loop alone, into one array reused by every iteration: what
// U4FromUTF8 costs apart from making its string.
void DecodeReused(benchmark::State& state, const std::string& text) {
  std::vector<u4::UCS4Char> codePoints(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::DecodeUTF8(text, codePoints.data(), codePoints.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The widening copy into a new array each time (as U4FromUTF8 makes a new
// string each time), not zero-filled first.
void WideningCopyNew(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    const auto words = std::make_unique_for_overwrite<std::uint32_t[]>(text.size());
    Widen(text, words.get());
    benchmark::DoNotOptimize(words.get());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void WideningCopyReused(benchmark::State& state, const std::string& text) {
  std::vector<std::uint32_t> words(text.size());
  for (auto _ : state) {
    Widen(text, words.data());
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void IconvToUTF32(benchmark::State& state, const std::string& text) {
  TIconv cd("UTF-32LE//IGNORE", "UTF-8");
  std::vector<char> out(text.size() * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert(text, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

#ifdef U4_BENCH_HAVE_ICU
// ICU has no direct UTF-8 to UTF-32 call: UTF-8 to UTF-16 (invalid bytes
// become U+FFFD), then UTF-16 to UTF-32, into reused buffers.
void IcuToUTF32(benchmark::State& state, const std::string& text) {
  std::vector<UChar> utf16(text.size() + 1);
  std::vector<UChar32> utf32(text.size() + 1);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &units, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    int32_t points = 0;
    u_strToUTF32(utf32.data(), static_cast<int32_t>(utf32.size()), &points, utf16.data(), units, &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(points);
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}
#endif

#define U4_DECODE_BENCHMARKS(Name, Text)                                                            \
  void BM_U4FromUTF8_##Name(benchmark::State& state) { FromUTF8(state, Text()); }                   \
  void BM_WideningCopyNew_##Name(benchmark::State& state) { WideningCopyNew(state, Text()); }       \
  void BM_DecodeReused_##Name(benchmark::State& state) { DecodeReused(state, Text()); }             \
  void BM_WideningCopyReused_##Name(benchmark::State& state) { WideningCopyReused(state, Text()); } \
  void BM_IconvToUTF32_##Name(benchmark::State& state) { IconvToUTF32(state, Text()); }             \
  BENCHMARK(BM_U4FromUTF8_##Name)->Unit(benchmark::kMicrosecond);                                   \
  BENCHMARK(BM_WideningCopyNew_##Name)->Unit(benchmark::kMicrosecond);                              \
  BENCHMARK(BM_DecodeReused_##Name)->Unit(benchmark::kMicrosecond);                                 \
  BENCHMARK(BM_WideningCopyReused_##Name)->Unit(benchmark::kMicrosecond);                           \
  BENCHMARK(BM_IconvToUTF32_##Name)->Unit(benchmark::kMicrosecond)

U4_DECODE_BENCHMARKS(Ascii, AsciiText);
U4_DECODE_BENCHMARKS(Mixed, MixedText);
U4_DECODE_BENCHMARKS(MixedInvalid, MixedInvalidText);

// The decoding loop with each path the processor has forced (the argument:
// 0 scalar, 1 SSE4.2, 2 AVX2, 3 AVX-512), valid and with invalid bytes.
void DecodeOnPath(benchmark::State& state, const std::string& text) {
  const u4::detail::TForcedLevel forced(static_cast<u4::detail::TSimdLevel>(state.range(0)));
  if (!forced.Forced()) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  DecodeReused(state, text);
}

void BM_DecodeOnPath_Mixed(benchmark::State& state) { DecodeOnPath(state, MixedText()); }
void BM_DecodeOnPath_MixedInvalid(benchmark::State& state) { DecodeOnPath(state, MixedInvalidText()); }
BENCHMARK(BM_DecodeOnPath_Mixed)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOnPath_MixedInvalid)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

#ifdef U4_BENCH_HAVE_ICU
void BM_IcuToUTF32_Ascii(benchmark::State& state) { IcuToUTF32(state, AsciiText()); }
void BM_IcuToUTF32_Mixed(benchmark::State& state) { IcuToUTF32(state, MixedText()); }
void BM_IcuToUTF32_MixedInvalid(benchmark::State& state) { IcuToUTF32(state, MixedInvalidText()); }
BENCHMARK(BM_IcuToUTF32_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuToUTF32_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuToUTF32_MixedInvalid)->Unit(benchmark::kMicrosecond);
#endif

// --- Validation -------------------------------------------------------------

void IsValid(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(u4::U4IsValidUTF8(text));
  SetBytes(state, text.size());
}

void ReadOnlyPass(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(Read(text));
  SetBytes(state, text.size());
}

// Counting the code points checks the text as validation does, at block
// boundaries that follow the sequences.
void BM_CountUTF8_Mixed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(u4::detail::CountUTF8(MixedText()));
  SetBytes(state, MixedText().size());
}
BENCHMARK(BM_CountUTF8_Mixed)->Unit(benchmark::kMicrosecond);

void BM_U4IsValidUTF8_Ascii(benchmark::State& state) { IsValid(state, AsciiText()); }
void BM_ReadOnlyPass_Ascii(benchmark::State& state) { ReadOnlyPass(state, AsciiText()); }
void BM_U4IsValidUTF8_Mixed(benchmark::State& state) { IsValid(state, MixedText()); }
void BM_ReadOnlyPass_Mixed(benchmark::State& state) { ReadOnlyPass(state, MixedText()); }
BENCHMARK(BM_U4IsValidUTF8_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnlyPass_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U4IsValidUTF8_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnlyPass_Mixed)->Unit(benchmark::kMicrosecond);

// --- Code points to UTF-8 ---------------------------------------------------

// The code points of `text`, as a string and as plain words.
const u4::IU4String* Decoded(const std::string& text) {
  static u4::TU4StringPool* const pool = new u4::TU4StringPool;  // kept for the whole run
  static_cast<void>(pool);
  return u4::U4FromUTF8(text);
}

std::vector<std::uint32_t> Words(const u4::IU4String* s) { return {s->Data() + 1, s->Data() + 1 + s->Length()}; }

void ToUTF8(benchmark::State& state, const std::string& text) {
  const u4::IU4String* s = Decoded(text);
  for (auto _ : state) {
    const u4::TU4ByteString bytes = u4::U4ToUTF8(s);
    benchmark::DoNotOptimize(bytes.Bytes().data());
  }
  SetBytes(state, text.size());
}

void EncodeReused(benchmark::State& state, const std::string& text) {
  const std::vector<std::uint32_t> words = Words(Decoded(text));
  std::vector<char> out(words.size() * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::EncodeUTF8Into(words.data(), words.size(), out.data()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The narrowing copy of the same code points: one byte each, whatever the
// value (so fewer bytes than the UTF-8 form); the rate is still counted in
// bytes of the UTF-8 text, like the others.
void NarrowingCopyNew(benchmark::State& state, const std::string& text) {
  const std::vector<std::uint32_t> words = Words(Decoded(text));
  for (auto _ : state) {
    const auto out = std::make_unique_for_overwrite<char[]>(words.size());
    Narrow(words, out.get());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void NarrowingCopyReused(benchmark::State& state, const std::string& text) {
  const std::vector<std::uint32_t> words = Words(Decoded(text));
  std::vector<char> out(words.size());
  for (auto _ : state) {
    Narrow(words, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void IconvFromUTF32(benchmark::State& state, const std::string& text) {
  const std::vector<std::uint32_t> words = Words(Decoded(text));
  TIconv cd("UTF-8", "UTF-32LE");
  std::vector<char> out(text.size() + 16);
  const std::string_view in(reinterpret_cast<const char*>(words.data()), words.size() * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert(in, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

#ifdef U4_BENCH_HAVE_ICU
// UTF-32 to UTF-16, then UTF-16 to UTF-8, into reused buffers.
void IcuFromUTF32(benchmark::State& state, const std::string& text) {
  const std::vector<std::uint32_t> words = Words(Decoded(text));
  std::vector<UChar> utf16(words.size() * 2 + 1);
  std::vector<char> out(text.size() + 16);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF32(utf16.data(), static_cast<int32_t>(utf16.size()), &units,
                   reinterpret_cast<const UChar32*>(words.data()), static_cast<int32_t>(words.size()), &status);
    int32_t bytes = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &bytes, utf16.data(), units, &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}
#endif

void BM_U4ToUTF8_Mixed(benchmark::State& state) { ToUTF8(state, MixedText()); }
void BM_NarrowingCopyNew_Mixed(benchmark::State& state) { NarrowingCopyNew(state, MixedText()); }
void BM_EncodeReused_Mixed(benchmark::State& state) { EncodeReused(state, MixedText()); }
void BM_NarrowingCopyReused_Mixed(benchmark::State& state) { NarrowingCopyReused(state, MixedText()); }
void BM_IconvFromUTF32_Mixed(benchmark::State& state) { IconvFromUTF32(state, MixedText()); }
void BM_U4ToUTF8_Ascii(benchmark::State& state) { ToUTF8(state, AsciiText()); }
void BM_EncodeReused_Ascii(benchmark::State& state) { EncodeReused(state, AsciiText()); }
void BM_NarrowingCopyReused_Ascii(benchmark::State& state) { NarrowingCopyReused(state, AsciiText()); }
BENCHMARK(BM_U4ToUTF8_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowingCopyNew_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeReused_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowingCopyReused_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconvFromUTF32_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_U4ToUTF8_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeReused_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowingCopyReused_Ascii)->Unit(benchmark::kMicrosecond);
#ifdef U4_BENCH_HAVE_ICU
void BM_IcuFromUTF32_Mixed(benchmark::State& state) { IcuFromUTF32(state, MixedText()); }
BENCHMARK(BM_IcuFromUTF32_Mixed)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
