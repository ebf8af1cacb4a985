// u4text: TU4Text, a string value that owns its code points.
//
// A text is a regular C++ value: copy it, move it, compare it, hash it, keep
// it in containers and hand it to other threads. It is never null (an empty
// result is an empty text) and it belongs to no TU4StringPool: nothing it
// makes goes to a pool, and nothing happens to it when a pool ends. Positions
// are zero-based code-point indexes; searches give -1 when nothing is found.
// Texts hold at most 2147483647 code points; a result that would be longer
// raises ERangeError. The handle layer (IU4String*, the U4 functions) is the
// lower layer; `Handle()` reaches it from any text.
#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

#include "u4case.h"
#include "u4intf.h"
#include "u4norm.h"

namespace u4 {

class TU4Text;

namespace detail {

class TTextMaker;

// Anything that converts to a std::u32string_view (a std::u32string, a
// U"..." literal), except a null pointer constant.
template <typename T>
concept U32StringLike = std::is_convertible_v<const T&, std::u32string_view> && !std::is_same_v<T, std::nullptr_t>;

// The hash of a run of code points, the same for a text and for a view or
// span of the same code points.
std::size_t HashCodePoints(const void* codePoints, std::size_t count) noexcept;

// What data() points at for an empty text.
inline constexpr UCS4Char kNoCodePoints[1] = {0};

// The storage a text shares with its copies: one heap block holding the
// reference count, the capacity, a cached hash, a TU4String object (the
// handle) and its block (the count word, then the code points, then spare
// room). The count word always equals the length, so the handle is an
// ordinary library string. Shared storage is never written; a text changes
// its storage in place only while it is the one owner.
class TTextRep {
 public:
  // A new block with room for `capacity` code points and a count of 0,
  // owned once. Raises ERangeError above 2147483647 code points.
  static TTextRep* New(std::size_t capacity);

  void Retain() noexcept { FRefs.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    // The one owner frees without a locked instruction: nobody else can
    // take a reference to a block only it can reach.
    if (FRefs.load(std::memory_order_acquire) == 1 || FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Free(this);
    }
  }
  bool Unique() const noexcept { return FRefs.load(std::memory_order_acquire) == 1; }

  std::uint32_t Capacity() const noexcept { return FCapacity; }
  std::uint32_t Count() const noexcept { return Block()[0]; }
  void SetCount(std::uint32_t count) noexcept {
    Block()[0] = count;
    FHash.store(0, std::memory_order_relaxed);
  }
  UCS4Char* CodePoints() noexcept { return Block() + 1; }
  const UCS4Char* CodePoints() const noexcept { return Block() + 1; }

  // Appends one code point; the caller has checked Unique and the room.
  void Push(UCS4Char codePoint) noexcept {
    std::uint32_t* block = Block();
    block[block[0] + 1] = codePoint;
    ++block[0];
    FHash.store(0, std::memory_order_relaxed);
  }

  std::size_t Hash() const noexcept {
    const std::size_t cached = FHash.load(std::memory_order_relaxed);
    return cached != 0 ? cached : ComputeHash();
  }

  const IU4String* Handle() const noexcept { return std::launder(reinterpret_cast<const TU4String*>(FHandle)); }

  static void Free(TTextRep* rep) noexcept;

 private:
  explicit TTextRep(std::uint32_t capacity) noexcept : FCapacity(capacity) {}

  std::uint32_t* Block() noexcept { return reinterpret_cast<std::uint32_t*>(this + 1); }
  const std::uint32_t* Block() const noexcept { return reinterpret_cast<const std::uint32_t*>(this + 1); }
  std::size_t ComputeHash() const noexcept;

