// TU4Text agrees with the handle layer (whose own fuzz targets hold it to
// plain models): every operation gives what the matching handle operation or
// free function gives, with an empty text where those give null; no
// operation changes its receiver, its arguments or a copy; appending matches
// std::u32string; equal texts hash alike whatever storage holds them; the
// order is U4Compare's; UTF-8 goes in and out as U4FromUTF8 and U4ToUTF8 do.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;
using u4::TU4Text;
using u4::UCS4Char;

// Matches, runs, separators and both white-space sets are likely.
constexpr std::u32string_view kAlphabet = U"aab,,ba \t\u00A0\u2028\u3000A.!-\u00DF\u0130I\u1F80\U0001F600";

u32string OrEmpty(const Text& t) { return t.value_or(U""); }

std::vector<u32string> OrEmpty(const u4::TU4StringArray& array) {
  std::vector<u32string> out;
  for (const u4::IU4String* s : array) out.push_back(OrEmpty(Of(s)));
  return out;
}

std::vector<u32string> Values(const std::vector<TU4Text>& texts) {
  std::vector<u32string> out;
  for (const TU4Text& t : texts) out.push_back(t.ToU32String());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());
  const std::uint8_t flags = in.Byte();
  const auto locale = static_cast<u4::TU4LocaleCase>(flags % 4);
  const u32string text = in.Text(200, kAlphabet);
  const u32string needle = in.Text(4, kAlphabet);
  const u32string replacement = in.Text(4, kAlphabet);
  const auto start = static_cast<std::uint32_t>(in.Byte());
  const auto count = static_cast<std::uint32_t>(in.Byte());
  const UCS4Char sep = kAlphabet[in.Byte() % kAlphabet.size()];

  // The receiver is built in one of three ways: from a view, from a handle,
  // or by appending (storage with room to spare).
  TU4Text t;
  switch ((flags >> 2) % 3) {
    case 0:
      t = TU4Text(text);
      break;
    case 1:
      t = TU4Text(S(text));
      break;
    default:
      for (const char32_t c : text) t += c;
  }
  const TU4Text n(needle);
  const TU4Text r(replacement);
  const TU4Text copy = t;
  FUZZ_CHECK(t == text && t.Length() == static_cast<std::int32_t>(text.size()));

  const u4::IU4String* h = S(text);
  const u4::IU4String* hn = S(needle);
  FUZZ_CHECK(t.SubString(start, count) == OrEmpty(Of(h->SubString(start, count))));
  FUZZ_CHECK(t.IndexOf(n, start) == h->IndexOf(hn, start));
  FUZZ_CHECK(t.LastIndexOf(n) == h->LastIndexOf(hn));
  FUZZ_CHECK(t.IndexOf(sep, start) == h->IndexOfChar(sep, start));
  FUZZ_CHECK(t.Contains(n) == u4::U4Contains(h, hn));
  FUZZ_CHECK(t.StartsWith(n) == u4::U4StartsWith(h, hn));
  FUZZ_CHECK(t.EndsWith(n) == u4::U4EndsWith(h, hn));
  FUZZ_CHECK(t.Replace(n, r) == OrEmpty(Of(h->Replace(hn, S(replacement)))));
  FUZZ_CHECK(t.Trim() == OrEmpty(Of(h->Trim())));
  FUZZ_CHECK(t.Reverse() == OrEmpty(Of(h->Reverse())));
  FUZZ_CHECK(t.ToLower(locale) == OrEmpty(Of(u4::U4ToLower(h, locale))));
  FUZZ_CHECK(t.ToUpper(locale) == OrEmpty(Of(u4::U4ToUpper(h, locale))));
  FUZZ_CHECK(Values(t.Split(sep)) == OrEmpty(u4::U4SplitByChar(h, sep)));
  FUZZ_CHECK(Values(t.Split(n)) == OrEmpty(u4::U4SplitByString(h, hn)));
  FUZZ_CHECK(Values(t.SplitWords()) == OrEmpty(u4::U4SplitWords(h)));
  if (!t.IsEmpty()) FUZZ_CHECK(TU4Text::Join(t.Split(sep), TU4Text(sep)) == t);
  FUZZ_CHECK(t + n == text + needle);

  // Order, equality and hashing.
  const int order = u4::U4Compare(h, hn);
  const auto ordering = t <=> n;
  FUZZ_CHECK((order < 0) == (ordering < 0) && (order == 0) == (ordering == 0) && (order == 0) == (t == n));
  const std::hash<TU4Text> hash;
  FUZZ_CHECK(hash(t) == hash(std::u32string_view(text)) && hash(t) == hash(TU4Text(text)));
  if (t == n) FUZZ_CHECK(hash(t) == hash(n));

  // Appending to a copy leaves the original alone.
  TU4Text grown = copy;
  u32string model = text;
  grown += n;
  model += needle;
  grown += sep;
  model += static_cast<char32_t>(sep);
  grown += grown;
  model += model;
  FUZZ_CHECK(grown == model && hash(grown) == hash(std::u32string_view(model)));

  // UTF-8 in and out.
  const std::string_view bytes = in.Bytes(512);
  FUZZ_CHECK(TU4Text::FromUTF8(bytes) == OrEmpty(Of(u4::U4FromUTF8(bytes))));
  FUZZ_CHECK(t.ToUTF8() == u4::U4ToUTF8(h).Bytes());

  // Nothing above changed a text it was given.
  FUZZ_CHECK(t == text && copy == text && n == needle && r == replacement);
  FUZZ_CHECK(t.Handle()->Equals(h));
  return 0;
}
