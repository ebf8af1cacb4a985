// Plain models of the library's operations on std::u32string, for the tests
// and the fuzz targets to check results against. A null string is nullopt;
// an empty piece of a split is nullopt.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "u4test.h"

namespace u4test {

// Replace: left to right, without overlap, resuming after each match. A
// null or empty `from` changes nothing; a null `to` removes.
inline std::u32string ModelReplace(const std::u32string& text, const Text& from, const Text& to) {
  if (!from || from->empty()) return text;
  std::u32string out;
  std::size_t pos = 0;
  for (std::size_t found; (found = text.find(*from, pos)) != std::u32string::npos; pos = found + from->size()) {
    out.append(text, pos, found - pos).append(to.value_or(U""));
  }
  return out.append(text, pos);
}

// The piece [from, to) of `text`; nullopt when empty.
inline Text ModelPiece(const std::u32string& text, std::size_t from, std::size_t to) {
  if (from == to) return std::nullopt;
  return text.substr(from, to - from);
}

inline std::vector<Text> ModelSplitByChar(const Text& text, char32_t sep) {
  if (!text || text->empty()) return {};
  std::vector<Text> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == sep) {
      out.push_back(ModelPiece(*text, start, i));
      start = i + 1;
    }
  }
  out.push_back(ModelPiece(*text, start, text->size()));
  return out;
}

inline std::vector<Text> ModelSplitByString(const Text& text, const Text& sep) {
  if (!text || !sep || text->empty() || sep->empty()) return {};
  std::vector<Text> out;
  std::size_t start = 0;
  for (std::size_t found; (found = text->find(*sep, start)) != std::u32string::npos; start = found + sep->size()) {
    out.push_back(ModelPiece(*text, start, found));
  }
  out.push_back(ModelPiece(*text, start, text->size()));
  return out;
}

inline std::u32string ModelJoin(const std::vector<Text>& parts, char32_t sep) {
  std::u32string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(sep);
    if (parts[i]) out += *parts[i];
  }
  return out;
}

// The white space that Trim removes.
inline bool IsTrimSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trim; nullopt when nothing is left.
inline Text ModelTrim(const std::u32string& text) {
  std::size_t s = 0, e = text.size();
  while (s < e && IsTrimSpace(text[s])) ++s;
  while (e > s && IsTrimSpace(text[e - 1])) --e;
  if (s == e) return std::nullopt;
  return text.substr(s, e - s);
}

inline int ModelSign(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Ordinal order: by code point, then by length; -1, 0 or 1.
inline int ModelOrdinal(const std::u32string& a, const std::u32string& b) { return ModelSign(a.compare(b)); }

// Case-blind order: as ordinal, on each code point's lower-case mapping.
inline int ModelIgnoreCase(const std::u32string& a, const std::u32string& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const u4::UCS4Char fa = u4::U4CharToLower(a[i]), fb = u4::U4CharToLower(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return ModelSign(static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size()));
}

// The edit distance by its definition: the full matrix of cells.
inline std::size_t ModelDistance(const std::u32string& a, const std::u32string& b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * columns);
  const auto cell = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) cell(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) cell(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cell(i, j) = std::min({cell(i - 1, j) + 1, cell(i, j - 1) + 1, cell(i - 1, j - 1) + cost});
    }
  }
  return cell(a.size(), b.size());
}

}  // namespace u4test