  std::atomic<std::uint32_t> FRefs{1};
  std::uint32_t FCapacity;
  // 0 until first asked for (a hash that comes out as 0 is just not kept).
  mutable std::atomic<std::size_t> FHash{0};
  alignas(TU4String) unsigned char FHandle[sizeof(TU4String)];
};

}  // namespace detail

// TU4Text
//
// An immutable-looking string of code points with value semantics. Copies
// share one block of storage through an atomic count, so a copy costs the
// same whatever the length; nothing written through the public interface
// ever shows in another copy (only assignment and `+=` change a text, and
// `+=` writes in place only when no copy shares the storage). A text may be
// read from any number of threads at once; one that is being changed must
// not be read at the same time, as with any C++ value.
//
// The standard container face (`size`, `data`, `begin`, `end`, `[]`) makes a
// text a contiguous range of UCS4Char, so the standard algorithms and
// std::span work on it; `Handle()` lends it to every function of the handle
// layer; `==`, `<=>`, std::hash and `<<` (UTF-8) make it a key and a value
// like std::u32string. Operations return texts, never null: an empty result
// is an empty text. An operation whose result equals its receiver (ToLower
// of a lower-case word, Trim without spaces, a SubString of everything)
// returns a copy sharing the receiver's storage.
//
// Example:
//   using namespace u4::literals;
//   TU4Text s = TU4Text::FromUTF8("Hello, мир!");
//   s.Length();                       // 11
//   s.SubString(7, 3);                // "мир"
//   s.SubString(7, 3).ToUpper();      // "МИР"
//   s.SplitWords();                   // ["Hello", "мир"]
//   s.IndexOf(U"мир"_u4);             // 7
//   s.Trim() == s;                    // true
//   std::cout << s;                   // Hello, мир!
class TU4Text {
 public:
  using value_type = UCS4Char;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const UCS4Char&;
  using const_reference = const UCS4Char&;
  using pointer = const UCS4Char*;
  using const_pointer = const UCS4Char*;
  using iterator = const UCS4Char*;
  using const_iterator = const UCS4Char*;
  using reverse_iterator = std::reverse_iterator<const UCS4Char*>;
  using const_reverse_iterator = std::reverse_iterator<const UCS4Char*>;

  // The empty text. Allocates nothing.
  TU4Text() noexcept = default;
  // A copy of the code points of `text`.
  TU4Text(std::u32string_view text);
  // The same from anything that converts to a std::u32string_view, so that
  // `TU4Text t = U"abc";` and `TU4Text t = someU32String;` work.
  template <detail::U32StringLike T>
  TU4Text(const T& text) : TU4Text(std::u32string_view(text)) {}
  // A copy of `codePoints`.
  explicit TU4Text(std::span<const UCS4Char> codePoints);
  // The one code point `codePoint`, stored unchanged.
  explicit TU4Text(UCS4Char codePoint);
  // A copy of the code points of `source`; null gives the empty text. The
  // handle is only read: the text does not depend on it afterwards.
  explicit TU4Text(const IU4String* source);

  // TU4Text::FromUTF8()
  //
  // The code points decoded from `utf8` with the lossy rule of U4FromUTF8:
  // every byte that starts no valid sequence is dropped. Raises ERangeError
  // above 2147483647 bytes.
  //
  // Example:
  //   TU4Text::FromUTF8("A\xFF" "B")  // "AB"
  static TU4Text FromUTF8(std::string_view utf8);

  // TU4Text::FromUTF16()
  //
  // The code points decoded from `utf16` with the rule of U4FromUTF16: a
  // surrogate that is not half of a high-low pair is dropped. Raises
  // ERangeError above 2147483647 code units.
  //
  // Example:
  //   TU4Text::FromUTF16(u"A\xD83D\xDE00")  // U"A\U0001F600"
  //   TU4Text::FromUTF16(u"A\xDE00" "B")     // "AB"
  static TU4Text FromUTF16(std::u16string_view utf16);

  TU4Text(const TU4Text& other) noexcept : FRep(other.FRep) {
    if (FRep != nullptr) FRep->Retain();
  }
  TU4Text(TU4Text&& other) noexcept : FRep(std::exchange(other.FRep, nullptr)) {}
  TU4Text& operator=(const TU4Text& other) noexcept {
    TU4Text(other).swap(*this);
    return *this;
  }
  TU4Text& operator=(TU4Text&& other) noexcept {
    TU4Text(std::move(other)).swap(*this);
    return *this;
  }
  ~TU4Text() {
    if (FRep != nullptr) FRep->Release();
  }

  void swap(TU4Text& other) noexcept { std::swap(FRep, other.FRep); }
  friend void swap(TU4Text& a, TU4Text& b) noexcept { a.swap(b); }

  // -------------------------------------------------------------------------
  // Reading

  // Number of code points.
  std::int32_t Length() const noexcept { return static_cast<std::int32_t>(size()); }
  // True when there are no code points.
  bool IsEmpty() const noexcept { return FRep == nullptr; }

