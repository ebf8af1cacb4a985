// Grapheme clusters and word boundaries: walking with the Next functions from
// 0 gives strictly increasing boundaries that end at Length; from any other
// position they give the first boundary of that walk after it; the split
// functions cut at exactly those boundaries, so joining the pieces gives the
// input; the counts equal the number of pieces; reversing and truncating keep
// clusters whole; the display width is the sum of the clusters' widths, each
// 0, 1 or 2; the source string is never changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;

// A code point of every class both segmenters tell apart, and values that
// are not scalar values.
constexpr char32_t kAlphabet[] = {
    U'a',   U'Z',    U'0',   U' ',    U'.',     U',',   U'\'',   U'"',    U':',    U'_',   U'\r',  U'\n',
    0x0B,   0x85,    0x0300, 0x200D,  0x200C,   0x00AD, 0x1F1E6, 0x1F1E7, 0x0600,  0x0903, 0x1100, 0x1161,
    0x11A8, 0xAC00,  0xAC01, 0x1F600, 0x00A9,   0x0915, 0x094D,  0x093C,  0x05D0,  0x30A2, 0x3000, 0x2139,
    0x4E00, 0x1F3FB, 0xFE0F, 0xD800,  0x110000, 0x2060, 0xFF0C,  0x0001,  0x1F469, 0x2764, 0x0E01, 0x3042,
};

// The boundaries found by walking `next` from 0.
template <class Next>
std::vector<std::int32_t> Walk(const u4::IU4String* s, std::int32_t length, Next next) {
  std::vector<std::int32_t> out{0};
  while (out.back() < length) {
    const std::int32_t b = next(s, out.back());
    FUZZ_CHECK(b > out.back() && b <= length);
    out.push_back(b);
  }
  return out;
}

std::vector<u32string> PiecesAt(const u32string& text, const std::vector<std::int32_t>& boundaries) {
  std::vector<u32string> out;
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    out.push_back(text.substr(static_cast<std::size_t>(boundaries[i - 1]),
                              static_cast<std::size_t>(boundaries[i] - boundaries[i - 1])));
  }
  return out;
}

std::vector<u32string> Contents(const u4::TU4StringArray& array) {
  std::vector<u32string> out;
  for (const u4::IU4String* s : array) out.push_back(fuzz::CodePoints(s));
  return out;
}

// Every position's next boundary is the first boundary of the walk after it.
template <class Next>
void CheckFromEveryPosition(const u4::IU4String* s, const std::vector<std::int32_t>& boundaries, Next next) {
  std::size_t k = 1;
  const std::int32_t length = boundaries.back();
  for (std::int32_t pos = 0; pos < length; ++pos) {
    if (boundaries[k] <= pos) ++k;
    FUZZ_CHECK(next(s, pos) == boundaries[k]);
  }
  FUZZ_CHECK(next(s, length) == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());
  const std::uint8_t flags = in.Byte();
  const auto truncateTo = static_cast<std::int32_t>(in.Byte() % 16);
  const u32string text = in.Text(256, {kAlphabet, std::size(kAlphabet)});

  u4::IU4String* library = S(text);
  std::optional<fuzz::TNoBlock> noBlock;
  u4::IU4String* source = (flags & 1) != 0 ? &noBlock.emplace(library) : library;
  const auto length = static_cast<std::int32_t>(text.size());

  // Grapheme clusters.
  const std::vector<std::int32_t> clusters = Walk(source, length, u4::U4NextGraphemeBreak);
  const std::vector<u32string> clusterPieces = PiecesAt(text, clusters);
  FUZZ_CHECK(Contents(u4::U4SplitGraphemes(source)) == clusterPieces);
  FUZZ_CHECK(u4::U4GraphemeCount(source) == static_cast<std::int32_t>(clusterPieces.size()));
  CheckFromEveryPosition(source, clusters, u4::U4NextGraphemeBreak);
  u32string reversed, truncated;
  for (auto it = clusterPieces.rbegin(); it != clusterPieces.rend(); ++it) reversed += *it;
  for (std::size_t i = 0; i < clusterPieces.size() && i < static_cast<std::size_t>(truncateTo); ++i) {
    truncated += clusterPieces[i];
  }
  FUZZ_CHECK(fuzz::CodePoints(u4::U4ReverseGraphemes(source)) == reversed);
  FUZZ_CHECK(fuzz::CodePoints(u4::U4TruncateGraphemes(source, truncateTo)) == truncated);
  // Width: cluster by cluster, at most two columns each.
  std::int32_t width = 0;
  for (const u32string& piece : clusterPieces) {
    const std::int32_t w = u4::U4DisplayWidth(S(piece));
    FUZZ_CHECK(w >= 0 && w <= 2);
    width += w;
  }
  FUZZ_CHECK(u4::U4DisplayWidth(source) == width);

  // Words.
  const std::vector<std::int32_t> words = Walk(source, length, u4::U4NextWordBreak);
  const std::vector<u32string> wordPieces = PiecesAt(text, words);
  FUZZ_CHECK(Contents(u4::U4SplitWordBoundaries(source)) == wordPieces);
  FUZZ_CHECK(u4::U4WordSegmentCount(source) == static_cast<std::int32_t>(wordPieces.size()));
  CheckFromEveryPosition(source, words, u4::U4NextWordBreak);
  std::vector<u32string> content;
  for (const u32string& piece : wordPieces) {
    for (const char32_t c : piece) {
      if (u4::detail::IsWordContent(c)) {
        content.push_back(piece);
        break;
      }
    }
  }
  FUZZ_CHECK(Contents(u4::U4SplitWordsUnicode(source)) == content);

  FUZZ_CHECK(fuzz::CodePoints(library) == text);
  return 0;
}
