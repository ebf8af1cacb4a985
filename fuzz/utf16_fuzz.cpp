// UTF-16 of any code units (the bytes read in pairs, low byte first) and of
// any 32-bit values (the bytes read in fours): on every level the processor
// has, decoding agrees with the reference (unpaired surrogates dropped),
// validity holds exactly when nothing was dropped, encoding agrees with the
// reference (non-scalar values as U+FFFD), and each direction undoes the
// other up to what was dropped or replaced.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "internal/dispatch.h"
#include "utf_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  // Exact-size copies, so that ASan sees a read past the end.
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  std::u32string words(size / 4, U'\0');
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  const std::u16string_view text(units.data(), units.size());

  const std::u32string want = reference::DecodeUTF16(text);
  const std::u16string clean = reference::EncodeUTF16(want);  // the text without its unpaired surrogates
  const std::u16string wordsWant = reference::EncodeUTF16(words);

  using u4::detail::TSimdLevel;
  for (const auto level : {TSimdLevel::kScalar, TSimdLevel::kSSE42, TSimdLevel::kAVX2, TSimdLevel::kAVX512}) {
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    u4::IU4String* decoded = u4::U4FromUTF16(text);
    FUZZ_CHECK(decoded != nullptr && fuzz::CodePoints(decoded) == want);
    FUZZ_CHECK(u4::U4IsValidUTF16(text) == (clean == text));
    FUZZ_CHECK(u4::U4ToUTF16(decoded) == clean);

    std::vector<u4::UCS4Char> exact(u4::detail::CountUTF16(text));
    FUZZ_CHECK(u4::detail::DecodeUTF16(text, exact.data()) == want.size());
    FUZZ_CHECK(std::equal(exact.begin(), exact.end(), want.begin(), want.end()));

    const std::u16string encoded = u4::U4ToUTF16(S(words));
    FUZZ_CHECK(encoded == wordsWant && u4::U4IsValidUTF16(encoded));
    FUZZ_CHECK(reference::EncodeUTF16(fuzz::CodePoints(u4::U4FromUTF16(encoded))) == wordsWant);
  }
  return 0;
}
