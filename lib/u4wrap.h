// u4wrap: string operations that accept a null handle.
//
// The handle's own operations need a present receiver; these accept null
// wherever a string is expected. One rule throughout: transformations of null
// give null, concatenation treats null as nothing, tests and comparisons treat
// null like the empty string, and reading a code point of null at a given
// index raises ERangeError. A present receiver is handed to the matching
// string operation unchanged, and so are its results and errors.
#pragma once

#include <cstdint>
#include <string_view>

#include "u4intf.h"
#include "u4utf8.h"

namespace u4 {

// U4OfChar()
//
// A new string of the one code point `C` (the same as U4FromChar).
//
// Example:
//   U4OfChar(U'x')  // "x"
IU4String* U4OfChar(UCS4Char C);

// U4FirstChar()
//
// The first code point of `S`; 0 when `S` is null or empty.
//
// Example:
//   U4FirstChar(U4FromUTF8("AB"))  // U'A'
//   U4FirstChar(nullptr)           // 0
UCS4Char U4FirstChar(const IU4String* S);

// U4At()
//
// The code point of `S` at `Index`. A null `S` raises ERangeError
// "U4At: index <Index> out of bounds (nil)"; an `Index` at or beyond the
// length of a present `S` raises ERangeError
// "U4At: index <Index> out of bounds (length <Length>)". An `Index` above
// 2147483647 cannot be shown in these messages and raises ERangeError
// "Range check error" instead.
//
// Example:
//   U4At(U4FromUTF8("xyz"), 2)  // U'z'
//   U4At(nullptr, 7)            // throws ERangeError "U4At: index 7 out of bounds (nil)"
UCS4Char U4At(const IU4String* S, std::uint32_t Index);

// IU4StringHelper
//
// Null-tolerant operations on one handle. A helper is a small value that
// wraps a handle, null included, without owning it; it is made implicitly
// from an `IU4String*`, so a call reads `IU4StringHelper(s).Plus(t)` or
// passes `s` wherever a helper is taken. Strings it returns are new strings
// (see TU4StringPool), except that `Plus` hands back an operand itself when
// the other side is null. Stateless: use it from any thread the handle may be
// used from.
//
// The helper takes the non-const handle because `Plus` may return its
// receiver; code holding a `const IU4String*` reaches the same behaviour
// through the free functions (U4FirstChar, U4At, u4str's functions, U4ToUTF8).
//
// Example:
//   IU4String* name = nullptr;
//   IU4StringHelper(name).IsNilOrEmpty();                // true
//   IU4StringHelper(name).PlusUTF8("Ann");               // "Ann"
//   IU4StringHelper(U4FromUTF8(" a ")).Trimmed();        // "a"
//   IU4StringHelper(name).Trimmed();                     // null
class IU4StringHelper {
 public:
  // Wraps `S`, which may be null. Implicit, so that a handle can be passed
  // wherever a helper is taken.
  constexpr IU4StringHelper(IU4String* S) noexcept : FS(S) {}

  // True when the string is null or has no code points.
  bool IsNilOrEmpty() const;

  // The code point at `Index`. A null string raises ERangeError
  // "CharAt: index <Index> out of bounds (nil)"; an `Index` at or beyond the
  // length raises ERangeError "CharAt: index <Index> out of bounds (length
  // <Length>)"; an `Index` above 2147483647 raises "Range check error".
  //
  // Example:
  //   IU4StringHelper(U4FromUTF8("xyz")).CharAt(2)  // U'z'
  //   IU4StringHelper(nullptr).CharAt(0)            // throws "CharAt: index 0 out of bounds (nil)"
  UCS4Char CharAt(std::uint32_t Index) const;

  // The string followed by `Other`. When either side is null the other one
  // itself is returned (the same handle, no copy; null when both are null);
  // otherwise a new string.
  //
  // Example:
  //   IU4StringHelper(nullptr).Plus(t)  // t itself
  //   IU4StringHelper(s).Plus(nullptr)  // s itself
  IU4String* Plus(IU4String* Other) const;

  // A new string: the string followed by `C`; just `C` when null.
  IU4String* PlusChar(UCS4Char C) const;

  // A new string: the string followed by `Text` converted from UTF-8 (invalid
  // bytes dropped). When null, the converted text alone, which is an empty
  // (non-null) string for empty text.
  IU4String* PlusUTF8(std::string_view Text) const;

  // Ordinal order by code point (see IU4String::CompareTo); null counts as
  // empty on either side, so a null string is less than exactly the
  // non-empty strings and greater than none.
  bool LessThan(const IU4String* Other) const;
  bool GreaterThan(const IU4String* Other) const;

  // The transformations give null for a null string, else the result of the
  // string operation or function named, which is itself null where that one
  // says so (Trim of blank text, SubString past the end).
  IU4String* Trimmed() const;                                                           // Trim
  IU4String* Lower() const;                                                             // U4LowerCase
  IU4String* Upper() const;                                                             // U4UpperCase
  IU4String* Replaced(const IU4String* OldPattern, const IU4String* NewPattern) const;  // Replace
  IU4String* Sub(std::uint32_t Start, std::uint32_t Count) const;                       // SubString
  IU4String* Reversed() const;                                                          // Reverse

  // The string as UTF-8 (code page 65001); empty text for null.
  TU4ByteString ToUTF8() const;

  // A new string from UTF-8 `Text` (invalid bytes dropped); never null.
  static IU4String* FromUTF8(std::string_view Text);
  // A new string of the one code point `C`.
  static IU4String* FromChar(UCS4Char C);

 private:
  IU4String* FS;
};

}  // namespace u4
