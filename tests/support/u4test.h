// Test support: maps handles to plain values so that tests can compare
// results with EXPECT_EQ and print them readably. A null handle becomes
// std::nullopt, an empty string U"" (gtest prints them as (nullopt) and (U"")).
//
// One set of headers in namespace u4test, for the tests, the fuzz targets and
// the benchmarks:
//   u4test.h         values (Text, Of, S, Make, Array, Content, RandomText)
//                    and strings of other implementations (TNoBlock,
//                    TTestString, TForeignText, TUnreadable)
//   u4test_models.h  plain models of replace, split, join, trim, compare and
//                    edit distance
//   u4test_fuzz.h    the fuzz targets' input reader and FUZZ_CHECK
#pragma once

#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "u4.h"

namespace u4test {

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

// A library string for `text`, or null for nullopt.
inline u4::IU4String* Make(const Text& text) { return text ? S(*text) : nullptr; }

// Up to `maxLength` code points drawn from `alphabet`.
inline std::u32string RandomText(std::mt19937& rng, std::size_t maxLength, std::u32string_view alphabet) {
  std::u32string out(std::uniform_int_distribution<std::size_t>(0, maxLength)(rng), U'\0');
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

// The code points of a builder, read one by one through Chars.
inline std::u32string Content(const u4::TU4StringBuilder& b) {
  std::u32string out;
  for (std::int32_t i = 0; i < b.Count(); ++i) out.push_back(b.Chars(i));
  return out;
}

// A library string array of the given texts; nullopt gives a null element.
inline u4::TU4StringArray Array(const std::vector<Text>& texts) {
  u4::TU4StringArray out;
  for (const Text& t : texts) out.push_back(Make(t));
  return out;
}

// A string of another implementation: the same code points as a library
// string, but no storage block (Data is null), so the library must read it
// through Length and GetChar and call its operations.
class TNoBlock final : public u4::IU4String {
 public:
  explicit TNoBlock(u4::IU4String* inner) : FInner(inner) {}
  std::int32_t Length() const override { return FInner->Length(); }
  u4::UCS4Char GetChar(std::uint32_t i) const override { return FInner->GetChar(i); }
  void SetChar(std::uint32_t i, u4::UCS4Char value) override { FInner->SetChar(i, value); }
  u4::pu4char Data() const override { return nullptr; }
  IU4String* SubString(std::uint32_t start, std::uint32_t count) const override {
    return FInner->SubString(start, count);
  }
  IU4String* Clone() const override { return FInner->Clone(); }
  std::int32_t IndexOf(const IU4String* needle, std::uint32_t start) const override {
    return FInner->IndexOf(needle, start);
  }
  std::int32_t LastIndexOf(const IU4String* needle) const override { return FInner->LastIndexOf(needle); }
  std::int32_t IndexOfChar(u4::UCS4Char c, std::uint32_t start) const override { return FInner->IndexOfChar(c, start); }
  IU4String* Replace(const IU4String* a, const IU4String* b) const override { return FInner->Replace(a, b); }
  IU4String* Trim() const override { return FInner->Trim(); }
  IU4String* Reverse() const override { return FInner->Reverse(); }
  IU4String* Concat(const IU4String* other) const override { return FInner->Concat(other); }
  IU4String* AppendChar(u4::UCS4Char c) const override { return FInner->AppendChar(c); }
  bool Equals(const IU4String* other) const override { return FInner->Equals(other); }
  std::int32_t CompareTo(const IU4String* other) const override { return FInner->CompareTo(other); }
  bool IsEmpty() const override { return FInner->IsEmpty(); }

 private:
  u4::IU4String* FInner;
};

// A string of another implementation than the library's, for tests. Every
// operation that a test does not give raises std::logic_error, so a library
// function that calls more than it should fails loudly. Subclasses give
// Length, GetChar and Data.
class TTestString : public u4::IU4String {
 public:
  void SetChar(std::uint32_t, u4::UCS4Char) override { Unexpected("SetChar"); }
  u4::IU4String* SubString(std::uint32_t, std::uint32_t) const override { Unexpected("SubString"); }
  u4::IU4String* Clone() const override { Unexpected("Clone"); }
  std::int32_t IndexOf(const u4::IU4String*, std::uint32_t) const override { Unexpected("IndexOf"); }
  std::int32_t LastIndexOf(const u4::IU4String*) const override { Unexpected("LastIndexOf"); }
  std::int32_t IndexOfChar(u4::UCS4Char, std::uint32_t) const override { Unexpected("IndexOfChar"); }
  u4::IU4String* Replace(const u4::IU4String*, const u4::IU4String*) const override { Unexpected("Replace"); }
  u4::IU4String* Trim() const override { Unexpected("Trim"); }
  u4::IU4String* Reverse() const override { Unexpected("Reverse"); }
  u4::IU4String* Concat(const u4::IU4String*) const override { Unexpected("Concat"); }
  u4::IU4String* AppendChar(u4::UCS4Char) const override { Unexpected("AppendChar"); }
  bool Equals(const u4::IU4String*) const override { Unexpected("Equals"); }
  std::int32_t CompareTo(const u4::IU4String*) const override { Unexpected("CompareTo"); }
  bool IsEmpty() const override { return Length() == 0; }

 protected:
  [[noreturn]] static void Unexpected(const char* operation) {
    throw std::logic_error(std::string(operation) + " is not expected on this test string");
  }
};

// Code points kept in a std::u32string, with no storage block: the library
// has to read them through Length and GetChar.
class TForeignText : public TTestString {
 public:
  explicit TForeignText(std::u32string text) : FText(std::move(text)) {}
  std::int32_t Length() const override { return u4::detail::CheckedI32(FText.size()); }
  u4::UCS4Char GetChar(std::uint32_t index) const override {
    if (index >= FText.size()) throw u4::ERangeError();
    return FText[index];
  }
  u4::pu4char Data() const override { return nullptr; }
  bool IsEmpty() const override { return FText.empty(); }

 protected:
  std::u32string FText;
};

// A foreign string that reports `length` code points (`later` from the
// second call of Length on, when not 0) and holds none: it stands for
// strings far too long to allocate, and for strings that break their own
// contract. GetChar gives 'z' and is counted, so that a test can check that
// nothing was read.
class TUnreadable final : public TTestString {
 public:
  explicit TUnreadable(std::int32_t length, std::int32_t later = 0) : FLength(length), FLater(later) {}
  std::int32_t Length() const override {
    const std::int32_t now = FLength;
    if (FLater != 0) FLength = FLater;
    return now;
  }
  u4::UCS4Char GetChar(std::uint32_t) const override {
    ++FReads;
    return 'z';
  }
  u4::pu4char Data() const override { return nullptr; }
  bool IsEmpty() const override { return FLength == 0; }

  std::int64_t Reads() const { return FReads; }

 private:
  mutable std::int32_t FLength;
  std::int32_t FLater;
  mutable std::int64_t FReads = 0;
};

}  // namespace u4test

// The names the tests use unqualified.
using u4test::Array;
using u4test::Content;
using u4test::Of;
using u4test::RandomText;
using u4test::S;
using u4test::Text;
using u4test::TForeignText;
using u4test::TNoBlock;
using u4test::TTestString;
