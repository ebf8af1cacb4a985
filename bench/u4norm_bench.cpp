// Normalization, case folding and category speed over 1M code points of
// mixed text (Latin with accents, Vietnamese, Greek, Cyrillic, Armenian,
// Arabic, Hebrew with points, Devanagari, Hangul, CJK, kana, emoji, digits and
// punctuation), beside the peers in the same run: ICU (UTF-16 input made
// outside the timed loop, destination made once) and utf8proc (UTF-8 input;
// it allocates each result, which is freed in the loop). u4 makes a new
// string each round, in a pool emptied every round. Items are code points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "u4.h"

#ifdef U4_BENCH_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#endif
#ifdef U4_BENCH_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

namespace {

using u4::UCS4Char;

// 1048576 code points in the mixed text.
constexpr std::size_t kTextLength = std::size_t{1} << 20;

// Words drawn at random (fixed seed) and joined by spaces and punctuation;
// in NFC.
const std::u32string& MixedText() {
  // Built once, on first call, by the lambda; every benchmark in the run shares the same text.
  static const std::u32string text = [] {
    const std::u32string kWords[] = {
        U"The",        U"quick",    U"BROWN",      U"fox",    U"über",     U"Straße", U"ÉTÉ",
        U"garçon",     U"Ångström", U"Tiếng",      U"Việt",   U"người",    U"Привет", U"МИР",
        U"ёлка",       U"Καλημέρα", U"ΚΌΣΜΕ",      U"ψυχή",   U"İstanbul", U"Łódź",   U"kůň",
        U"Հայաստան",   U"مرحبا",    U"العالم",     U"שָׁלוֹם",   U"नमस्ते",     U"हिन्दी",  U"한국어",
        U"안녕하세요", U"漢字",     U"中文文本",   U"テスト", U"ひらがな", U"2024",   U"42",
        U"\U0001F600", U"ﬁne",      U"\U00010428", U"and",    U"les",      U"été",    U"Åsa",
    };
    // Space is three of the seven choices, so most words are parted by a space.
    const char32_t kGlue[] = {U' ', U' ', U' ', U',', U'.', U'-', U'\n'};
    std::mt19937 random(12345);
    std::u32string out;
    // The loop can pass kTextLength by up to one word and its glue before the resize, hence the
    // spare 32.
    out.reserve(kTextLength + 32);
    while (out.size() < kTextLength) {
      out += kWords[random() % std::size(kWords)];
      out.push_back(kGlue[random() % std::size(kGlue)]);
    }
    // The cut may fall inside a word, so the last word can be partial.
    out.resize(kTextLength);
    return out;
  }();
  return text;
}

// Normalizes the mixed text inside a local pool and copies its code points into a std::u32string
// before the pool is destroyed at return, so the result outlives the pool's strings.
std::u32string InForm(u4::TU4NormForm form) {
  u4::TU4StringPool pool;
  const auto view = u4::U4View(u4::U4Normalize(u4::U4FromU32String(MixedText()), form));
  return {view.begin(), view.end()};
}

const std::u32string& NfdText() {
  // Made once on first use; decomposing precomposed letters and Hangul syllables makes it longer
  // than the mixed text, and benchmarks over it count its own length.
  static const std::u32string text = InForm(u4::nfD);
  return text;
}

const std::u32string& NfcText() {
  // The mixed text brought to NFC, so BM_Nfc_OfNfc and BM_IsNfc_OfNfc run on input already in the
  // target form.
  static const std::u32string text = InForm(u4::nfC);
  return text;
}

void CountItems(benchmark::State& state, std::size_t perRound) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(perRound));
}

// ---------------------------------------------------------------------------
// u4

void Normalize(benchmark::State& state, const std::u32string& text, u4::TU4NormForm form) {
  // Owned outside every pool, so the per-round pool frees only the results.
  const auto source = u4bench::Own(text);
  for (auto _ : state) {
    // A fresh pool each round: the normalized string made in it is released when the round ends,
    // so both allocation and release fall inside the timed region.
    u4::TU4StringPool pool;
    benchmark::DoNotOptimize(u4::U4Normalize(source.get(), form));
  }
  // Items are the input's code points, whatever the output length.
  CountItems(state, text.size());
}

void BM_IsNfc_OfNfc(benchmark::State& state) {
  const auto source = u4bench::Own(NfcText());
  for (auto _ : state) {
    // The answer must be true for NFC input; a false marks the run failed instead of timing a
    // wrong answer.
    const bool yes = u4::U4IsNormalized(source.get(), u4::nfC);
    if (!yes) state.SkipWithError("not NFC");
    benchmark::DoNotOptimize(yes);
  }
  CountItems(state, NfcText().size());
}
BENCHMARK(BM_IsNfc_OfNfc)->Unit(benchmark::kMicrosecond);

