// The code-point search agrees with std::u32string::find and rfind for
// needles longer than the vector filter's window, on texts made of a short
// unit repeated and then changed in a few places (periodic text and needles
// that share long parts with many positions: the cases that hand the search
// over to its linear matcher), at every instruction-set level this machine
// runs, and through IndexOf and LastIndexOf.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "internal/dispatch.h"

namespace {

constexpr std::u32string_view kLetters = U"abc";

std::size_t FromStd(std::size_t index) { return index == std::u32string::npos ? u4::detail::kNoMatch : index; }

// `text` with up to `count` code points replaced, as the input says.
void Change(fuzz::TInput& in, std::u32string& text, std::size_t count) {
  for (std::size_t k = 0; k < count && !text.empty(); ++k) {
    const auto at = in.Take<std::uint16_t>() % text.size();
    text[at] = kLetters[in.Byte() % kLetters.size()];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());

  std::u32string unit = in.Text(8, kLetters);
  if (unit.empty()) unit.push_back(U'a');
  std::u32string text((1 + in.Byte() * 2u) * unit.size(), U'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = unit[i % unit.size()];
  Change(in, text, in.Byte() % 5);
  const std::size_t start = in.Take<std::uint16_t>() % text.size();
  const std::size_t length = 17 + in.Take<std::uint16_t>() % 600;
  std::u32string needle = text.substr(start, length);
  while (needle.size() < 17) needle.push_back(unit[0]);
  Change(in, needle, in.Byte() % 3);
  const std::size_t from = in.Take<std::uint16_t>() % (text.size() + 2);

  const std::size_t wantFirst = FromStd(text.find(needle, from));
  const std::size_t wantLast = FromStd(text.rfind(needle));
  const std::vector<u4::UCS4Char> t(text.begin(), text.end());  // exact size
  const std::vector<u4::UCS4Char> n(needle.begin(), needle.end());
  for (const auto level : {u4::detail::TSimdLevel::kScalar, u4::detail::TSimdLevel::kSSE42,
                           u4::detail::TSimdLevel::kAVX2, u4::detail::TSimdLevel::kAVX512}) {
    const u4::detail::TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    FUZZ_CHECK(u4::detail::FindCodePoints(t, n, from) == wantFirst);
    FUZZ_CHECK(u4::detail::FindLastCodePoints(t, n) == wantLast);
  }
  u4::TU4StringPool pool;
  const u4::IU4String* s = u4::U4FromU32String(text);
  const u4::IU4String* pattern = u4::U4FromU32String(needle);
  const auto position = [](std::size_t index) {
    return index == u4::detail::kNoMatch ? -1 : static_cast<std::int32_t>(index);
  };
  FUZZ_CHECK(s->IndexOf(pattern, static_cast<std::uint32_t>(from)) == position(wantFirst));
  FUZZ_CHECK(s->LastIndexOf(pattern) == position(wantLast));
  return 0;
}