  std::size_t size() const noexcept { return FRep == nullptr ? 0 : FRep->Count(); }
  bool empty() const noexcept { return FRep == nullptr; }
  // The code points; never null (an empty text points at a static zero).
  // Valid while the text lives and is not changed.
  const UCS4Char* data() const noexcept { return FRep == nullptr ? detail::kNoCodePoints : FRep->CodePoints(); }
  const UCS4Char* begin() const noexcept { return data(); }
  const UCS4Char* end() const noexcept { return data() + size(); }
  const UCS4Char* cbegin() const noexcept { return begin(); }
  const UCS4Char* cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  // The code point at `index`, unchecked (as for std::u32string).
  const UCS4Char& operator[](std::size_t index) const noexcept { return data()[index]; }

  // TU4Text::At()
  //
  // The code point at `index`. An index at or beyond the length raises
  // ERangeError "At: index <index> out of bounds (length <length>)".
  //
  // Example:
  //   U"abc"_u4.At(3)  // throws ERangeError "At: index 3 out of bounds (length 3)"
  UCS4Char At(std::size_t index) const {
    if (index >= size()) ThrowOutOfBounds(index, size());
    return data()[index];
  }

  // The code points as a read-only span (valid while the text lives and is
  // not changed).
  std::span<const UCS4Char> View() const noexcept { return {data(), size()}; }

  // TU4Text::Handle()
  //
  // The text as a library string, for the functions of the handle layer:
  // `U4CompareNatural(a.Handle(), b.Handle())`. Never null; valid while the
  // text lives and is not changed. The handle belongs to the text: it is in
  // no pool and must not be deleted or changed. Whatever a function makes
  // from it goes to the current pool as usual.
  const IU4String* Handle() const noexcept;

  // The UTF-8 form (values above U+10FFFF become U+FFFD, as in U4ToUTF8).
  std::string ToUTF8() const;
  std::u32string ToU32String() const;
  // The UTF-16 form, as U4ToUTF16 makes it (values that are not scalar values
  // become U+FFFD). Raises ERangeError above 2147483647 code units.
  std::u16string ToUTF16() const;

  // The hash that std::hash<TU4Text> gives: computed once per storage, then
  // kept with it.
  std::size_t Hash() const noexcept { return FRep == nullptr ? detail::HashCodePoints(nullptr, 0) : FRep->Hash(); }

  // -------------------------------------------------------------------------
  // Operations: each returns a new value and leaves the receiver as it was.

  // TU4Text::SubString()
  //
  // `count` code points from `start`, cut at the end (all the rest by
  // default). Empty when `start` is at or past the end or `count` is 0.
  //
  // Example:
  //   U"hello"_u4.SubString(1, 3)   // "ell"
  //   U"hello"_u4.SubString(3)      // "lo"
  //   U"hello"_u4.SubString(9, 1)   // ""
  TU4Text SubString(std::uint32_t start, std::uint32_t count = 0xFFFFFFFFu) const;

  // TU4Text::IndexOf()
  //
  // The first position at or after `start` where `needle` (or the code point
  // `codePoint`) occurs, else -1. An empty needle is never found.
  //
  // Example:
  //   U"abcb"_u4.IndexOf(U"b"_u4)     // 1
  //   U"abcb"_u4.IndexOf(U"b"_u4, 2)  // 3
  //   U"abcb"_u4.IndexOf(U'x')        // -1
  std::int32_t IndexOf(const TU4Text& needle, std::uint32_t start = 0) const noexcept;
  std::int32_t IndexOf(UCS4Char codePoint, std::uint32_t start = 0) const noexcept;

  // TU4Text::LastIndexOf()
  //
  // The last position where `needle` (or `codePoint`) occurs, else -1. An
  // empty needle is never found.
  std::int32_t LastIndexOf(const TU4Text& needle) const noexcept;
  std::int32_t LastIndexOf(UCS4Char codePoint) const noexcept;

  // Whether `needle` (or `codePoint`) occurs; an empty needle never does.
  bool Contains(const TU4Text& needle) const noexcept { return IndexOf(needle) >= 0; }
  bool Contains(UCS4Char codePoint) const noexcept { return IndexOf(codePoint) >= 0; }

  // Whether the text begins (ends) with `prefix` (`suffix`); an empty one
  // begins and ends every text.
  bool StartsWith(const TU4Text& prefix) const noexcept;
  bool EndsWith(const TU4Text& suffix) const noexcept;

  // TU4Text::Replace()
  //
  // Every occurrence of `oldPattern`, left to right without overlap,
  // replaced by `newPattern`. An empty `oldPattern` replaces nothing.
  //
  // Example:
  //   U"a-b-c"_u4.Replace(U"-"_u4, U"--"_u4)  // "a--b--c"
  //   U"aaa"_u4.Replace(U"aa"_u4, U""_u4)     // "a"
  TU4Text Replace(const TU4Text& oldPattern, const TU4Text& newPattern) const;

