// Reference conversions for the tests and the fuzz targets, written straight
// from the well-formed byte sequences of UTF-8 (a table of byte ranges) and
// from the surrogate-pair rule of UTF-16, independently of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

// The well-formed UTF-8 sequences by lead byte: the range of each byte.
struct TByteRange {
  unsigned char low, high;
};

// The ranges of the sequence that `lead` starts, and how many bytes it has
// (0 for a byte that starts none).
inline int SequenceRanges(unsigned char lead, TByteRange (&ranges)[4]) {
  const TByteRange tail{0x80, 0xBF};
  ranges[0] = {lead, lead};
  ranges[1] = ranges[2] = ranges[3] = tail;
  if (lead <= 0x7F) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) ranges[1] = {0xA0, 0xBF};
    if (lead == 0xED) ranges[1] = {0x80, 0x9F};
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) ranges[1] = {0x90, 0xBF};
    if (lead == 0xF4) ranges[1] = {0x80, 0x8F};
    return 4;
  }
  return 0;
}

// The sequence at the start of `text`: whether it is well-formed, its code
// point if so, and how many bytes it takes up, or else how many bytes its
// maximal subpart has (at least 1).
struct TSequence {
  bool valid;
  char32_t codePoint;
  std::size_t length;
};

inline TSequence ReadSequence(std::string_view text) {
  TByteRange ranges[4];
  const auto lead = static_cast<unsigned char>(text[0]);
  const int size = SequenceRanges(lead, ranges);
  if (size == 0) return {false, 0, 1};
  std::size_t matched = 0;
  while (matched < static_cast<std::size_t>(size) && matched < text.size()) {
    const auto b = static_cast<unsigned char>(text[matched]);
    if (b < ranges[matched].low || b > ranges[matched].high) break;
    ++matched;
  }
  if (matched < static_cast<std::size_t>(size)) return {false, 0, matched == 0 ? 1 : matched};
  char32_t value = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t k = 1; k < matched; ++k) value = value << 6 | (static_cast<unsigned char>(text[k]) & 0x3F);
  return {true, value, matched};
}

// UTF-8 decoded with each maximal subpart of an ill-formed sequence as one U+FFFD.
inline std::u32string DecodeReplacing(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const TSequence s = ReadSequence(text.substr(i));
    out.push_back(s.valid ? s.codePoint : U'\uFFFD');
    i += s.length;
  }
  return out;
}

// What the dropping rule drops: each byte at which no well-formed sequence
// starts, taken one at a time. The number of them and the first one (-1 if none).
struct TDropped {
  std::int64_t count;
  std::int64_t first;
};

inline TDropped Dropped(std::string_view text) {
  TDropped d{0, -1};
  for (std::size_t i = 0; i < text.size();) {
    const TSequence s = ReadSequence(text.substr(i));
    if (s.valid) {
      i += s.length;
      continue;
    }
    if (d.first < 0) d.first = static_cast<std::int64_t>(i);
    ++d.count;
    ++i;
  }
  return d;
}

// UTF-16 decoded with every surrogate outside a high-low pair dropped.
inline std::u32string DecodeUTF16(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0xD800 || u > 0xDFFF) {
      out.push_back(u);
    } else if (u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    }
  }
  return out;
}

// UTF-16 of any 32-bit values: a value that is not a scalar value becomes U+FFFD.
inline std::u16string EncodeUTF16(std::u32string_view codePoints) {
  std::u16string out;
  for (const char32_t c : codePoints) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
    } else if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace reference
