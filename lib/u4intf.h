// u4intf: the string value.
//
// A string is a sequence of 32-bit code points reached through the handle
// `IU4String*`. A null handle is a legal value meaning "no string"; it is not
// the same as an empty string. Positions are zero-based. Every range failure
// raises `ERangeError`. Strings handed out by the library belong to the
// current `TU4StringPool` of the calling thread (or to the process when there
// is none); handles themselves own nothing.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace u4 {

// One code point. Any 32-bit value is stored and returned unchanged.
using UCS4Char = std::uint32_t;

// Pointer to a string's storage block: the count word, then the code points.
using pu4char = const std::uint32_t*;

// ERangeError
//
// Raised by every failed range check. The default message is
// "Range check error"; a few operations name the failure more precisely.
class ERangeError : public std::out_of_range {
 public:
  ERangeError() : std::out_of_range("Range check error") {}
  explicit ERangeError(const std::string& message) : std::out_of_range(message) {}
};

// IU4String
//
// The string handle: 17 operations in a fixed slot order. Operations are
// always called on a present (non-null) handle; see u4wrap.h for a layer that
// accepts null. Apart from `SetChar`, no operation changes its receiver or its
// arguments. Every string result is a new string (never the receiver or an
// argument) or, where an operation says so, null. A string parameter marked
// "may be null" reads a null handle as stated there.
//
// Example:
//   IU4String* s = U4FromUTF8("Hello");
//   s->Length();                        // 5
//   s->SubString(1, 3);                 // "ell"
//   s->IndexOf(U4FromUTF8("lo"), 0);    // 3
class IU4String {
 public:
  // Number of code points. Raises ERangeError when the count word exceeds
  // 2147483647 (such a string can be stored but not measured).
  virtual std::int32_t Length() const = 0;
  // The code point at `index`. Raises ERangeError when `index` >= the count.
  virtual UCS4Char GetChar(std::uint32_t index) const = 0;
  // Overwrites the code point at `index` in place; every holder of this handle
  // sees it, earlier copies do not. Raises ERangeError when `index` >= the count.
  virtual void SetChar(std::uint32_t index, UCS4Char value) = 0;
  // The storage block (count word, then the code points), or null for a
  // string without one. Valid while the string lives. Read only.
  virtual pu4char Data() const = 0;
  // Copy of `count` code points from `start`, cut at the end. Null when
  // `start` >= Length (always for an empty string) or `count` is 0.
  virtual IU4String* SubString(std::uint32_t start, std::uint32_t count) const = 0;
  // A fresh copy; a fresh empty (non-null) string for an empty receiver.
  virtual IU4String* Clone() const = 0;
  // First position >= `start` where `needle` occurs, else -1. A null or empty
  // needle gives -1.
  virtual std::int32_t IndexOf(const IU4String* needle, std::uint32_t start) const = 0;
  // Last position where `needle` occurs, else -1. A null or empty needle gives -1.
  virtual std::int32_t LastIndexOf(const IU4String* needle) const = 0;
  // First position >= `start` holding `codePoint`, else -1.
  virtual std::int32_t IndexOfChar(UCS4Char codePoint, std::uint32_t start) const = 0;
  // Copy with every occurrence of `oldPattern` (left to right, not
  // overlapping) replaced by `newPattern`. A null or empty old pattern gives a
  // plain copy; a null new pattern deletes. Never null.
  virtual IU4String* Replace(const IU4String* oldPattern, const IU4String* newPattern) const = 0;
  // Copy without leading and trailing white space (tab to carriage return,
  // space, U+00A0, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
  // Null when the receiver is empty or only white space.
  virtual IU4String* Trim() const = 0;
  // Reversed copy; a fresh empty string for an empty receiver.
  virtual IU4String* Reverse() const = 0;
  // The receiver followed by `other` (null counts as empty). Never null.
  virtual IU4String* Concat(const IU4String* other) const = 0;
  // Copy with `codePoint` added at the end.
  virtual IU4String* AppendChar(UCS4Char codePoint) const = 0;
  // Same code points. A null `other` equals exactly the empty string.
  virtual bool Equals(const IU4String* other) const = 0;
  // Ordinal order by unsigned code point, then by length: -1, 0 or 1. A null
  // `other` counts as empty.
  virtual std::int32_t CompareTo(const IU4String* other) const = 0;
  // True when there are no code points. Never raises.
  virtual bool IsEmpty() const = 0;

 protected:
  ~IU4String() = default;
};

// The library's arrays of handles. Elements are non-owning and may be null.
using TU4StringArray = std::vector<IU4String*>;
using IU4StringArray = std::vector<IU4String*>;

