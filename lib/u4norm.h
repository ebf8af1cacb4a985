// u4norm: Unicode normalization (UAX #15), full case mappings and case
// folding, and the comparisons built on them.
//
// Data: the Unicode Character Database 16.0.0, compiled in. Every function
// accepts null wherever a string is taken and every 32-bit value as a code
// point; a value that is not a scalar value has the properties of an
// unassigned code point, so it is never changed. Results are new strings
// owned by the current TU4StringPool (see u4intf.h). Hangul syllables are
// composed and decomposed algorithmically.
#pragma once

#include <cstdint>

#include "u4case.h"
#include "u4intf.h"

namespace u4 {

// TU4NormForm
//
// The four normalization forms: canonical composition (nfC) and
// decomposition (nfD), and their compatibility variants (nfKC, nfKD).
enum TU4NormForm : std::uint8_t { nfC, nfD, nfKC, nfKD };

// U4Normalize()
//
// `S` in normalization form `Form`, as a new string. Null gives null; an
// empty string gives a new empty string.
//
// Example:
//   U4Normalize(U4FromU32String(U"e\u0301"), nfC)  // U"é"
//   U4Normalize(U4FromU32String(U"é"), nfD)        // U"e\u0301"
//   U4Normalize(U4FromU32String(U"ﬁ"), nfKC)       // U"fi"
//   U4Normalize(nullptr, nfC)                      // nullptr
IU4String* U4Normalize(const IU4String* S, TU4NormForm Form);

// U4IsNormalized()
//
// Whether `S` is in form `Form`: true exactly when U4Normalize(S, Form)
// would equal `S`. Null is normalized.
//
// Example:
//   U4IsNormalized(U4FromU32String(U"é"), nfC)  // true
//   U4IsNormalized(U4FromU32String(U"é"), nfD)  // false
bool U4IsNormalized(const IU4String* S, TU4NormForm Form);

// U4CaseFold()
//
// `S` fully case-folded (CaseFolding status C and F), for caseless matching.
// `lcTurkish` folds I to ı and İ to i (status T); the other locales fold as
// lcDefault. Null gives null; an empty string gives a new empty string.
//
// Example:
//   U4CaseFold(U4FromU32String(U"Straße"))              // U"strasse"
//   U4CaseFold(U4FromU32String(U"İI"), lcTurkish)       // U"iı"
IU4String* U4CaseFold(const IU4String* S);
IU4String* U4CaseFold(const IU4String* S, TU4LocaleCase Locale);

// U4FullLower() / U4FullUpper()
//
// The full case mappings of every plane: UnicodeData plus SpecialCasing with
// its contexts. Capital sigma lowers to ς at the end of a word (Final_Sigma).
// `lcTurkish` applies the Turkish and Azeri rows (I to ı, İ to i, i to İ, a
// combining dot after I dropped); `lcLithuanian` the Lithuanian rows (a dot
// kept on lower-case i and j before accents above, dropped when upper-cased).
// `lcDutch` has no rows of its own. Null gives null; an empty string gives a
// new empty string. U4ToLower and U4ToUpper keep their own simpler rules.
//
// Example:
//   U4FullLower(U4FromU32String(U"ΟΔΟΣ"))              // U"οδος"
//   U4FullUpper(U4FromU32String(U"straße"))            // U"STRASSE"
//   U4FullLower(U4FromU32String(U"\U00010400"))        // U"\U00010428"
//   U4FullUpper(U4FromU32String(U"i"), lcTurkish)      // U"İ"
IU4String* U4FullLower(const IU4String* S, TU4LocaleCase Locale = lcDefault);
IU4String* U4FullUpper(const IU4String* S, TU4LocaleCase Locale = lcDefault);

// U4CanonicallyEqual()
//
// Whether NFD(A) equals NFD(B). Null equals null and the empty string.
//
// Example:
//   U4CanonicallyEqual(U4FromU32String(U"é"), U4FromU32String(U"e\u0301"))  // true
bool U4CanonicallyEqual(const IU4String* A, const IU4String* B);

// U4CompareCaseless()
//
// The canonical caseless order: the code-point order of NFD(fold(NFD(x))),
// -1, 0 or 1. Null is the empty string.
//
// Example:
//   U4CompareCaseless(U4FromU32String(U"Straße"), U4FromU32String(U"STRASSE"))  // 0
//   U4CompareCaseless(U4FromU32String(U"a"), U4FromU32String(U"B"))             // -1
std::int32_t U4CompareCaseless(const IU4String* A, const IU4String* B);

}  // namespace u4
