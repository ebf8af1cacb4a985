// Case mapping: every one-code-point mapping agrees with the row that a plain
// search of U4SimpleCaseMap finds (and U4FindSimpleCase finds that row), with
// the Turkish dotted and dotless i on top; U4ToUpper writes n code points plus
// one per two-code-point expansion and two per three-code-point expansion
// (the expansion keys are listed here, apart from the library's table);
// U4ToLower and U4SwapCase keep the length; the predicates follow from the
// mappings; the source string is never changed.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;
using u4::UCS4Char;

// The keys of the upper-case expansions and how many code points each gives.
struct TExpansionKey {
  UCS4Char key;
  std::size_t length;
};
constexpr TExpansionKey kExpansionKeys[] = {
    {0x00DF, 2}, {0x0149, 2}, {0x01F0, 2}, {0x0390, 3}, {0x03B0, 3}, {0x0587, 2}, {0x1E96, 2}, {0x1E97, 2},
    {0x1E98, 2}, {0x1E99, 2}, {0x1E9A, 2}, {0x1F50, 2}, {0x1F52, 3}, {0x1F54, 3}, {0x1F56, 3}, {0x1FB6, 2},
    {0x1FC6, 2}, {0x1FD2, 3}, {0x1FD3, 3}, {0x1FD6, 2}, {0x1FD7, 3}, {0x1FE2, 3}, {0x1FE3, 3}, {0x1FE4, 2},
    {0x1FE6, 2}, {0x1FE7, 3}, {0x1FF6, 2}, {0x1FF7, 3}, {0xFB00, 2}, {0xFB01, 2}, {0xFB02, 2}, {0xFB03, 3},
    {0xFB04, 3}, {0xFB05, 2}, {0xFB06, 2}, {0xFB13, 2}, {0xFB14, 2}, {0xFB15, 2}, {0xFB16, 2}, {0xFB17, 2},
};

std::size_t ExpansionLength(UCS4Char c) {
  for (const TExpansionKey& k : kExpansionKeys) {
    if (k.key == c) return k.length;
  }
  return 0;
}

// Code points where the tables and the tailoring have something to say.
constexpr UCS4Char kTelling[] = {
    0x41,   0x5A,    0x61,    0x7A,     0x49,       0x69,   0x130,  0x131,  0xB5,   0xDF,   0x1E9E,
    0x17F,  0x1C4,   0x1C5,   0x1C6,    0x1F2,      0x3A3,  0x3C2,  0x3C3,  0x212A, 0x410,  0x42F,
    0x430,  0x44F,   0x400,   0x450,    0xA7CE,     0xA7CF, 0xA7D3, 0xA7D4, 0xFF21, 0xFF5A, 0x1FB3,
    0x1FBC, 0x10400, 0x10428, 0x110000, 0xFFFFFFFF, 0x30,   0x39,   0x20,   0x4E00,
};

// The row of `c` in U4SimpleCaseMap by a plain search, or null.
const UCS4Char* RowOf(UCS4Char c) {
  const auto* end = std::end(u4::U4SimpleCaseMap);
  const auto* row = std::lower_bound(std::begin(u4::U4SimpleCaseMap), end, c,
                                     [](const UCS4Char(&r)[3], UCS4Char key) { return r[0] < key; });
  return row != end && (*row)[0] == c ? *row : nullptr;
}

UCS4Char Lower(UCS4Char c) {
  const UCS4Char* row = RowOf(c);
  return row != nullptr && row[1] != 0 ? row[1] : c;
}

UCS4Char Upper(UCS4Char c) {
  const UCS4Char* row = RowOf(c);
  return row != nullptr && row[2] != 0 ? row[2] : c;
}

UCS4Char Lower(UCS4Char c, u4::TU4LocaleCase locale) {
  if (locale == u4::lcTurkish && c == 0x49) return 0x131;
  if (locale == u4::lcTurkish && c == 0x130) return 0x69;
  return Lower(c);
}

UCS4Char Upper(UCS4Char c, u4::TU4LocaleCase locale) {
  if (locale == u4::lcTurkish && c == 0x69) return 0x130;
  if (locale == u4::lcTurkish && c == 0x131) return 0x49;
  return Upper(c);
}

// One code point: a telling one, an expansion key, any value up to U+FFFF
// (where the tables are), or any 32-bit value.
UCS4Char NextCodePoint(fuzz::TInput& in) {
  const std::uint8_t b = in.Byte();
  if (b < 0x40) return kTelling[b % std::size(kTelling)];
  if (b < 0x80) return kExpansionKeys[b % std::size(kExpansionKeys)].key;
  if (b < 0xF0) return in.Take<std::uint16_t>();
  return in.Take<std::uint32_t>();
}

