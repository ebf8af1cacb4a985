#include "u4text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "u4norm.h"
#include "u4seg.h"
#include "u4str.h"
#include "u4utf16.h"
#include "u4utf8.h"

namespace u4 {

namespace detail {

// Makes texts for the operations: a fresh block whose code points are
// written in place, then counted.
class TTextMaker {
 public:
  // A text over a new block with room for `capacity` code points, of which
  // none counts yet: fill Room, then call Finish.
  static TU4Text Fresh(std::size_t capacity) { return TU4Text(TTextRep::New(capacity), TU4Text::TAdopt{}); }
  static UCS4Char* Room(TU4Text& text) noexcept { return text.FRep->CodePoints(); }
  static void Finish(TU4Text& text, std::size_t count) noexcept {
    if (count == 0) {
      text = TU4Text();  // an empty text holds no block
      return;
    }
    text.FRep->SetCount(static_cast<std::uint32_t>(count));
  }

  // A new block holding a copy of `count` code points; null for none.
  static TTextRep* CopyRep(const void* codePoints, std::size_t count) {
    if (count == 0) return nullptr;
    TTextRep* rep = TTextRep::New(count);
    std::memcpy(rep->CodePoints(), codePoints, count * sizeof(UCS4Char));
    rep->SetCount(static_cast<std::uint32_t>(count));
    return rep;
  }
  static TU4Text Copy(const void* codePoints, std::size_t count) {
    return TU4Text(CopyRep(codePoints, count), TU4Text::TAdopt{});
  }
};

}  // namespace detail

namespace {

using detail::TTextMaker;
using detail::TTextRep;

// The most code points a text holds: Length must report it.
constexpr std::size_t kMaxLength = 2147483647;

// Short UTF-8 texts are decoded on the stack, then copied once.
constexpr std::size_t kStackSlots = 256;

std::int32_t ToPosition(std::size_t index) noexcept {
  return index == detail::kNoMatch ? -1 : static_cast<std::int32_t>(index);
}

// The handle of every empty text: a library string without a block, never
// destroyed, so it stays valid during static destruction too.
const IU4String* EmptyHandle() noexcept {
  alignas(TU4String) static unsigned char storage[sizeof(TU4String)];
  static const IU4String* const empty = detail::PlaceString(storage, nullptr);
  return empty;
}

// ---------------------------------------------------------------------------
// Hashing: a multiply-fold over 16 bytes (four code points) per step, the
// length mixed in first so that trailing zero code points count.

constexpr std::uint64_t kHashSeed = 0xa0761d6478bd642fu;
constexpr std::uint64_t kHashMix1 = 0xe7037ed1a0b428dbu;
constexpr std::uint64_t kHashMix2 = 0x8ebc6af09c88c6e3u;

std::uint64_t Load64(const unsigned char* p) noexcept {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

std::uint64_t Load32(const unsigned char* p) noexcept {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

std::uint64_t Fold(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using TWide = unsigned __int128;
  const TWide product = static_cast<TWide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t product = (a ^ (a >> 29)) * (b | 1);
  return product ^ (product >> 32);
#endif
}

// ---------------------------------------------------------------------------
// Case mapping, as U4ToLower and U4ToUpper do it.

template <bool Turkish>
UCS4Char LowerOf(UCS4Char c) noexcept {
  if constexpr (Turkish) {
    if (c == 0x0049) return 0x0131;
  }
  return U4CharToLower(c);
}

template <bool Turkish>
UCS4Char UpperOf(UCS4Char c) noexcept {
  if constexpr (Turkish) {
    if (c == 0x0069) return 0x0130;
  }
  return U4CharToUpper(c);
}

// One bit per code point up to U+FFFF, set for the keys of U4SpecialUpperMap.
class TExpansionKeys {
 public:
  TExpansionKeys() noexcept {
    for (const auto& row : U4SpecialUpperMap) FBits[row[0] >> 6] |= std::uint64_t{1} << (row[0] & 63);
  }
  bool Has(UCS4Char c) const noexcept { return c <= 0xFFFF && ((FBits[c >> 6] >> (c & 63)) & 1) != 0; }

 private:
  std::array<std::uint64_t, 0x10000 / 64> FBits{};
};

const TExpansionKeys& ExpansionKeys() noexcept {
  static const TExpansionKeys keys;
  return keys;
}

template <bool Turkish>
TU4Text LowerText(const TU4Text& text) {
  const UCS4Char* in = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && LowerOf<Turkish>(in[i]) == in[i]) ++i;
  if (i == n) return text;  // nothing changes: share
  TU4Text result = TTextMaker::Fresh(n);
  UCS4Char* out = TTextMaker::Room(result);
  std::memcpy(out, in, i * sizeof(UCS4Char));
  for (; i < n; ++i) out[i] = LowerOf<Turkish>(in[i]);
  TTextMaker::Finish(result, n);
  return result;
}

template <bool Turkish>
TU4Text UpperText(const TU4Text& text) {
  const TExpansionKeys& keys = ExpansionKeys();
  const UCS4Char* in = text.data();
  const std::size_t n = text.size();
  std::size_t first = 0;
  while (first < n && !keys.Has(in[first]) && UpperOf<Turkish>(in[first]) == in[first]) ++first;
  if (first == n) return text;
  // First pass measures, so that the result is allocated once.
  UCS4Char expansion[3];
  std::size_t total = first;
  for (std::size_t i = first; i < n; ++i) {
    total += keys.Has(in[i]) ? static_cast<std::size_t>(U4FindSpecialUpper(in[i], expansion)) : 1;
  }
  TU4Text result = TTextMaker::Fresh(total);
  UCS4Char* out = TTextMaker::Room(result);
  std::memcpy(out, in, first * sizeof(UCS4Char));
  std::size_t count = first;
  for (std::size_t i = first; i < n; ++i) {
    if (keys.Has(in[i])) [[unlikely]] {
      const auto k = static_cast<std::size_t>(U4FindSpecialUpper(in[i], expansion));
      std::memcpy(out + count, expansion, k * sizeof(UCS4Char));
      count += k;
    } else {
      out[count++] = UpperOf<Turkish>(in[i]);
    }
  }
  TTextMaker::Finish(result, count);
  return result;
}

// A word ends at white space and at punctuation (as U4SplitWords cuts).
constexpr bool IsWordSeparator(UCS4Char c) noexcept { return U4IsWhiteSpace(c) || U4IsPunctuation(c); }

// The result of a handle-layer function of `text` as a text: the function
// works in a pool of its own, so that its strings are gone on return and no
// pool of the caller's grows. A result equal to `text` shares its storage.
template <class TMap>
TU4Text MapThroughPool(const TU4Text& text, TMap map) {
  if (text.empty()) return text;
  const TU4StringPool pool;
  const detail::TCodePoints result(map(text.Handle()));
  if (text == result.span()) return text;
  return TTextMaker::Copy(result.data(), result.size());
}

// The strings of a handle-layer array as texts, made in a pool of their own.
// One piece covering the whole text shares its storage.
template <class TSplit>
std::vector<TU4Text> SplitThroughPool(const TU4Text& text, TSplit split) {
  std::vector<TU4Text> pieces;
  if (text.empty()) return pieces;
  const TU4StringPool pool;
  const TU4StringArray array = split(text.Handle());
  pieces.reserve(array.size());
  for (const IU4String* piece : array) {
    if (array.size() == 1 && piece->Length() == text.Length()) {
      pieces.push_back(text);
    } else {
      pieces.emplace_back(piece);
    }
  }
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// Storage

namespace detail {

TTextRep* TTextRep::New(std::size_t capacity) {
  if (capacity > kMaxLength) throw ERangeError();
  void* raw = ::operator new(sizeof(TTextRep) + (capacity + 1) * sizeof(std::uint32_t));
  auto* rep = new (raw) TTextRep(static_cast<std::uint32_t>(capacity));
  rep->Block()[0] = 0;
  PlaceString(rep->FHandle, rep->Block());
  return rep;
}

void TTextRep::Free(TTextRep* rep) noexcept {
  // The string object over the block is never destroyed: it would free the
  // block, which is part of this allocation.
  rep->~TTextRep();
  ::operator delete(static_cast<void*>(rep));
}

std::size_t TTextRep::ComputeHash() const noexcept {
  const std::size_t hash = HashCodePoints(CodePoints(), Count());
  if (hash != 0) FHash.store(hash, std::memory_order_relaxed);
  return hash;
}

std::size_t HashCodePoints(const void* codePoints, std::size_t count) noexcept {
  const auto* p = static_cast<const unsigned char*>(codePoints);
  std::uint64_t seed = kHashSeed ^ count;
  std::size_t left = count;
  for (; left >= 4; left -= 4, p += 16) seed = Fold(Load64(p) ^ kHashMix1, Load64(p + 8) ^ seed);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (left >= 2) {
    a = Load64(p);
    if (left == 3) b = Load32(p + 8);
  } else if (left == 1) {
    a = Load32(p);
  }
  return static_cast<std::size_t>(Fold(Fold(a ^ kHashMix1, b ^ seed) ^ kHashMix2, count ^ kHashMix1));
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Making

TU4Text::TU4Text(std::u32string_view text) : FRep(TTextMaker::CopyRep(text.data(), text.size())) {}

TU4Text::TU4Text(std::span<const UCS4Char> codePoints)
    : FRep(TTextMaker::CopyRep(codePoints.data(), codePoints.size())) {}

TU4Text::TU4Text(UCS4Char codePoint) : FRep(TTextMaker::CopyRep(&codePoint, 1)) {}

TU4Text::TU4Text(const IU4String* source) {
  const detail::TCodePoints points(source);
  FRep = TTextMaker::CopyRep(points.data(), points.size());
}

TU4Text TU4Text::FromUTF8(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    return TTextMaker::Copy(slots, detail::DecodeUTF8(utf8, slots, kStackSlots));
  }
  // Counted first, so that the code points are decoded straight into a
  // block of their exact size.
  const std::size_t count = detail::CountUTF8(utf8);
  if (count == 0) return {};
  TU4Text result = TTextMaker::Fresh(count);
  detail::DecodeUTF8(utf8, TTextMaker::Room(result));
  TTextMaker::Finish(result, count);
  return result;
}

TU4Text TU4Text::FromUTF16(std::u16string_view utf16) {
  // Counted first (raising past the limit of code units), so that the code
  // points are decoded straight into a block of their exact size.
  const std::size_t count = detail::CountUTF16(utf16);
  if (count == 0) return {};
  TU4Text result = TTextMaker::Fresh(count);
  detail::DecodeUTF16(utf16, TTextMaker::Room(result));
  TTextMaker::Finish(result, count);
  return result;
}

// ---------------------------------------------------------------------------
// Reading

const IU4String* TU4Text::Handle() const noexcept { return FRep == nullptr ? EmptyHandle() : FRep->Handle(); }

std::string TU4Text::ToUTF8() const {
  const std::size_t n = size();
  if (n == 0) return {};
  // Four bytes a code point at most: short texts encode on the stack, then
  // one exact copy makes the result.
  char stackRoom[kStackSlots * 4];
  std::unique_ptr<char[]> heapRoom;
  if (n > kStackSlots) heapRoom = std::make_unique_for_overwrite<char[]>(n * 4);
  char* const room = heapRoom ? heapRoom.get() : stackRoom;
  return std::string(room, detail::EncodeUTF8Into(data(), n, room));
}

std::u32string TU4Text::ToU32String() const {
  std::u32string out(size(), U'\0');
  if (!out.empty()) std::memcpy(out.data(), data(), out.size() * sizeof(UCS4Char));
  return out;
}

// The handle is read in place and U4ToUTF16 makes no string.
std::u16string TU4Text::ToUTF16() const { return U4ToUTF16(Handle()); }

void TU4Text::ThrowOutOfBounds(std::size_t index, std::size_t length) {
  throw ERangeError("At: index " + std::to_string(index) + " out of bounds (length " + std::to_string(length) + ")");
}

std::strong_ordering TU4Text::Order(const void* a, std::size_t aSize, const void* b, std::size_t bSize) noexcept {
  const auto* pa = static_cast<const UCS4Char*>(a);
  const auto* pb = static_cast<const UCS4Char*>(b);
  const std::size_t common = std::min(aSize, bSize);
  if (common > 0) {
    const std::size_t at = detail::FirstDifference({pa, common}, {pb, common});
    if (at < common) return pa[at] <=> pb[at];
  }
  return aSize <=> bSize;
}

// ---------------------------------------------------------------------------
// Operations

TU4Text TU4Text::SubString(std::uint32_t start, std::uint32_t count) const {
  const std::size_t n = size();
  if (start >= n || count == 0) return {};
  const std::size_t take = std::min<std::size_t>(count, n - start);
  if (take == n) return *this;
  return TTextMaker::Copy(data() + start, take);
}

std::int32_t TU4Text::IndexOf(const TU4Text& needle, std::uint32_t start) const noexcept {
  return ToPosition(detail::FindCodePoints(View(), needle.View(), start));
}

std::int32_t TU4Text::IndexOf(UCS4Char codePoint, std::uint32_t start) const noexcept {
  return ToPosition(detail::FindCodePoint(View(), codePoint, start));
}

std::int32_t TU4Text::LastIndexOf(const TU4Text& needle) const noexcept {
  return ToPosition(detail::FindLastCodePoints(View(), needle.View()));
}

std::int32_t TU4Text::LastIndexOf(UCS4Char codePoint) const noexcept {
  return ToPosition(detail::FindLastCodePoints(View(), {&codePoint, 1}));
}

bool TU4Text::StartsWith(const TU4Text& prefix) const noexcept {
  return prefix.size() <= size() && SameCodePoints(data(), prefix.data(), prefix.size());
}

bool TU4Text::EndsWith(const TU4Text& suffix) const noexcept {
  return suffix.size() <= size() && SameCodePoints(end() - suffix.size(), suffix.data(), suffix.size());
}

TU4Text TU4Text::Replace(const TU4Text& oldPattern, const TU4Text& newPattern) const {
  const std::span<const UCS4Char> text = View();
  const std::span<const UCS4Char> pattern = oldPattern.View();
  const std::size_t n = pattern.size();
  // First pass counts the matches, so that the result is allocated once.
  std::size_t matches = 0;
  std::size_t pos = 0;
  for (std::size_t found; (found = detail::FindCodePoints(text, pattern, pos)) != detail::kNoMatch; pos = found + n) {
    ++matches;
  }
  if (matches == 0) return *this;
  const std::size_t k = newPattern.size();
  const std::size_t total = text.size() - matches * n + matches * k;
  if (total == 0) return {};
  TU4Text result = TTextMaker::Fresh(total);  // raises past kMaxLength
  UCS4Char* out = TTextMaker::Room(result);
  const auto copy = [&out](const UCS4Char* from, std::size_t count) {
    std::memcpy(out, from, count * sizeof(UCS4Char));
    out += count;
  };
  pos = 0;
  for (std::size_t m = 0; m < matches; ++m) {
    const std::size_t found = detail::FindCodePoints(text, pattern, pos);
    copy(text.data() + pos, found - pos);
    copy(newPattern.data(), k);
    pos = found + n;
  }
  copy(text.data() + pos, text.size() - pos);
  TTextMaker::Finish(result, total);
  return result;
}

TU4Text TU4Text::Trim() const {
  const UCS4Char* text = data();
  std::size_t start = 0;
  std::size_t stop = size();
  while (start < stop && detail::IsTrimSpace(text[start])) ++start;
  while (stop > start && detail::IsTrimSpace(text[stop - 1])) --stop;
  if (start == 0 && stop == size()) return *this;
  return TTextMaker::Copy(text + start, stop - start);
}

TU4Text TU4Text::Reverse() const {
  const std::size_t n = size();
  if (n <= 1) return *this;
  TU4Text result = TTextMaker::Fresh(n);
  std::reverse_copy(begin(), end(), TTextMaker::Room(result));
  TTextMaker::Finish(result, n);
  return result;
}

TU4Text TU4Text::ToLower(TU4LocaleCase Locale) const {
  return Locale == lcTurkish ? LowerText<true>(*this) : LowerText<false>(*this);
}

TU4Text TU4Text::ToUpper(TU4LocaleCase Locale) const {
  return Locale == lcTurkish ? UpperText<true>(*this) : UpperText<false>(*this);
}

std::vector<TU4Text> TU4Text::Split(UCS4Char Sep) const {
  std::vector<TU4Text> pieces;
  const std::span<const UCS4Char> text = View();
  if (text.empty()) return pieces;
  // First pass counts the separators, so that the array is sized once.
  std::size_t separators = 0;
  for (std::size_t found = detail::FindCodePoint(text, Sep, 0); found != detail::kNoMatch;
       found = detail::FindCodePoint(text, Sep, found + 1)) {
    ++separators;
  }
  if (separators == 0) {
    pieces.push_back(*this);
    return pieces;
  }
  pieces.reserve(separators + 1);
  std::size_t start = 0;
  for (std::size_t found = detail::FindCodePoint(text, Sep, 0); found != detail::kNoMatch;
       found = detail::FindCodePoint(text, Sep, start)) {
    pieces.push_back(TTextMaker::Copy(text.data() + start, found - start));
    start = found + 1;
  }
  pieces.push_back(TTextMaker::Copy(text.data() + start, text.size() - start));
  return pieces;
}

std::vector<TU4Text> TU4Text::Split(const TU4Text& Sep) const {
  std::vector<TU4Text> pieces;
  const std::span<const UCS4Char> text = View();
  const std::span<const UCS4Char> sep = Sep.View();
  if (text.empty() || sep.empty()) return pieces;
  std::size_t start = 0;
  for (std::size_t found = detail::FindCodePoints(text, sep, 0); found != detail::kNoMatch;
       found = detail::FindCodePoints(text, sep, start)) {
    pieces.push_back(TTextMaker::Copy(text.data() + start, found - start));
    start = found + sep.size();
  }
  if (start == 0) {
    pieces.push_back(*this);
    return pieces;
  }
  pieces.push_back(TTextMaker::Copy(text.data() + start, text.size() - start));
  return pieces;
}

std::vector<TU4Text> TU4Text::SplitWords() const {
  std::vector<TU4Text> words;
  const UCS4Char* const first = begin();
  const UCS4Char* const last = end();
  const UCS4Char* p = first;
  while (p != last) {
    while (p != last && IsWordSeparator(*p)) ++p;
    const UCS4Char* wordStart = p;
    while (p != last && !IsWordSeparator(*p)) ++p;
    if (p == wordStart) continue;
    if (wordStart == first && p == last) {
      words.push_back(*this);  // one word and nothing else: share
    } else {
      words.push_back(TTextMaker::Copy(wordStart, static_cast<std::size_t>(p - wordStart)));
    }
  }
  return words;
}

TU4Text TU4Text::Join(std::span<const TU4Text> parts, const TU4Text& sep) {
  if (parts.empty()) return {};
  if (parts.size() == 1) return parts[0];
  // Final length first; every step stays far below the size type's limit.
  std::size_t total = 0;
  for (const TU4Text& part : parts) {
    total += part.size();
    if (total > kMaxLength) throw ERangeError();
  }
  if (sep.size() > 0 && parts.size() - 1 > (kMaxLength - total) / sep.size()) throw ERangeError();
  total += (parts.size() - 1) * sep.size();
  if (total == 0) return {};
  TU4Text result = TTextMaker::Fresh(total);
  UCS4Char* out = TTextMaker::Room(result);
  bool firstPart = true;
  for (const TU4Text& part : parts) {
    if (!firstPart) out = std::copy(sep.begin(), sep.end(), out);
    firstPart = false;
    out = std::copy(part.begin(), part.end(), out);
  }
  TTextMaker::Finish(result, total);
  return result;
}

// ---------------------------------------------------------------------------
// Normalization and full case mapping

TU4Text TU4Text::Normalize(TU4NormForm Form) const {
  return MapThroughPool(*this, [Form](const IU4String* s) { return U4Normalize(s, Form); });
}

bool TU4Text::IsNormalized(TU4NormForm Form) const { return U4IsNormalized(Handle(), Form); }

TU4Text TU4Text::CaseFold(TU4LocaleCase Locale) const {
  return MapThroughPool(*this, [Locale](const IU4String* s) { return U4CaseFold(s, Locale); });
}

TU4Text TU4Text::FullLower(TU4LocaleCase Locale) const {
  return MapThroughPool(*this, [Locale](const IU4String* s) { return U4FullLower(s, Locale); });
}

TU4Text TU4Text::FullUpper(TU4LocaleCase Locale) const {
  return MapThroughPool(*this, [Locale](const IU4String* s) { return U4FullUpper(s, Locale); });
}

// The comparisons make no string: they work in buffers of their own.
std::int32_t TU4Text::CompareCaseless(const TU4Text& other) const {
  return U4CompareCaseless(Handle(), other.Handle());
}

bool TU4Text::CanonicallyEquals(const TU4Text& other) const { return U4CanonicallyEqual(Handle(), other.Handle()); }

// ---------------------------------------------------------------------------
// User-perceived characters and words

std::vector<TU4Text> TU4Text::Graphemes() const { return SplitThroughPool(*this, U4SplitGraphemes); }

std::vector<TU4Text> TU4Text::WordSegments() const { return SplitThroughPool(*this, U4SplitWordBoundaries); }

std::int32_t TU4Text::GraphemeCount() const noexcept {
  return static_cast<std::int32_t>(detail::CountGraphemes(View()));
}

std::int32_t TU4Text::DisplayWidth() const { return U4DisplayWidth(Handle()); }

// ---------------------------------------------------------------------------
// Appending

TU4Text& TU4Text::Append(const void* codePoints, std::size_t count) {
  if (count == 0) return *this;
  const std::size_t length = size();
  if (count > kMaxLength - length) throw ERangeError();
  const std::size_t total = length + count;
  if (FRep != nullptr && total <= FRep->Capacity() && FRep->Unique()) {
    std::memcpy(FRep->CodePoints() + length, codePoints, count * sizeof(UCS4Char));
    FRep->SetCount(static_cast<std::uint32_t>(total));
    return *this;
  }
  // Room for twice the length, so that a run of appends copies each code
  // point a bounded number of times.
  const std::size_t capacity = std::max({total, std::min(kMaxLength, 2 * length), std::size_t{8}});
  TTextRep* rep = TTextRep::New(capacity);
  // `codePoints` may lie in the old block: copy before letting it go.
  if (length > 0) std::memcpy(rep->CodePoints(), data(), length * sizeof(UCS4Char));
  std::memcpy(rep->CodePoints() + length, codePoints, count * sizeof(UCS4Char));
  rep->SetCount(static_cast<std::uint32_t>(total));
  TU4Text(rep, TAdopt{}).swap(*this);
  return *this;
}

TU4Text operator+(const TU4Text& a, const TU4Text& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (b.size() > kMaxLength - a.size()) throw ERangeError();
  TU4Text result = TTextMaker::Fresh(a.size() + b.size());
  UCS4Char* out = TTextMaker::Room(result);
  out = std::copy(a.begin(), a.end(), out);
  std::copy(b.begin(), b.end(), out);
  TTextMaker::Finish(result, a.size() + b.size());
  return result;
}

std::ostream& operator<<(std::ostream& out, const TU4Text& text) { return out << text.ToUTF8(); }

}  // namespace u4