class TU4String;
class TU4StringPool;
namespace detail {
class TNewString;
// Places a string object at `where` (suitably aligned room for a TU4String)
// over `block` (count word, then the code points), which its caller owns and
// keeps alive. The object is never destroyed, since its destructor would free
// the block: whoever owns the memory drops object and block together.
TU4String* PlaceString(void* where, std::uint32_t* block) noexcept;

// Where a pool, or a thread with no pool current, carves its strings from:
// chunks of memory handed out front to back, and the large blocks it holds.
struct TArena {
  void* chunks = nullptr;     // newest first; the first is the one carved from
  char* cursor = nullptr;     // the next free byte of the first chunk
  char* limit = nullptr;      // its end
  void* large = nullptr;      // large blocks, newest first
  std::size_t nextChunk = 0;  // bytes of the next chunk
};
}  // namespace detail

// TU4String
//
// The implementation of IU4String: one field, `FData`, pointing at a storage
// block of exactly count + 1 words (the count, then the code points), or null
// for an empty string. No two strings share a block.
//
// The constructors make a string owned by whoever constructs it (`delete` it);
// the factory functions below hand out strings owned by the current pool.
// Copying a TU4String object is not possible: copy through `Clone` or the
// constructor taking `const IU4String*`.
class TU4String final : public IU4String {
 public:
  // `count` code points, all 0.
  explicit TU4String(std::uint32_t count);
  // A copy of `codePoints`. Raises ERangeError above 4294967295 elements.
  explicit TU4String(std::span<const UCS4Char> codePoints);
  // A copy of `source`'s code points, read through Length and GetChar; null
  // gives an empty string.
  explicit TU4String(const IU4String* source);
  // A copy of `count` code points at `buffer`; null or 0 gives an empty string.
  explicit TU4String(pu4char buffer, std::uint32_t count);
  virtual ~TU4String();

  TU4String(const TU4String&) = delete;
  TU4String& operator=(const TU4String&) = delete;
  TU4String(TU4String&&) = delete;
  TU4String& operator=(TU4String&&) = delete;

  // A new string holding a copy of `codePoints`, owned by the current pool.
  // Raises ERangeError above 4294967295 elements.
  static IU4String* FromCodePoints(std::span<const UCS4Char> codePoints);

  std::int32_t Length() const override;
  UCS4Char GetChar(std::uint32_t index) const override;
  void SetChar(std::uint32_t index, UCS4Char value) override;
  pu4char Data() const override;
  IU4String* SubString(std::uint32_t start, std::uint32_t count) const override;
  IU4String* Clone() const override;
  std::int32_t IndexOf(const IU4String* needle, std::uint32_t start) const override;
  std::int32_t LastIndexOf(const IU4String* needle) const override;
  std::int32_t IndexOfChar(UCS4Char codePoint, std::uint32_t start) const override;
  IU4String* Replace(const IU4String* oldPattern, const IU4String* newPattern) const override;
  IU4String* Trim() const override;
  IU4String* Reverse() const override;
  IU4String* Concat(const IU4String* other) const override;
  IU4String* AppendChar(UCS4Char codePoint) const override;
  bool Equals(const IU4String* other) const override;
  std::int32_t CompareTo(const IU4String* other) const override;
  bool IsEmpty() const override;

 private:
  std::uint32_t* FData = nullptr;

  friend class detail::TNewString;
  friend class TU4StringPool;
  friend TU4String* detail::PlaceString(void* where, std::uint32_t* block) noexcept;
};

// U4Empty()
//
// A new empty string: non-null, Length 0, Data null.
IU4String* U4Empty();

// U4FromArray()
//
// A new string holding a copy of `codePoints` (one block copy); an empty
// array gives an empty string. Raises ERangeError above 4294967295 elements.
//
// Example:
//   const UCS4Char hi[] = {0x48, 0x69};
//   U4FromArray(hi)->GetChar(1);  // 0x69
IU4String* U4FromArray(std::span<const UCS4Char> codePoints);

// U4FromChar()
//
// A new string of the one code point `codePoint`, stored unchanged (also
// above U+10FFFF).
IU4String* U4FromChar(UCS4Char codePoint);

// U4FromBuffer()
//
// A new string holding a copy of the `count` code points at `buffer`. A null
// buffer or a count of 0 gives an empty string.
IU4String* U4FromBuffer(pu4char buffer, std::uint32_t count);

// U4FromCodePoints()
//
// Same as U4FromArray (made through TU4String::FromCodePoints).
IU4String* U4FromCodePoints(std::span<const UCS4Char> codePoints);

