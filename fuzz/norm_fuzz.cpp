// Normalization and folding: NFC(NFD(x)) = NFC(x), NFD and NFC idempotent,
// NFKC(NFC(x)) = NFKC(x), NFKD(NFD(x)) = NFKD(x); U4IsNormalized(x, f) holds
// exactly when U4Normalize(x, f) equals x; U4CaseFold is idempotent (default
// and Turkish); U4CompareCaseless is reflexive, antisymmetric and transitive
// over three texts, and 0 exactly when the caseless keys match; a string
// without a storage block gives the same results.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;

// Letters, marks of several classes, Hangul jamo and syllables, composites,
// exclusions, singletons and case specials.
constexpr char32_t kAlphabet[] = {
    U'a',   U'e',   U'A',   U'I',   U'i',   U's',    U'k',   0x00E9,  0x00C5,  0x0300,  0x0301,  0x0307, 0x0316, 0x0323,
    0x0327, 0x0328, 0x0345, 0x0344, 0x0F73, 0x0958,  0x1100, 0x1161,  0x11A8,  0xAC00,  0xAC01,  0xFB01, 0x1E9B, 0x212B,
    0x212A, 0x03A3, 0x03C2, 0x00DF, 0x1E9E, 0x0130,  0x0131, 0x1D15E, 0x1D165, 0x113C2, 0x113B8, 0x0CD5, 0x0CC6, 0x1FB3,
    0x1F80, 0x3099, 0x304B, 0xFDFA, 0x0041, 0x10400, 0xD800, 0x05B0,  0x0591,  0x093C,  0x0915,  U' ',
};

constexpr std::array kForms = {u4::nfC, u4::nfD, u4::nfKC, u4::nfKD};

u32string Normalized(const u32string& s, u4::TU4NormForm form) { return fuzz::CodePoints(u4::U4Normalize(S(s), form)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());
  const std::u32string_view alphabet(kAlphabet, std::size(kAlphabet));
  const u32string x = in.Text(64, alphabet);
  const u32string y = in.Text(16, alphabet);
  const u32string z = in.Text(16, alphabet);

  const u32string nfc = Normalized(x, u4::nfC);
  const u32string nfd = Normalized(x, u4::nfD);
  const u32string nfkc = Normalized(x, u4::nfKC);
  const u32string nfkd = Normalized(x, u4::nfKD);
  FUZZ_CHECK(Normalized(nfd, u4::nfC) == nfc);
  FUZZ_CHECK(Normalized(nfd, u4::nfD) == nfd);
  FUZZ_CHECK(Normalized(nfc, u4::nfC) == nfc);
  FUZZ_CHECK(Normalized(nfc, u4::nfKC) == nfkc);
  FUZZ_CHECK(Normalized(nfd, u4::nfKD) == nfkd);
  FUZZ_CHECK(Normalized(nfkd, u4::nfKC) == nfkc);

  fuzz::TNoBlock noBlock(S(x));
  for (const u4::TU4NormForm form : kForms) {
    const u32string n = Normalized(x, form);
    FUZZ_CHECK(u4::U4IsNormalized(S(x), form) == (n == x));
    FUZZ_CHECK(u4::U4IsNormalized(S(n), form));
    FUZZ_CHECK(fuzz::CodePoints(u4::U4Normalize(&noBlock, form)) == n);
  }
  FUZZ_CHECK(u4::U4CanonicallyEqual(S(x), S(nfc)) && u4::U4CanonicallyEqual(S(nfd), S(x)));

  for (const u4::TU4LocaleCase locale : {u4::lcDefault, u4::lcTurkish}) {
    const u32string folded = fuzz::CodePoints(u4::U4CaseFold(S(x), locale));
    FUZZ_CHECK(fuzz::CodePoints(u4::U4CaseFold(S(folded), locale)) == folded);
  }

  const std::array<u4::IU4String*, 3> texts = {S(x), S(y), S(z)};
  std::array<std::array<std::int32_t, 3>, 3> cmp{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      cmp[i][j] = u4::U4CompareCaseless(texts[i], texts[j]);
      FUZZ_CHECK(cmp[i][j] >= -1 && cmp[i][j] <= 1);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    FUZZ_CHECK(cmp[i][i] == 0);
    for (std::size_t j = 0; j < 3; ++j) {
      FUZZ_CHECK(cmp[i][j] == -cmp[j][i]);
      for (std::size_t k = 0; k < 3; ++k) {
        if (cmp[i][j] <= 0 && cmp[j][k] <= 0) FUZZ_CHECK(cmp[i][k] <= 0);
      }
    }
  }
  // Caseless equality is equality of NFD(fold(NFD(.))).
  const auto key = [](u4::IU4String* s) {
    return Normalized(fuzz::CodePoints(u4::U4CaseFold(u4::U4Normalize(s, u4::nfD))), u4::nfD);
  };
  FUZZ_CHECK((cmp[0][1] == 0) == (key(texts[0]) == key(texts[1])));
  return 0;
}
