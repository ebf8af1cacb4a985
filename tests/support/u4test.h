// Test support: maps handles to plain values so that tests can compare
// results with EXPECT_EQ and print them readably. A null handle becomes
// std::nullopt, an empty string U"" (gtest prints them as (nullopt) and (U"")).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "u4.h"

using Text = std::optional<std::u32string>;

// The code points of `s`, read through Length and GetChar; nullopt for null.
inline Text Of(const u4::IU4String* s) {
  if (s == nullptr) return std::nullopt;
  std::u32string out;
  const std::int32_t n = s->Length();
  for (std::int32_t i = 0; i < n; ++i) out.push_back(static_cast<char32_t>(s->GetChar(static_cast<std::uint32_t>(i))));
  return out;
}

inline std::vector<Text> Of(const u4::TU4StringArray& array) {
  std::vector<Text> out;
  for (const u4::IU4String* s : array) out.push_back(Of(s));
  return out;
}

// A new library string holding `text` (owned by the current pool).
inline u4::IU4String* S(std::u32string_view text) {
  return u4::U4FromArray({reinterpret_cast<const u4::UCS4Char*>(text.data()), text.size()});
}

// A library string array of the given texts; nullopt gives a null element.
inline u4::TU4StringArray Array(const std::vector<Text>& texts) {
  u4::TU4StringArray out;
  for (const Text& t : texts) out.push_back(t ? S(*t) : nullptr);
  return out;
}