  // TU4Text::Trim()
  //
  // Without leading and trailing white space, as IU4String::Trim removes it
  // (tab to carriage return, space, U+00A0, U+2000-U+200A, U+2028, U+2029,
  // U+202F, U+205F, U+3000). Empty when nothing else is left.
  //
  // Example:
  //   U"  a b \n"_u4.Trim()  // "a b"
  //   U"   "_u4.Trim()       // ""
  TU4Text Trim() const;

  // The code points in reverse order.
  TU4Text Reverse() const;

  // TU4Text::ToLower(), TU4Text::ToUpper()
  //
  // The case mappings of U4ToLower and U4ToUpper (the simple mappings,
  // upper-case expansions such as U+00DF to "SS", the Turkish tailoring),
  // but an empty text gives an empty text.
  //
  // Example:
  //   U"ÀB"_u4.ToLower()             // "àb"
  //   U"straße"_u4.ToUpper()         // "STRASSE"
  //   U"i"_u4.ToUpper(lcTurkish)     // "İ"
  TU4Text ToLower(TU4LocaleCase Locale = lcDefault) const;
  TU4Text ToUpper(TU4LocaleCase Locale = lcDefault) const;

  // TU4Text::Split()
  //
  // The pieces between the separators, in order: n separators give n + 1
  // pieces, an empty piece is an empty text. An empty receiver, or an empty
  // separator text, gives no pieces; a separator that does not occur gives
  // the receiver alone. (U4SplitByChar and U4SplitByString, with empty texts
  // for their null elements.)
  //
  // Example:
  //   U"a,,b"_u4.Split(U',')        // ["a", "", "b"]
  //   U"a--b--"_u4.Split(U"--"_u4)  // ["a", "b", ""]
  //   U""_u4.Split(U',')            // []
  std::vector<TU4Text> Split(UCS4Char Sep) const;
  std::vector<TU4Text> Split(const TU4Text& Sep) const;

  // TU4Text::SplitWords()
  //
  // The words, as U4SplitWords cuts them: the longest runs of code points
  // that are neither white space nor punctuation (U4IsWhiteSpace,
  // U4IsPunctuation). Never an empty element.
  //
  // Example:
  //   U"  Hello, world!  "_u4.SplitWords()  // ["Hello", "world"]
  std::vector<TU4Text> SplitWords() const;

  // TU4Text::Join()
  //
  // The parts in order with `sep` between every two neighbours; empty for
  // no parts.
  //
  // Example:
  //   TU4Text::Join(parts, U", "_u4)  // "a, b, c" for parts a, b, c
  static TU4Text Join(std::span<const TU4Text> parts, const TU4Text& sep);
  static TU4Text Join(std::initializer_list<TU4Text> parts, const TU4Text& sep) {
    return Join(std::span<const TU4Text>(parts.begin(), parts.size()), sep);
  }

  // -------------------------------------------------------------------------
  // Normalization and full case mapping (u4norm.h): the results of the
  // U4 functions of the same names, as texts. A result equal to the receiver
  // shares its storage.

  // TU4Text::Normalize()
  //
  // The text in normalization form `Form` (U4Normalize).
  //
  // Example:
  //   U"e\u0301"_u4.Normalize(nfC)  // U"é"
  //   U"ﬁ"_u4.Normalize(nfKD)        // U"fi"
  TU4Text Normalize(TU4NormForm Form) const;

  // Whether the text is in form `Form`: exactly when Normalize(Form) equals
  // it (U4IsNormalized). The empty text is in every form.
  bool IsNormalized(TU4NormForm Form) const;

  // TU4Text::CaseFold()
  //
  // Full case folding for caseless matching (U4CaseFold): status C and F,
  // and the Turkish rows for lcTurkish.
  //
  // Example:
  //   U"Straße"_u4.CaseFold()        // U"strasse"
  //   U"İI"_u4.CaseFold(lcTurkish)   // U"iı"
  TU4Text CaseFold(TU4LocaleCase Locale = lcDefault) const;