// U4FromU32String()
//
// A new string holding the code points of `text`; the same as U4FromArray.
//
// Example:
//   U4FromU32String(U"Straße")->Length();  // 6
IU4String* U4FromU32String(std::u32string_view text);

// U4ToU32String()
//
// The code points of `S` as a std::u32string; empty for null or empty `S`.
std::u32string U4ToU32String(const IU4String* S);

// U4View()
//
// The code points of `S` as a read-only span, so that range-for and the
// standard algorithms work on it. Empty for a null or empty `S`. For a string
// that exposes its storage block (every library string) the span points into
// the block and stays valid while the string lives and is not changed; for
// any other implementation it views a copy owned by the current pool.
//
// Example:
//   for (UCS4Char c : U4View(s)) ...
//   std::ranges::count(U4View(s), U'a');
std::span<const UCS4Char> U4View(const IU4String* S);

namespace detail {
// The one way the library makes a string it hands out: room for `room` code
// points (not zero-filled) carved from the current pool (or the thread's
// memory for strings with no pool), written in place, then handed out by
// Finish. Raises std::bad_alloc, with nothing changed, when there is no
// memory; unless Finish ran, the room is given back when it goes.
class TNewString {
 public:
  explicit TNewString(std::uint32_t room);
  ~TNewString();
  TNewString(const TNewString&) = delete;
  TNewString& operator=(const TNewString&) = delete;

  UCS4Char* CodePoints() noexcept { return FCodePoints; }

  // The string of the first `count` code points written (at most the room),
  // owned by the current pool. A shorter string gives the rest of the room
  // back. Raises ERangeError above the room.
  IU4String* Finish(std::uint32_t count);

 private:
  TU4StringPool* FPool;
  TU4String* FString = nullptr;
  UCS4Char* FCodePoints = nullptr;
  void* FLargeBlock = nullptr;  // the block of a large string, until Finish
  char* FRecord = nullptr;      // what was carved for it
  char* FEnd = nullptr;
  std::uint32_t FRoom;
};

// A new string holding a copy of `codePoints`, owned by the current pool.
IU4String* NewString(std::span<const UCS4Char> codePoints);
}  // namespace detail

// TU4StringPool
//
// An RAII scope that owns the strings the library hands out. While a pool is
// alive it is the current pool of the thread that made it: every string that
// a factory, an operation or a function returns on that thread belongs to it
// and is destroyed with it. Pools nest; a new one hides the one before until
// it ends. A pool is an arena: each string (object and code points together)
// is carved from the pool's own chunks of memory, and they are all released
// at once when it ends; a string costs 28 bytes besides its code points,
// rounded up to 8. Code points from 1 MiB on get a block of their own,
// which the thread keeps for the next pool when this one ends (see
// U4ReleaseThreadMemory).
//
// Strings handed out while no pool is current belong to the process: they
// are never freed, so they stay valid until the process has ended (also for
// static destructors and for threads still running at exit), and a leak
// checker finds them still reachable. The same holds for strings made while
// a thread is ending, from a `thread_local` destructor.
//
// Threads: a pool must be destroyed on the thread that made it, innermost
// first (which scoping guarantees); other threads never make strings in it.
// Another thread may read a string of a pool until that pool ends, and a
// string of the process at any time, once the string has reached it through
// a synchronising step (a mutex, an atomic, a thread start or join); SetChar
// on a string that others read needs the same care. Thread exit frees no
// string; it releases the large blocks the thread keeps.
//
// Example:
//   IU4String* kept;
//   {
//     TU4StringPool pool;
//     IU4String* tmp = U4FromUTF8("temporary");
//     kept = pool.Keep(tmp->Concat(U4FromUTF8("!")));
//   }  // `tmp` is gone; `kept` now belongs to the enclosing pool
class TU4StringPool {
 public:
  TU4StringPool();
  ~TU4StringPool();
  TU4StringPool(const TU4StringPool&) = delete;
  TU4StringPool& operator=(const TU4StringPool&) = delete;
  TU4StringPool(TU4StringPool&&) = delete;
  TU4StringPool& operator=(TU4StringPool&&) = delete;

  // Passes `s`, one of this pool's strings, on to the enclosing pool (or to
  // the process when there is none) and returns `s`. Null is returned as is.
  // Raises std::invalid_argument when `s` does not belong to this pool. The
  // chunk of memory that holds `s` goes on with it.
  IU4String* Keep(IU4String* s);

  // Number of strings this pool holds.
  std::size_t Size() const noexcept { return FCount; }