void CheckCodePoint(UCS4Char c) {
  const UCS4Char* row = RowOf(c);
  const std::int32_t index = u4::U4FindSimpleCase(c);
  FUZZ_CHECK(row == nullptr ? index == -1 : index >= 0 && u4::U4SimpleCaseMap[index] == row);
  FUZZ_CHECK(u4::U4CharToLower(c) == Lower(c));
  FUZZ_CHECK(u4::U4CharToUpper(c) == Upper(c));
  for (const u4::TU4LocaleCase locale : {u4::lcDefault, u4::lcTurkish, u4::lcLithuanian, u4::lcDutch}) {
    FUZZ_CHECK(u4::U4CharToLower(c, locale) == Lower(c, locale));
    FUZZ_CHECK(u4::U4CharToUpper(c, locale) == Upper(c, locale));
  }

  UCS4Char out[3] = {0xAAAA, 0xBBBB, 0xCCCC};
  const std::int32_t k = u4::U4FindSpecialUpper(c, out);
  FUZZ_CHECK(static_cast<std::size_t>(k) == ExpansionLength(c));
  if (k == 0) FUZZ_CHECK(out[0] == 0xAAAA && out[1] == 0xBBBB && out[2] == 0xCCCC);
  if (k == 2) FUZZ_CHECK(out[2] == 0xCCCC);

  const bool upper = Lower(c) != c;
  const bool lower = Upper(c) != c && Lower(c) == c;
  const bool digit = c >= 0x30 && c <= 0x39;
  FUZZ_CHECK(u4::U4IsUpper(c) == upper);
  FUZZ_CHECK(u4::U4IsLower(c) == lower);
  FUZZ_CHECK(u4::U4IsLetter(c) == (row != nullptr));
  FUZZ_CHECK(u4::U4IsLetter(c) == (upper || lower));
  FUZZ_CHECK(u4::U4IsDigit(c) == digit);
  FUZZ_CHECK(u4::U4IsLetterOrDigit(c) == (upper || lower || digit));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());
  const std::uint8_t flags = in.Byte();
  const auto locale = static_cast<u4::TU4LocaleCase>(flags % 4);
  u32string text;
  const std::size_t length = in.Byte();  // at most 255 code points
  for (std::size_t i = 0; i < length && !in.Done(); ++i) text.push_back(NextCodePoint(in));

  u4::IU4String* library = S(text);
  std::optional<fuzz::TNoBlock> noBlock;
  u4::IU4String* source = (flags & 4) != 0 ? &noBlock.emplace(library) : library;

  u32string lower, upper, swapped, simpleLower, simpleUpper;
  for (const UCS4Char c : text) {
    CheckCodePoint(c);
    lower.push_back(Lower(c, locale));
    simpleLower.push_back(Lower(c));
    simpleUpper.push_back(Upper(c));
    const std::size_t k = ExpansionLength(c);
    if (k > 0) {
      UCS4Char expansion[3] = {};
      u4::U4FindSpecialUpper(c, expansion);
      upper.append(expansion, expansion + k);
    } else {
      upper.push_back(Upper(c, locale));
    }
    swapped.push_back(c == Upper(c) ? Lower(c) : (c == Lower(c) ? Upper(c) : c));
  }
  const auto empty = [&](const u32string& want) { return text.empty() ? Text() : Text(want); };

  std::size_t expanded = text.size();
  for (const UCS4Char c : text) expanded += ExpansionLength(c) == 0 ? 0 : ExpansionLength(c) - 1;
  u4::IU4String* upperResult = u4::U4ToUpper(source, locale);
  FUZZ_CHECK(Of(upperResult) == empty(upper));
  FUZZ_CHECK(text.empty() || upperResult->Length() == static_cast<std::int32_t>(expanded));
  FUZZ_CHECK(Of(u4::U4ToLower(source, locale)) == empty(lower));
  FUZZ_CHECK(Of(u4::U4SwapCase(source)) == empty(swapped));
  if (locale == u4::lcDefault) {
    FUZZ_CHECK(Of(u4::U4ToUpper(source)) == Of(upperResult));
    FUZZ_CHECK(Of(u4::U4ToLower(source)) == empty(lower));
  }
  FUZZ_CHECK(Of(u4::U4LowerCase(source)) == simpleLower);
  FUZZ_CHECK(Of(u4::U4UpperCase(source)) == simpleUpper);
  FUZZ_CHECK(Of(library) == text);
  return 0;
}