  // TU4Text::FullLower(), TU4Text::FullUpper()
  //
  // The full case mappings of every plane with the contexts of SpecialCasing
  // (U4FullLower, U4FullUpper); ToLower and ToUpper keep their own rules.
  //
  // Example:
  //   U"ΟΔΟΣ"_u4.FullLower()          // U"οδος" (final sigma)
  //   U"\U00010400"_u4.FullLower()    // U"\U00010428"
  //   U"i"_u4.FullUpper(lcTurkish)    // U"İ"
  TU4Text FullLower(TU4LocaleCase Locale = lcDefault) const;
  TU4Text FullUpper(TU4LocaleCase Locale = lcDefault) const;

  // TU4Text::CompareCaseless(), TU4Text::EqualsCaseless()
  //
  // The canonical caseless order of U4CompareCaseless (the code-point order
  // of NFD(fold(NFD(x)))): -1, 0 or 1; EqualsCaseless is true exactly at 0.
  //
  // Example:
  //   U"Straße"_u4.CompareCaseless(U"STRASSE"_u4)  // 0
  //   U"a"_u4.CompareCaseless(U"B"_u4)             // -1
  std::int32_t CompareCaseless(const TU4Text& other) const;
  bool EqualsCaseless(const TU4Text& other) const { return CompareCaseless(other) == 0; }

  // Whether both texts have the same NFD (U4CanonicallyEqual):
  // U"é"_u4.CanonicallyEquals(U"e\u0301"_u4) is true.
  bool CanonicallyEquals(const TU4Text& other) const;

  // -------------------------------------------------------------------------
  // User-perceived characters and words (u4seg.h)

  // TU4Text::Graphemes()
  //
  // The extended grapheme clusters in order (U4SplitGraphemes): each
  // non-empty, and joining them gives the text. Empty for the empty text.
  //
  // Example:
  //   "ae\u0301🇩🇪"_u4.Graphemes()  // ["a", "e\u0301", "🇩🇪"]
  std::vector<TU4Text> Graphemes() const;

  // TU4Text::WordSegments()
  //
  // Every segment between two word boundaries (U4SplitWordBoundaries),
  // spaces and punctuation included: each non-empty, and joining them gives
  // the text. Empty for the empty text.
  //
  // Example:
  //   "can't stop"_u4.WordSegments()  // ["can't", " ", "stop"]
  std::vector<TU4Text> WordSegments() const;

  // The number of extended grapheme clusters (U4GraphemeCount): what a reader
  // counts as characters. "e\u0301 👨‍👩‍👧"_u4.GraphemeCount() is 3.
  std::int32_t GraphemeCount() const noexcept;

  // TU4Text::DisplayWidth()
  //
  // The terminal columns the text takes, summed per cluster (U4DisplayWidth).
  // Raises ERangeError when the sum exceeds 2147483647.
  //
  // Example:
  //   "日本"_u4.DisplayWidth()        // 4
  //   "e\u0301t"_u4.DisplayWidth()   // 2
  std::int32_t DisplayWidth() const;

  // -------------------------------------------------------------------------
  // Appending. The storage grows geometrically and is written in place when
  // no copy shares it, so appending in a loop costs amortised constant time
  // per code point. A text that would exceed 2147483647 code points raises
  // ERangeError and stays as it was.

  TU4Text& operator+=(UCS4Char codePoint) {
    if (FRep != nullptr && FRep->Count() < FRep->Capacity() && FRep->Unique()) {
      FRep->Push(codePoint);
      return *this;
    }
    return Append(&codePoint, 1);
  }
  TU4Text& operator+=(const TU4Text& other) {
    if (FRep == nullptr) return *this = other;  // nothing to copy: share
    return Append(other.data(), other.size());
  }

  friend TU4Text operator+(const TU4Text& a, const TU4Text& b);
  friend TU4Text operator+(TU4Text&& a, const TU4Text& b) {
    a += b;
    return std::move(a);
  }
  friend TU4Text operator+(TU4Text a, UCS4Char codePoint) {
    a += codePoint;
    return a;
  }

  // -------------------------------------------------------------------------
  // Comparison: code point by code point as unsigned values, then the
  // shorter first (the order of U4Compare). A text also compares with a
  // std::u32string_view (and anything converting to one) and a span of code
  // points, without making a text.

  friend bool operator==(const TU4Text& a, const TU4Text& b) noexcept {
    return a.FRep == b.FRep || (a.size() == b.size() && SameCodePoints(a.data(), b.data(), a.size()));
  }
  friend bool operator==(const TU4Text& a, std::span<const UCS4Char> b) noexcept {
    return a.size() == b.size() && SameCodePoints(a.data(), b.data(), b.size());
  }
  template <detail::U32StringLike T>
  friend bool operator==(const TU4Text& a, const T& b) noexcept {
    const std::u32string_view view(b);
    return a.size() == view.size() && SameCodePoints(a.data(), view.data(), view.size());
  }

