// The string operations, the search, split and join functions, comparison
// and edit distance, and the nil-tolerant helper agree with plain models over
// std::u32string (the distance with the full matrix of cells), for
// library strings and for strings of another implementation (no storage
// block), with null arguments mixed in; no call changes its receiver or its
// arguments, and every string result is fresh.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;
using u4test::ModelDistance;
using u4test::ModelJoin;
using u4test::ModelReplace;
using u4test::ModelSplitByChar;
using u4test::ModelSplitByString;
using u4test::ModelTrim;

constexpr std::size_t kNotFound = u32string::npos;

// Runs, matches and both white-space sets are likely with this alphabet.
constexpr std::u32string_view kAlphabet =
    U"aab,,ba \t\n\u00A0\u0085\u2000\u2028\u202F\u205F\u3000\u200BA.!-\U0001F600\U0010FFFF";

// The model's white space is tab through carriage return, space, no-break space, U+2000 to U+200A
// and U+3000; U+0085 from the alphabet is neither white space nor punctuation here, so the models
// keep it inside words.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

// ASCII punctuation plus whole blocks (U+2000 to U+206F, U+3000 to U+303F, U+FF00 to U+FFEF), so
// U+2000 and U+3000 count both as white space and as punctuation.
bool IsPunctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E) ||
         (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Maps the no-match result of find and rfind to -1 and any match to its 0-based index.
std::int32_t Position(std::size_t index) { return index == kNotFound ? -1 : static_cast<std::int32_t>(index); }

// Folds the unbounded result of std::u32string::compare to -1, 0 or 1, the range the library
// comparisons return.
std::int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Returns a 0-based index or -1: a null or empty needle, a needle longer than the text, or a start
// past the last place it could fit all give -1. The size test runs first so the subtraction cannot
// wrap. Example: text "abab", needle "ab", start 3 is past 4 - 2 = 2, so -1.
std::int32_t ModelIndexOf(const u32string& text, const Text& needle, std::uint64_t start) {
  if (!needle || needle->empty() || needle->size() > text.size() || start > text.size() - needle->size()) return -1;
  return Position(text.find(*needle, start));
}

// Searching back from the end gives the last match; the same null, empty and too-long cases as
// ModelIndexOf give -1.
std::int32_t ModelLastIndexOf(const u32string& text, const Text& needle) {
  if (!needle || needle->empty() || needle->size() > text.size()) return -1;
  return Position(text.rfind(*needle));
}

// Null gives no words, and runs of separators give no empty words: "a, b" splits into "a" and "b".
std::vector<Text> ModelSplitWords(const Text& text) {
  std::vector<Text> out;
  if (!text) return out;
  u32string word;
  for (char32_t c : *text) {
    if (IsWhiteSpace(c) || IsPunctuation(c)) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// Null stays null; white space is kept unless it also falls in a punctuation block, as U+2000 and
// U+3000 do.
Text ModelRemovePunctuation(const Text& text) {
  if (!text) return std::nullopt;
  u32string out;
  for (char32_t c : *text) {
    if (!IsPunctuation(c)) out.push_back(c);
  }
  return out;
}

// Each code point is lower-cased before the white-space test. A run of white space becomes one
// space, and only once a word follows, so leading and trailing runs vanish: " A\t\tB " gives "a
// b".
Text ModelNormalize(const Text& text) {
  if (!text) return std::nullopt;
  u32string out;
  bool space = false;
  for (char32_t c : *text) {
    const char32_t lower = u4::U4CharToLower(c);
    if (IsWhiteSpace(lower)) {
      space = !out.empty();
    } else {
      if (space) out.push_back(U' ');
      space = false;
      out.push_back(lower);
    }
  }
  return out;
}

// A text for the edit distance: near matches over a few letters, and enough
// distinct code points beyond the directly indexed ones to fill hash tables.
u32string DistanceText(fuzz::TInput& in) {
  u32string out;
  // The length byte allows up to 255 code points, fewer when the input runs out.
  const std::size_t length = in.Byte();
  for (std::size_t i = 0; i < length && !in.Done(); ++i) {
    const std::uint8_t b = in.Byte();
    if (b < 0x80) {
      out.push_back(U'a' + b % 4);
    } else if (b < 0xC0) {
      // Bytes 0x80 to 0xBF give U+0180 to U+01BF, and bytes from 0xC0 give U+10540 to U+106F9 in
      // steps of 7; bytes below 0x80 give only a to d, so near matches are common.
      out.push_back(0x100 + char32_t{b});
    } else {
      out.push_back(0x10000 + 7 * char32_t{b});
    }
  }
  return out;
}

// Views the text's storage as UCS4Char without copying; the span is valid only while the string
// lives and is unchanged.
std::span<const u4::UCS4Char> Span(const u32string& text) {
  return {reinterpret_cast<const u4::UCS4Char*>(text.data()), text.size()};
}

// A string argument as the input asks for it: null, a library string, or one
// of another implementation.
struct TArgument {
  // Null when the kind asks for a null argument, so the models see null exactly where the library
  // does.
  Text text;
  u4::IU4String* handle = nullptr;
  // Holds the wrapper of the other implementation inside the argument, so `handle` can point at it
  // for as long as the argument lives.
  std::optional<fuzz::TNoBlock> noBlock;

  // Kind modulo 4: 0 is null, 3 is a library string wrapped without a storage block, 1 and 2 are
  // plain library strings.
  TArgument(std::uint8_t kind, u32string value) {
    if (kind % 4 == 0) return;
    text = std::move(value);
    handle = S(*text);
    if (kind % 4 == 3) handle = &noBlock.emplace(handle);
  }
  // Copying is deleted because a copy's `handle` would still point at the original's `noBlock`.
  TArgument(const TArgument&) = delete;
  TArgument& operator=(const TArgument&) = delete;
};

// Every string result is new: never null unless the model says so, never the
// receiver or an argument.
void CheckFresh(const u4::IU4String* result, std::initializer_list<const void*> others) {
  // A null result passes here; the model comparison that follows decides whether null was right.
  for (const void* other : others) FUZZ_CHECK(result == nullptr || result != other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());

  // Bits 0 and 1 choose the pattern's kind, bits 2 and 3 the replacement's, bit 4 a subject
  // without a block, bit 5 a null helper receiver, and bits 6 and 7 distance arguments without a
  // block.
  const std::uint8_t kinds = in.Byte();
  const auto start = in.Take<std::uint16_t>();
  const auto count = in.Take<std::uint16_t>();
  const char32_t sep = kAlphabet[in.Byte() % kAlphabet.size()];
  const u32string text = in.Text(256, kAlphabet);
  // Short patterns over the first letters match often.
  const u32string patternText = in.Text(6, kAlphabet.substr(0, 6));
  const u32string replacementText = in.Text(6, kAlphabet);

  u4::IU4String* receiver = S(text);
  const TArgument pattern(kinds & 3, patternText);
  const TArgument replacement(kinds >> 2 & 3, replacementText);
  const TArgument subject(kinds & 0x10 ? 3 : 1, text);  // never null; with or without a block
  const std::uint32_t L = static_cast<std::uint32_t>(text.size());

  // Operations of the string itself.
  FUZZ_CHECK(receiver->Length() == static_cast<std::int32_t>(L));
  // Starts inside or just past the text, the first and last index, the length itself, and the
  // largest 32-bit value; they are 64-bit so the model sees them unclipped. Example: L = 0 makes
  // the last index 0 too.
  const std::uint64_t starts[] = {start % (L + 3u), 0, L == 0 ? 0 : L - 1, L, 0xFFFFFFFFu};
  for (const std::uint64_t from : starts) {
    const auto from32 = static_cast<std::uint32_t>(from);
    FUZZ_CHECK(receiver->IndexOf(pattern.handle, from32) == ModelIndexOf(text, pattern.text, from));
    FUZZ_CHECK(receiver->IndexOfChar(sep, from32) == (from >= L ? -1 : Position(text.find(sep, from))));
    // Lengths up to L + 1 run past the end, where the substring is clipped: text "abc", from 1, n
    // 4 gives "bc"; a start at or past the end, or length 0, gives null.
    const std::uint32_t n = count % (L + 2u);
    u4::IU4String* sub = receiver->SubString(from32, n);
    CheckFresh(sub, {receiver});
    FUZZ_CHECK(Of(sub) == (from >= L || n == 0 ? Text() : Text(text.substr(from, n))));
  }
  FUZZ_CHECK(receiver->LastIndexOf(pattern.handle) == ModelLastIndexOf(text, pattern.text));

  u4::IU4String* replaced = receiver->Replace(pattern.handle, replacement.handle);
  CheckFresh(replaced, {receiver, pattern.handle, replacement.handle});
  FUZZ_CHECK(Of(replaced) == ModelReplace(text, pattern.text, replacement.text));

  u4::IU4String* trimmed = receiver->Trim();
  CheckFresh(trimmed, {receiver});
  FUZZ_CHECK(Of(trimmed) == ModelTrim(text));

  u4::IU4String* reversed = receiver->Reverse();
  CheckFresh(reversed, {receiver});
  FUZZ_CHECK(Of(reversed) == u32string(text.rbegin(), text.rend()));

  u4::IU4String* joined = receiver->Concat(replacement.handle);
  CheckFresh(joined, {receiver, replacement.handle});
  // A null replacement appends nothing.
  FUZZ_CHECK(Of(joined) == text + replacement.text.value_or(U""));

  u4::IU4String* appended = receiver->AppendChar(sep);
  CheckFresh(appended, {receiver});
  FUZZ_CHECK(Of(appended) == text + sep);

  const u32string other = replacement.text.value_or(U"");
  // A null replacement reads as the empty string, so it equals an empty receiver.
  FUZZ_CHECK(receiver->Equals(replacement.handle) == (text == other));
  FUZZ_CHECK(receiver->CompareTo(replacement.handle) == Sign(text.compare(other)));
  FUZZ_CHECK(receiver->CompareTo(receiver) == 0 && receiver->Equals(receiver));

  // Free functions, with a receiver that may have no storage block.
  u4::IU4String* s = subject.handle;
  // Always holds a value, since the subject's kind is 1 or 3.
  const Text& sText = subject.text;
  const Text& p = pattern.text;
  const std::int32_t first = ModelIndexOf(*sText, p, 0);
  const std::int32_t last = ModelLastIndexOf(*sText, p);
  // U4Pos takes the pattern first and answers 1-based: a match at index 0 gives 1, no match -1, a
  // null text 0.
  FUZZ_CHECK(u4::U4Pos(pattern.handle, s) == (first >= 0 ? first + 1 : -1));
  FUZZ_CHECK(u4::U4LastPos(pattern.handle, s) == (last >= 0 ? last + 1 : -1));
  FUZZ_CHECK(u4::U4Pos(pattern.handle, nullptr) == 0);
  FUZZ_CHECK(u4::U4Contains(s, pattern.handle) == (first >= 0));
  // An empty pattern starts and ends every text; a null pattern none.
  const bool startsWith = p && p->size() <= sText->size() && sText->compare(0, p->size(), *p) == 0;
  const bool endsWith =
      p && p->size() <= sText->size() && sText->compare(sText->size() - p->size(), p->size(), *p) == 0;
  FUZZ_CHECK(u4::U4StartsWith(s, pattern.handle) == startsWith);
  FUZZ_CHECK(u4::U4EndsWith(s, pattern.handle) == endsWith);

  const u4::TU4StringArray byChar = u4::U4SplitByChar(s, sep);
  FUZZ_CHECK(Of(byChar) == ModelSplitByChar(sText, sep));
  // Joining with the same separator restores the text exactly, empty pieces included.
  FUZZ_CHECK(Of(u4::U4Join(byChar, sep)) == *sText);  // the join undoes the split
  const u4::TU4StringArray byString = u4::U4SplitByString(s, pattern.handle);
  const std::vector<Text> byStringModel = ModelSplitByString(sText, p);
  FUZZ_CHECK(Of(byString) == byStringModel);
  // The pieces are joined with `sep`, not the pattern, so only the model join can predict the
  // result.
  FUZZ_CHECK(Of(u4::U4Join(byString, sep)) == ModelJoin(byStringModel, sep));
  for (const u4::IU4String* piece : byString) CheckFresh(piece, {s, receiver});

  const u4::TU4StringArray words = u4::U4SplitWords(s);
  FUZZ_CHECK(Of(words) == ModelSplitWords(sText));
  FUZZ_CHECK(Of(u4::U4RemovePunctuation(s)) == ModelRemovePunctuation(sText));
  FUZZ_CHECK(Of(u4::U4NormalizeText(s)) == ModelNormalize(sText));
  FUZZ_CHECK(u4::U4SplitWords(nullptr).empty() && u4::U4NormalizeText(nullptr) == nullptr);

  // The nil-tolerant helper, on a receiver that may be null: null reads as
  // the empty string in tests, transformations give null, Plus hands back the
  // other operand itself.
  u4::IU4String* maybe = (kinds & 0x20) != 0 ? nullptr : receiver;
  const Text maybeText = Of(maybe);
  const u32string asEmpty = maybeText.value_or(U"");
  const u4::IU4StringHelper helper(maybe);
  // Transformations of a null receiver give null whatever the model would give for the empty
  // string.
  const auto whenPresent = [&](const Text& t) { return maybe == nullptr ? Text() : t; };
  FUZZ_CHECK(helper.IsNilOrEmpty() == asEmpty.empty());
  FUZZ_CHECK(u4::U4FirstChar(maybe) == (asEmpty.empty() ? 0u : static_cast<u4::UCS4Char>(asEmpty[0])));
  u4::IU4String* plus = helper.Plus(replacement.handle);
  // With a null operand Plus returns the other operand itself; with both null that is null.
  if (maybe == nullptr || replacement.handle == nullptr) {
    FUZZ_CHECK(plus == (maybe == nullptr ? replacement.handle : maybe));
  } else {
    CheckFresh(plus, {maybe, replacement.handle});
    FUZZ_CHECK(Of(plus) == text + other);
  }
  FUZZ_CHECK(Of(helper.PlusChar(sep)) == asEmpty + sep);
  FUZZ_CHECK(helper.LessThan(replacement.handle) == (asEmpty.compare(other) < 0));
  FUZZ_CHECK(helper.GreaterThan(replacement.handle) == (asEmpty.compare(other) > 0));
  FUZZ_CHECK(Of(helper.Trimmed()) == (maybe == nullptr ? Text() : ModelTrim(text)));
  FUZZ_CHECK(Of(helper.Replaced(pattern.handle, replacement.handle)) ==
             whenPresent(ModelReplace(text, pattern.text, replacement.text)));
  FUZZ_CHECK(Of(helper.Reversed()) == whenPresent(u32string(text.rbegin(), text.rend())));
  // Indices up to L + 1, so L and L + 1 test the past-the-end case; the count is the full 16-bit
  // value here.
  const std::uint32_t at = start % (L + 2u);
  FUZZ_CHECK(Of(helper.Sub(at, count)) == whenPresent(at >= L || count == 0 ? Text() : Text(text.substr(at, count))));
  FUZZ_CHECK(helper.ToUTF8() == u4::U4ToUTF8(maybe));
  bool raised = false;
  try {
    FUZZ_CHECK(helper.CharAt(at) == static_cast<u4::UCS4Char>(asEmpty.at(at)));
    FUZZ_CHECK(u4::U4At(maybe, at) == static_cast<u4::UCS4Char>(asEmpty.at(at)));
  } catch (const u4::ERangeError&) {
    raised = true;  // also for every index of a null string
  }
  // Both accessors must raise for any index of a null receiver and for any index at or past the
  // end.
  FUZZ_CHECK(raised == (maybe == nullptr || at >= L));
  if (maybe == nullptr) FUZZ_CHECK(helper.IsNilOrEmpty() && !helper.GreaterThan(replacement.handle));

  // Comparison, null counting as empty, and edit distance.
  const int ordinal = Sign(text.compare(other));
  FUZZ_CHECK(u4::U4Compare(receiver, replacement.handle) == ordinal);
  FUZZ_CHECK(u4::U4Compare(replacement.handle, receiver) == -ordinal);
  // Null compares as the empty string: 0 against an empty text, -1 against any other.
  FUZZ_CHECK(u4::U4Compare(nullptr, replacement.handle) == (other.empty() ? 0 : -1));
  u32string lowerText, lowerOther;
  for (char32_t c : text) lowerText.push_back(u4::U4CharToLower(c));
  for (char32_t c : other) lowerOther.push_back(u4::U4CharToLower(c));
  // The model lowers each code point singly with U4CharToLower and compares ordinally; the subject
  // holds the same text as the receiver.
  FUZZ_CHECK(u4::U4CompareText(subject.handle, replacement.handle) == Sign(lowerText.compare(lowerOther)));

  const u32string distanceTextA = DistanceText(in);
  const u32string distanceTextB = DistanceText(in);
  const TArgument distanceA(kinds & 0x40 ? 3 : 1, distanceTextA);
  const TArgument distanceB(kinds & 0x80 ? 3 : 1, distanceTextB);
  const std::size_t distance = ModelDistance(distanceTextA, distanceTextB);
  FUZZ_CHECK(u4::U4Levenshtein(distanceA.handle, distanceB.handle) == static_cast<std::int32_t>(distance));
  FUZZ_CHECK(u4::U4Levenshtein(distanceB.handle, distanceA.handle) == static_cast<std::int32_t>(distance));
  // Each edit-distance method must give the model's distance on the same spans.
  for (const auto method :
       {u4::detail::dmBest, u4::detail::dmRows, u4::detail::dmDenseMasks, u4::detail::dmSparseMasks}) {
    FUZZ_CHECK(u4::detail::EditDistance(Span(distanceTextA), Span(distanceTextB), method) == distance);
  }
  const std::size_t longer = std::max(distanceTextA.size(), distanceTextB.size());
  // Two empty texts count as identical (1.0); otherwise, for example, distance 2 and longer length
  // 8 give 0.75. The check demands exact floating equality.
  const double similarity = longer == 0 ? 1.0 : 1.0 - static_cast<double>(distance) / static_cast<double>(longer);
  FUZZ_CHECK(u4::U4Similarity(distanceA.handle, distanceB.handle) == similarity);
  // A null text reads as empty, so its distance is the other text's length.
  FUZZ_CHECK(u4::U4Levenshtein(nullptr, distanceB.handle) == static_cast<std::int32_t>(distanceTextB.size()));
  FUZZ_CHECK(Of(distanceA.handle) == distanceTextA && Of(distanceB.handle) == distanceTextB);

  // Nothing above changed a receiver or an argument.
  FUZZ_CHECK(Of(receiver) == text && Of(s) == text);
  FUZZ_CHECK(Of(pattern.handle) == pattern.text);
  FUZZ_CHECK(Of(replacement.handle) == replacement.text);
  return 0;
}