void BM_Nfc_OfNfc(benchmark::State& state) { Normalize(state, NfcText(), u4::nfC); }
BENCHMARK(BM_Nfc_OfNfc)->Unit(benchmark::kMicrosecond);

void BM_Nfd_OfMixed(benchmark::State& state) { Normalize(state, MixedText(), u4::nfD); }
BENCHMARK(BM_Nfd_OfMixed)->Unit(benchmark::kMicrosecond);

// Composition of decomposed input, the reverse of BM_Nfd_OfMixed.
void BM_Nfc_OfNfd(benchmark::State& state) { Normalize(state, NfdText(), u4::nfC); }
BENCHMARK(BM_Nfc_OfNfd)->Unit(benchmark::kMicrosecond);

void BM_CaseFold(benchmark::State& state) {
  const auto source = u4bench::Own(MixedText());
  for (auto _ : state) {
    u4::TU4StringPool pool;
    // As in Normalize, the folded string goes to the round's pool and is released with it.
    benchmark::DoNotOptimize(u4::U4CaseFold(source.get()));
  }
  CountItems(state, MixedText().size());
}
BENCHMARK(BM_CaseFold)->Unit(benchmark::kMicrosecond);

void BM_GeneralCategory(benchmark::State& state) {
  const std::u32string& text = MixedText();
  for (auto _ : state) {
    // The categories are summed so each lookup feeds a value the optimiser must keep; unsigned
    // wrap-around is harmless here.
    std::uint32_t sum = 0;
    for (const char32_t c : text) sum += u4::U4GeneralCategory(c);
    benchmark::DoNotOptimize(sum);
  }
  CountItems(state, text.size());
}
BENCHMARK(BM_GeneralCategory)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// ICU

#ifdef U4_BENCH_HAVE_ICU
const UNormalizer2* Instance(bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  // Returns null when ICU reports a failure; the instances are ICU's shared ones and are not
  // closed here.
  const UNormalizer2* n = compose ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
  return U_FAILURE(status) ? nullptr : n;
}

void NormalizeIcu(benchmark::State& state, const std::u32string& text, bool compose) {
  const std::u16string input = u4bench::Utf16(text);
  const UNormalizer2* n = Instance(compose);
  // Room for three UTF-16 units per input unit; a longer result makes ICU report a buffer
  // overflow, which fails the run.
  const auto capacity = static_cast<std::int32_t>(input.size() * 3);
  std::u16string dest(static_cast<std::size_t>(capacity), u'\0');
  for (auto _ : state) {
    // Status is reset each round because ICU calls do nothing when given a status that already
    // holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        unorm2_normalize(n, input.data(), static_cast<std::int32_t>(input.size()), dest.data(), capacity, &status);
    if (U_FAILURE(status)) state.SkipWithError("unorm2_normalize failed");
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(dest.data());
  }
  CountItems(state, text.size());
}

void BM_IsNfc_OfNfc_ICU(benchmark::State& state) {
  const std::u16string input = u4bench::Utf16(NfcText());
  const UNormalizer2* n = Instance(true);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    // Scans the whole input each round and writes no output, so only the check is timed.
    const UBool yes = unorm2_isNormalized(n, input.data(), static_cast<std::int32_t>(input.size()), &status);
    if (U_FAILURE(status) || !yes) state.SkipWithError("not NFC");
    benchmark::DoNotOptimize(yes);
  }
  CountItems(state, NfcText().size());
}
BENCHMARK(BM_IsNfc_OfNfc_ICU)->Unit(benchmark::kMicrosecond);

void BM_Nfc_OfNfc_ICU(benchmark::State& state) { NormalizeIcu(state, NfcText(), true); }
BENCHMARK(BM_Nfc_OfNfc_ICU)->Unit(benchmark::kMicrosecond);

void BM_Nfd_OfMixed_ICU(benchmark::State& state) { NormalizeIcu(state, MixedText(), false); }
BENCHMARK(BM_Nfd_OfMixed_ICU)->Unit(benchmark::kMicrosecond);

void BM_Nfc_OfNfd_ICU(benchmark::State& state) { NormalizeIcu(state, NfdText(), true); }
BENCHMARK(BM_Nfc_OfNfd_ICU)->Unit(benchmark::kMicrosecond);