  friend std::strong_ordering operator<=>(const TU4Text& a, const TU4Text& b) noexcept {
    return Order(a.data(), a.size(), b.data(), b.size());
  }
  template <detail::U32StringLike T>
  friend std::strong_ordering operator<=>(const TU4Text& a, const T& b) noexcept {
    const std::u32string_view view(b);
    return Order(a.data(), a.size(), view.data(), view.size());
  }

  // Writes the UTF-8 form.
  friend std::ostream& operator<<(std::ostream& out, const TU4Text& text);

 private:
  struct TAdopt {};
  TU4Text(detail::TTextRep* rep, TAdopt) noexcept : FRep(rep) {}

  TU4Text& Append(const void* codePoints, std::size_t count);
  [[noreturn]] static void ThrowOutOfBounds(std::size_t index, std::size_t length);
  static bool SameCodePoints(const void* a, const void* b, std::size_t count) noexcept {
    return count == 0 || std::memcmp(a, b, count * sizeof(UCS4Char)) == 0;
  }
  static std::strong_ordering Order(const void* a, std::size_t aSize, const void* b, std::size_t bSize) noexcept;

  friend class detail::TTextMaker;

  detail::TTextRep* FRep = nullptr;
};

namespace literals {

// U"..."_u4: a text of the code points of a UTF-32 literal.
inline TU4Text operator""_u4(const char32_t* text, std::size_t size) {
  return TU4Text(std::u32string_view(text, size));
}

// "..."_u4: a text decoded from a UTF-8 literal (TU4Text::FromUTF8).
inline TU4Text operator""_u4(const char* text, std::size_t size) {
  return TU4Text::FromUTF8(std::string_view(text, size));
}

}  // namespace literals
}  // namespace u4

// std::hash<u4::TU4Text>: transparent, so that a container keyed by texts
// can be searched with a std::u32string_view (or anything converting to one)
// or a std::span<const UCS4Char> without making a text. Equal code points
// give equal hashes whatever holds them.
template <>
struct std::hash<u4::TU4Text> {
  using is_transparent = void;
  std::size_t operator()(const u4::TU4Text& text) const noexcept { return text.Hash(); }
  std::size_t operator()(std::span<const u4::UCS4Char> codePoints) const noexcept {
    return u4::detail::HashCodePoints(codePoints.data(), codePoints.size());
  }
  template <u4::detail::U32StringLike T>
  std::size_t operator()(const T& text) const noexcept {
    const std::u32string_view view(text);
    return u4::detail::HashCodePoints(view.data(), view.size());
  }
};

// libstdc++ keeps a hash code in each node of an unordered container only
// for hashers it does not call fast. Ours is fast for a text (kept with the
// storage), but reaching the storage of every node a lookup passes costs a
// cache miss each: with the code in the node, only a matching code leads to
// the text.
#if defined(__GLIBCXX__)
template <>
struct std::__is_fast_hash<std::hash<u4::TU4Text>> : std::false_type {};
#endif

// std::equal_to<u4::TU4Text> is transparent too, so that the default
// std::unordered_map<u4::TU4Text, V> takes a view or a span in find, count,
// contains and equal_range.
template <>
struct std::equal_to<u4::TU4Text> {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const noexcept(noexcept(a == b)) {
    return a == b;
  }
};

// std::format("{}", text) writes the UTF-8 form, with the options of a string.
#if defined(__cpp_lib_format)
#include <format>
template <>
struct std::formatter<u4::TU4Text, char> : std::formatter<std::string_view, char> {
  template <typename TContext>
  auto format(const u4::TU4Text& text, TContext& context) const {
    const std::string utf8 = text.ToUTF8();
    return std::formatter<std::string_view, char>::format(std::string_view(utf8), context);
  }
};
#endif

// fmt::format("{}", text), when <fmt/format.h> is included before this
// header.
#if defined(FMT_VERSION)
template <>
struct fmt::formatter<u4::TU4Text> : fmt::formatter<fmt::string_view> {
  template <typename TContext>
  auto format(const u4::TU4Text& text, TContext& context) const -> decltype(context.out()) {
    const std::string utf8 = text.ToUTF8();
    return fmt::formatter<fmt::string_view>::format(fmt::string_view(utf8.data(), utf8.size()), context);
  }
};
#endif
