// UTF-8 conversion against its peers on 8 MiB of text: glibc's iconv (UTF-8
// to UTF-32LE and back) and a plain widening copy of the bytes into 32-bit
// words. Throughput is counted in bytes of UTF-8 for every benchmark.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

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
    if (iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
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

// --- UTF-8 to code points -------------------------------------------------

void FromUTF8(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    u4::TU4StringPool pool;  // the result is released every iteration
    u4::IU4String* s = u4::U4FromUTF8(text);
    benchmark::DoNotOptimize(s->Data());
  }
  SetBytes(state, text.size());
}

void IconvToUTF32(benchmark::State& state, const std::string& text) {
  TIconv cd("UTF-32LE", "UTF-8");
  std::vector<char> out(text.size() * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert(text, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The plain widening copy, into a new array each time (as U4FromUTF8 makes a
// new string each time).
void WideningCopyNew(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::vector<std::uint32_t> words(bytes, bytes + text.size());
    benchmark::DoNotOptimize(words.data());
  }
  SetBytes(state, text.size());
}

// The plain widening copy into one array reused by every iteration.
void WideningCopyReused(benchmark::State& state, const std::string& text) {
  std::vector<std::uint32_t> words(text.size());
  for (auto _ : state) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) words[i] = bytes[i];
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

// The decoding loop alone, into one array reused by every iteration: what
// U4FromUTF8 costs apart from making its string.
void DecodeReused(benchmark::State& state, const std::string& text) {
  std::vector<u4::UCS4Char> codePoints(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(u4::detail::DecodeUTF8(text, codePoints.data()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

void BM_U4FromUTF8_Ascii(benchmark::State& state) { FromUTF8(state, AsciiText()); }
void BM_DecodeLoopReused_Ascii(benchmark::State& state) { DecodeReused(state, AsciiText()); }
void BM_DecodeLoopReused_Mixed(benchmark::State& state) { DecodeReused(state, MixedText()); }
void BM_WideningCopyNew_Ascii(benchmark::State& state) { WideningCopyNew(state, AsciiText()); }
void BM_WideningCopyReused_Ascii(benchmark::State& state) { WideningCopyReused(state, AsciiText()); }
void BM_IconvToUTF32_Ascii(benchmark::State& state) { IconvToUTF32(state, AsciiText()); }
void BM_U4FromUTF8_Mixed(benchmark::State& state) { FromUTF8(state, MixedText()); }
void BM_IconvToUTF32_Mixed(benchmark::State& state) { IconvToUTF32(state, MixedText()); }

BENCHMARK(BM_U4FromUTF8_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideningCopyNew_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLoopReused_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideningCopyReused_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvToUTF32_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U4FromUTF8_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLoopReused_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvToUTF32_Mixed)->Unit(benchmark::kMillisecond);

// --- code points to UTF-8 -------------------------------------------------

void BM_U4ToUTF8_Mixed(benchmark::State& state) {
  u4::TU4StringPool pool;
  const u4::IU4String* s = u4::U4FromUTF8(MixedText());
  for (auto _ : state) {
    const u4::TU4ByteString bytes = u4::U4ToUTF8(s);
    benchmark::DoNotOptimize(bytes.Bytes().data());
  }
  SetBytes(state, MixedText().size());
}

void BM_IconvFromUTF32_Mixed(benchmark::State& state) {
  const std::string& text = MixedText();
  TIconv toUtf32("UTF-32LE", "UTF-8");
  std::vector<char> utf32(text.size() * 4);
  const std::size_t utf32Size = toUtf32.Convert(text, utf32.data(), utf32.size());
  TIconv cd("UTF-8", "UTF-32LE");
  std::vector<char> out(text.size() + 16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert({utf32.data(), utf32Size}, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, text.size());
}

BENCHMARK(BM_U4ToUTF8_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvFromUTF32_Mixed)->Unit(benchmark::kMillisecond);

}  // namespace