void BM_CaseFold_ICU(benchmark::State& state) {
  const std::u16string input = u4bench::Utf16(MixedText());
  const auto capacity = static_cast<std::int32_t>(input.size() * 3);
  // The destination is made once outside the loop, as for the normalization peers.
  std::u16string dest(static_cast<std::size_t>(capacity), u'\0');
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    // U_FOLD_CASE_DEFAULT selects the default folding, without the Turkic dotted and dotless i
    // mappings.
    const std::int32_t length = u_strFoldCase(dest.data(), capacity, input.data(),
                                              static_cast<std::int32_t>(input.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) state.SkipWithError("u_strFoldCase failed");
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(dest.data());
  }
  CountItems(state, MixedText().size());
}
BENCHMARK(BM_CaseFold_ICU)->Unit(benchmark::kMicrosecond);

void BM_GeneralCategory_ICU(benchmark::State& state) {
  const std::u32string& text = MixedText();
  for (auto _ : state) {
    std::uint32_t sum = 0;
    // u_charType yields ICU's own category enumeration; the sums are not compared with the u4 run,
    // only the time.
    for (const char32_t c : text) sum += static_cast<std::uint32_t>(u_charType(static_cast<UChar32>(c)));
    benchmark::DoNotOptimize(sum);
  }
  CountItems(state, text.size());
}
BENCHMARK(BM_GeneralCategory_ICU)->Unit(benchmark::kMicrosecond);
#endif

// ---------------------------------------------------------------------------
// utf8proc

#ifdef U4_BENCH_HAVE_UTF8PROC
std::string Utf8(const std::u32string& text) {
  // The pool lives only for this call; the returned std::string is built from Bytes() before the
  // pool's strings are released.
  u4::TU4StringPool pool;
  return u4::U4ToUTF8(u4::U4FromU32String(text)).Bytes();
}

void NormalizeUtf8proc(benchmark::State& state, const std::u32string& text, bool compose) {
  const std::string input = Utf8(text);
  // c_str keeps the terminating NUL, which utf8proc_NFC and utf8proc_NFD need since they take no
  // length.
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(input.c_str());
  for (auto _ : state) {
    // Each call allocates its result with malloc; freeing it inside the loop puts both allocation
    // and release in the timing.
    utf8proc_uint8_t* out = compose ? utf8proc_NFC(bytes) : utf8proc_NFD(bytes);
    // A null result fails the run; std::free of null does nothing, so the loop carries on safely
    // to its end.
    if (out == nullptr) state.SkipWithError("utf8proc failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  CountItems(state, text.size());
}

void BM_Nfc_OfNfc_utf8proc(benchmark::State& state) { NormalizeUtf8proc(state, NfcText(), true); }
BENCHMARK(BM_Nfc_OfNfc_utf8proc)->Unit(benchmark::kMicrosecond);

void BM_Nfd_OfMixed_utf8proc(benchmark::State& state) { NormalizeUtf8proc(state, MixedText(), false); }
BENCHMARK(BM_Nfd_OfMixed_utf8proc)->Unit(benchmark::kMicrosecond);

void BM_Nfc_OfNfd_utf8proc(benchmark::State& state) { NormalizeUtf8proc(state, NfdText(), true); }
BENCHMARK(BM_Nfc_OfNfd_utf8proc)->Unit(benchmark::kMicrosecond);

void BM_CaseFold_utf8proc(benchmark::State& state) {
  const std::string input = Utf8(MixedText());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(input.data());
  // utf8proc_map takes an explicit length, so no NUL is needed here.
  const auto length = static_cast<utf8proc_ssize_t>(input.size());
  for (auto _ : state) {
    utf8proc_uint8_t* out = nullptr;
    // On success `out` holds a new buffer and n its length; a negative n is an error code.
    const utf8proc_ssize_t n = utf8proc_map(bytes, length, &out, UTF8PROC_CASEFOLD);
    if (n < 0) state.SkipWithError("utf8proc_map failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  CountItems(state, MixedText().size());
}
BENCHMARK(BM_CaseFold_utf8proc)->Unit(benchmark::kMicrosecond);

void BM_GeneralCategory_utf8proc(benchmark::State& state) {
  const std::u32string& text = MixedText();
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (const char32_t c : text)
      sum += static_cast<std::uint32_t>(utf8proc_category(static_cast<utf8proc_int32_t>(c)));
    benchmark::DoNotOptimize(sum);
  }
  CountItems(state, text.size());
}
BENCHMARK(BM_GeneralCategory_utf8proc)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