 private:
  TU4StringPool* FOuter;
  std::uint64_t FId;
  std::size_t FCount = 0;
  detail::TArena FArena;
  detail::TArena FKept;  // chunks and large blocks handed on from inner pools

  friend class detail::TNewString;
};

// U4ReleaseThreadMemory()
//
// Returns to the system the large blocks (code points from 1 MiB on) that
// the calling thread keeps from its ended pools for the next ones: up to
// 256 MiB, reused so that a loop making a large string per pool does not map
// and fault fresh pages every time. A thread releases them when it ends; call
// this to release them sooner. Strings still alive are not affected.
void U4ReleaseThreadMemory() noexcept;

// ---------------------------------------------------------------------------
// Internal: for tests.
//
// Also shared by the library's other units.

namespace detail {

// Narrows `value` to signed 32 bits, else raises ERangeError.
template <std::integral T>
constexpr std::int32_t CheckedI32(T value) {
  if (!std::in_range<std::int32_t>(value)) throw ERangeError();
  return static_cast<std::int32_t>(value);
}

// Narrows `value` to unsigned 32 bits, else raises ERangeError.
template <std::integral T>
constexpr std::uint32_t CheckedU32(T value) {
  if (!std::in_range<std::uint32_t>(value)) throw ERangeError();
  return static_cast<std::uint32_t>(value);
}

// The one reader of a string's code points, as one contiguous run: for a
// string that exposes its storage block with a count word equal to Length,
// a view into the block (no copy); otherwise the code points are read once
// through GetChar into `FCopy`, or, for readers that must not allocate (the
// comparators), read through GetChar at each access. Valid while the string
// lives and is not changed. A null handle gives an empty run. Raises
// ERangeError for a negative Length.
struct TInPlace {};
inline constexpr TInPlace kInPlace{};

class TCodePoints {
 public:
  explicit TCodePoints(const IU4String* s);
  // Only the `count` code points from `start`, which the caller has measured
  // to lie within `s` (else ERangeError): a long string is not read whole.
  TCodePoints(const IU4String* s, std::uint32_t start, std::uint32_t count);
  // Never copies: a string without a trustworthy block is read through
  // GetChar at each access (InBlock is false, data() is null).
  TCodePoints(const IU4String* s, TInPlace);
  TCodePoints(const TCodePoints&) = delete;
  TCodePoints& operator=(const TCodePoints&) = delete;

  const UCS4Char* data() const noexcept { return FBegin; }
  std::uint32_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }
  const UCS4Char* begin() const noexcept { return FBegin; }
  const UCS4Char* end() const noexcept { return FBegin + FSize; }
  UCS4Char operator[](std::uint32_t i) const { return FSource == nullptr ? FBegin[i] : FSource->GetChar(i); }
  std::span<const UCS4Char> span() const noexcept { return {FBegin, FSize}; }
  // True when the code points were read into a copy.
  bool Copied() const noexcept { return !FCopy.empty(); }
  // True when data() holds every code point (always, unless made in place).
  bool InBlock() const noexcept { return FSource == nullptr; }

 private:
  void Read(const IU4String* s, std::uint32_t length, std::uint32_t start, std::uint32_t count);

  const UCS4Char* FBegin = nullptr;
  const IU4String* FSource = nullptr;
  std::uint32_t FSize = 0;
  std::vector<UCS4Char> FCopy;
};

// The code-point scans behind the searches of the string value and of the
// free functions.

// What the scans return when there is nothing to find.
inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// The scans use the widest instruction set the processor has (see
// internal/dispatch.h for forcing a narrower one).

// First index >= `from` of `text` that holds `codePoint`, else kNoMatch.
std::size_t FindCodePoint(std::span<const UCS4Char> text, UCS4Char codePoint, std::size_t from);

// First index >= `from` where `needle` occurs in `text`, else kNoMatch. An
// empty needle is never found. Both searches take time linear in text and
// needle whatever they hold (see search/long_needle.h).
std::size_t FindCodePoints(std::span<const UCS4Char> text, std::span<const UCS4Char> needle, std::size_t from);

// Highest index where `needle` occurs in `text`, else kNoMatch. An empty
// needle is never found.
std::size_t FindLastCodePoints(std::span<const UCS4Char> text, std::span<const UCS4Char> needle);

// The white space that Trim removes (and TU4Text::Trim).
constexpr bool IsTrimSpace(UCS4Char c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// First index where `a` and `b` differ, comparing the first
// min(a.size(), b.size()) code points; that minimum when they do not.
std::size_t FirstDifference(std::span<const UCS4Char> a, std::span<const UCS4Char> b);

}  // namespace detail
}  // namespace u4
