#include "u4seg.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "internal/u4props_lookup.h"
#include "internal/u4stages.h"

namespace u4 {
namespace detail {
// The class tables: kGrapheme* and kWord* (three stages each).
#include "u4seg_tables.inc"
}  // namespace detail

namespace {

using detail::TGraphemeClass;
using detail::TWordClass;

using detail::kCodePointLimit;

// The grapheme classes of the Basic Multilingual Plane as one flat table,
// made at compile time from the three stages: counting clusters costs one
// load per code point there, nearly all text.
constexpr UCS4Char kPlaneSize = 0x10000;
constexpr auto kBmpGraphemeClasses = [] {
  std::array<std::uint8_t, kPlaneSize> classes{};
  for (UCS4Char c = 0; c < kPlaneSize; ++c) {
    classes[c] = detail::StageLookup<detail::kGraphemeShiftHigh, detail::kGraphemeShiftLow>(
        detail::kGraphemeTop, detail::kGraphemeMid, detail::kGraphemeData, c);
  }
  return classes;
}();

inline TGraphemeClass GraphemeClass(UCS4Char c) noexcept {
  if (c < kPlaneSize) return static_cast<TGraphemeClass>(kBmpGraphemeClasses[c]);
  if (c >= kCodePointLimit) return detail::gcOther;  // unassigned
  return static_cast<TGraphemeClass>(detail::StageLookup<detail::kGraphemeShiftHigh, detail::kGraphemeShiftLow>(
      detail::kGraphemeTop, detail::kGraphemeMid, detail::kGraphemeData, c));
}

// The same for the word classes.
constexpr auto kBmpWordBytes = [] {
  std::array<std::uint8_t, kPlaneSize> bytes{};
  for (UCS4Char c = 0; c < kPlaneSize; ++c) {
    bytes[c] = detail::StageLookup<detail::kWordShiftHigh, detail::kWordShiftLow>(detail::kWordTop, detail::kWordMid,
                                                                                  detail::kWordData, c);
  }
  return bytes;
}();

inline std::uint8_t WordByte(UCS4Char c) noexcept {
  if (c < kPlaneSize) return kBmpWordBytes[c];
  if (c >= kCodePointLimit) return detail::wcOther;  // unassigned, no content
  return detail::StageLookup<detail::kWordShiftHigh, detail::kWordShiftLow>(detail::kWordTop, detail::kWordMid,
                                                                            detail::kWordData, c);
}

inline TWordClass WordClass(UCS4Char c) noexcept {
  return static_cast<TWordClass>(WordByte(c) & (detail::kWordContentBit - 1));
}

// ---------------------------------------------------------------------------
// Grapheme clusters
//
// Most rules look at the two code points around a position only; the table
// below answers those. Three ask for more: the Indic conjunct rule (GB9c),
// emoji sequences (GB11) and pairs of regional indicators (GB12, GB13). The
// table names them, and the scan reads the code points before the position.

enum TGraphemeRule : std::uint8_t { grBreak, grKeep, grConjunct, grEmoji, grRegional };

constexpr unsigned kGraphemeStride = 32;  // row length: a shift, not a multiply
static_assert(detail::gcCount <= kGraphemeStride);

constexpr bool IsControlLike(unsigned c) { return c == detail::gcCR || c == detail::gcLF || c == detail::gcControl; }

constexpr bool IsGraphemeExtend(unsigned c) {
  return c == detail::gcExtend || c == detail::gcExtendLinker || c == detail::gcExtendInCB;
}

// InCB Extend or Linker: what may lie between two conjunct consonants.
constexpr bool IsConjunctLink(unsigned c) {
  return c == detail::gcExtendLinker || c == detail::gcExtendInCB || c == detail::gcZWJ;
}

constexpr TGraphemeRule GraphemeRule(unsigned a, unsigned b) {
  using namespace detail;
  if (a == gcCR && b == gcLF) return grKeep;                                         // GB3
  if (IsControlLike(a) || IsControlLike(b)) return grBreak;                          // GB4, GB5
  if (a == gcL && (b == gcL || b == gcV || b == gcLV || b == gcLVT)) return grKeep;  // GB6
  if ((a == gcLV || a == gcV) && (b == gcV || b == gcT)) return grKeep;              // GB7
  if ((a == gcLVT || a == gcT) && b == gcT) return grKeep;                           // GB8
  if (IsGraphemeExtend(b) || b == gcZWJ) return grKeep;                              // GB9
  if (b == gcSpacingMark) return grKeep;                                             // GB9a
  if (a == gcPrepend) return grKeep;                                                 // GB9b
  if (IsConjunctLink(a) && b == gcConsonant) return grConjunct;                      // GB9c
  if (a == gcZWJ && b == gcExtPict) return grEmoji;                                  // GB11
  if (a == gcRegionalIndicator && b == gcRegionalIndicator) return grRegional;       // GB12, GB13
  return grBreak;                                                                    // GB999
}

constexpr auto kGraphemeRules = [] {
  std::array<std::uint8_t, std::size_t{kGraphemeStride} * detail::gcCount> rules{};
  for (unsigned a = 0; a < detail::gcCount; ++a) {
    for (unsigned b = 0; b < detail::gcCount; ++b) rules[a * kGraphemeStride + b] = GraphemeRule(a, b);
  }
  return rules;
}();

// Code points read from a string by index: straight from memory, or through
// GetChar for a string without a block (so that no copy is made per call).
struct TMemoryText {
  const UCS4Char* points;
  std::size_t size;
  UCS4Char operator[](std::size_t i) const noexcept { return points[i]; }
};

struct THandleText {
  const IU4String* string;
  std::size_t size;
  UCS4Char operator[](std::size_t i) const { return string->GetChar(static_cast<std::uint32_t>(i)); }
};

// GB9c: before the consonant at `j`, a consonant followed by InCB Extend and
// Linker code points, one Linker among them at least.
template <class Text>
bool ConjunctJoins(const Text& text, std::size_t j) {
  bool linked = false;
  for (std::size_t i = j; i-- > 0;) {
    const TGraphemeClass c = GraphemeClass(text[i]);
    if (c == detail::gcExtendLinker) {
      linked = true;
    } else if (!IsConjunctLink(c)) {
      return linked && c == detail::gcConsonant;
    }
  }
  return false;
}

// GB11: the ZWJ before `j` follows an Extended_Pictographic and Extend code
// points only.
template <class Text>
bool EmojiJoins(const Text& text, std::size_t j) {
  for (std::size_t i = j - 1; i-- > 0;) {
    const TGraphemeClass c = GraphemeClass(text[i]);
    if (!IsGraphemeExtend(c)) return c == detail::gcExtPict;
  }
  return false;
}

// Below U+0300 only CR, LF and other controls have a class but Other (or
// Extended_Pictographic, which asks for nothing on the left of a pair), and
// only LF after CR is kept: so a block of such code points other than LF,
// after one of them, is a boundary before each (tools/gen_seg_tables.mjs
// checks the classes).
constexpr UCS4Char kPlainLimit = 0x0300;

template <class Text>
[[gnu::always_inline]] inline bool PlainBlock(const Text& text, std::size_t j) {
  const UCS4Char c0 = text[j], c1 = text[j + 1], c2 = text[j + 2], c3 = text[j + 3];
  const bool below = (c0 < kPlainLimit) & (c1 < kPlainLimit) & (c2 < kPlainLimit) & (c3 < kPlainLimit);
  const bool noLF = (c0 != U'\n') & (c1 != U'\n') & (c2 != U'\n') & (c3 != U'\n');
  return below & noLF;
}

// In memory, two code points at a time in a 64-bit word: both below U+0200
// (a narrower test, exact with a mask), and neither LF (a zero lane after
// xor, found with the borrow trick).
[[gnu::always_inline]] inline bool PlainBlock(const TMemoryText& text, std::size_t j) {
  std::uint64_t pair0 = 0, pair1 = 0;
  std::memcpy(&pair0, text.points + j, sizeof pair0);
  std::memcpy(&pair1, text.points + j + 2, sizeof pair1);
  constexpr std::uint64_t kHigh = 0xFFFFFE00FFFFFE00u, kLF = 0x0000000A0000000Au;
  constexpr std::uint64_t kOnes = 0x0000000100000001u, kSigns = 0x8000000080000000u;
  if (((pair0 | pair1) & kHigh) != 0) return false;
  const std::uint64_t x0 = pair0 ^ kLF, x1 = pair1 ^ kLF;
  return ((((x0 - kOnes) & ~x0) | ((x1 - kOnes) & ~x1)) & kSigns) == 0;
}

// Calls `onBoundary(j)` for each boundary j in (from, size) in order, until
// it returns false. `fromIsBoundary` says a boundary is known at `from`, which
// spares reading the regional indicators before it. A run of regional
// indicators is taken whole, so that the scan stays linear however long.
// Inlined into each caller, so that a counting caller keeps its count in a
// register.
template <class Text, class OnBoundary>
[[gnu::always_inline]] inline void ScanGraphemes(const Text& text, std::size_t from, bool fromIsBoundary,
                                                 OnBoundary onBoundary) {
  const std::size_t n = text.size;
  if (from + 1 >= n) return;
  unsigned a = GraphemeClass(text[from]);
  for (std::size_t j = from + 1; j < n; ++j) {
    const UCS4Char c = text[j];
    const unsigned b = GraphemeClass(c);
    const unsigned rule = kGraphemeRules[a * kGraphemeStride + b];
    a = b;
    if (rule <= grKeep) {
      if (rule == grBreak && !onBoundary(j)) return;
      if (c < kPlainLimit) {
        // Blocks of plain code points after this one: a boundary before each.
        std::size_t k = j + 1;
        for (; k + 4 <= n && PlainBlock(text, k); k += 4) {
          if (!onBoundary(k) || !onBoundary(k + 1) || !onBoundary(k + 2) || !onBoundary(k + 3)) return;
        }
        if (k != j + 1) {
          j = k - 1;
          a = GraphemeClass(text[j]);
        }
      }
      continue;
    }
    if (rule == grConjunct) {
      if (!ConjunctJoins(text, j) && !onBoundary(j)) return;
      continue;
    }
    if (rule == grEmoji) {
      if (!EmojiJoins(text, j) && !onBoundary(j)) return;
      continue;
    }
    // Regional indicators pair up from the first of their run.
    std::size_t runStart = j - 1;
    const std::size_t limit = fromIsBoundary ? from : 0;
    while (runStart > limit && GraphemeClass(text[runStart - 1]) == detail::gcRegionalIndicator) --runStart;
    std::size_t k = j;
    for (; k < n && GraphemeClass(text[k]) == detail::gcRegionalIndicator; ++k) {
      if (((k - runStart) & 1) == 0 && !onBoundary(k)) return;
    }
    j = k - 1;  // the next step looks at the code point after the run
  }
}

template <class Text>
std::size_t NextGrapheme(const Text& text, std::size_t pos, bool posIsBoundary) {
  std::size_t found = text.size;
  ScanGraphemes(text, pos, posIsBoundary, [&found](std::size_t j) {
    found = j;
    return false;
  });
  return found;
}

// ---------------------------------------------------------------------------
// Words
//
// The scan carries a state: the class of the last code point that WB4 does
// not ignore, and whether ignored code points (Extend, Format, ZWJ) followed
// it, ending in a ZWJ or not; WB3c and WB3d look at raw neighbours. A table
// answers each state and next class; the rules that look one code point
// further either way (WB6, WB7, WB7b, WB7c, WB11, WB12) and the pairing of
// regional indicators (WB15, WB16) are named by the table and decided by the
// scan, which keeps the class before the last and the parity of the run of
// regional indicators.

enum TWordRule : std::uint8_t {
  wrBreak,
  wrKeep,
  wrAheadLetter,    // keep if the next counted code point is AHLetter (WB6)
  wrAheadHebrew,    // ... Hebrew_Letter (WB7b)
  wrAheadNumeric,   // ... Numeric (WB12)
  wrBehindLetter,   // keep if the one before the last is AHLetter (WB7)
  wrBehindHebrew,   // ... Hebrew_Letter (WB7c)
  wrBehindNumeric,  // ... Numeric (WB11)
  wrRegional,       // a regional indicator after one (WB15, WB16)
  wrRegionalStart,  // a regional indicator after anything else: a new run
};

constexpr unsigned kWordStride = 32;
static_assert(detail::wcCount <= kWordStride && detail::kWordContentBit == kWordStride);
constexpr unsigned kAfterIgnored = 1;  // state = class + variant * kWordStride
constexpr unsigned kAfterZWJ = 2;
constexpr unsigned kWordStates = 3 * kWordStride;

constexpr bool IsIgnored(unsigned c) { return c == detail::wcExtend || c == detail::wcFormat || c == detail::wcZWJ; }
constexpr bool IsNewline(unsigned c) { return c == detail::wcCR || c == detail::wcLF || c == detail::wcNewline; }
constexpr bool IsAHLetter(unsigned c) {
  return c == detail::wcALetter || c == detail::wcALetterExtPict || c == detail::wcHebrewLetter;
}
constexpr bool IsMidLetterQ(unsigned c) {
  return c == detail::wcMidLetter || c == detail::wcMidNumLet || c == detail::wcSingleQuote;
}
constexpr bool IsMidNumQ(unsigned c) {
  return c == detail::wcMidNum || c == detail::wcMidNumLet || c == detail::wcSingleQuote;
}

constexpr TWordRule WordRule(unsigned state, unsigned b) {
  using namespace detail;
  const unsigned a = state % kWordStride;
  const unsigned variant = state / kWordStride;
  if (a == wcCR && b == wcLF && variant == 0) return wrKeep;      // WB3
  if (IsNewline(a) || IsNewline(b)) {                             // WB3a, WB3b
    return b == wcRegionalIndicator ? wrRegionalStart : wrBreak;  // a run of them starts here all the same
  }
  if (variant == kAfterZWJ && (b == wcExtPict || b == wcALetterExtPict)) return wrKeep;  // WB3c
  if (a == wcWSegSpace && b == wcWSegSpace && variant == 0) return wrKeep;               // WB3d
  if (IsIgnored(b)) return wrKeep;                                                       // WB4
  if (IsAHLetter(a) && IsAHLetter(b)) return wrKeep;                                     // WB5
  if (a == wcHebrewLetter && b == wcSingleQuote) return wrKeep;                          // WB7a
  if (a == wcHebrewLetter && b == wcDoubleQuote) return wrAheadHebrew;                   // WB7b
  if (IsAHLetter(a) && IsMidLetterQ(b)) return wrAheadLetter;                            // WB6
  if (IsMidLetterQ(a) && IsAHLetter(b)) return wrBehindLetter;                           // WB7
  if (a == wcDoubleQuote && b == wcHebrewLetter) return wrBehindHebrew;                  // WB7c
  if (a == wcNumeric && b == wcNumeric) return wrKeep;                                   // WB8
  if (IsAHLetter(a) && b == wcNumeric) return wrKeep;                                    // WB9
  if (a == wcNumeric && IsAHLetter(b)) return wrKeep;                                    // WB10
  if (IsMidNumQ(a) && b == wcNumeric) return wrBehindNumeric;                            // WB11
  if (a == wcNumeric && IsMidNumQ(b)) return wrAheadNumeric;                             // WB12
  if (a == wcKatakana && b == wcKatakana) return wrKeep;                                 // WB13
  if ((IsAHLetter(a) || a == wcNumeric || a == wcKatakana || a == wcExtendNumLet) && b == wcExtendNumLet) {
    return wrKeep;  // WB13a
  }
  if (a == wcExtendNumLet && (IsAHLetter(b) || b == wcNumeric || b == wcKatakana)) return wrKeep;  // WB13b
  if (b == wcRegionalIndicator) return a == wcRegionalIndicator ? wrRegional : wrRegionalStart;    // WB15, WB16
  return wrBreak;                                                                                  // WB999
}

constexpr auto kWordRules = [] {
  std::array<std::uint8_t, std::size_t{kWordStates} * kWordStride> rules{};
  for (unsigned s = 0; s < kWordStates; ++s) {
    for (unsigned b = 0; b < detail::wcCount; ++b) rules[s * kWordStride + b] = WordRule(s, b);
  }
  return rules;
}();

// Where the scan stands after a code point.
struct TWordState {
  unsigned state;     // class of the last counted code point + variant * kWordStride
  unsigned previous;  // class of the counted code point before it
  bool regionalOdd;   // an odd run of regional indicators ends at the last one
};

// The class of the next code point after `j` that WB4 counts, Other at the end.
template <class Text>
unsigned NextCounted(const Text& text, std::size_t j) {
  for (std::size_t k = j + 1; k < text.size; ++k) {
    const unsigned c = WordClass(text[k]);
    if (!IsIgnored(c)) return c;
  }
  return detail::wcOther;
}

// The first index of the run of ignored code points that ends before `end`.
template <class Text>
std::size_t IgnoredRunStart(const Text& text, std::size_t end) {
  while (end > 0 && IsIgnored(WordClass(text[end - 1]))) --end;
  return end;
}

// The class WB4 gives the code point before `i` (itself counted): the one
// before its ignored run, or Other when that run stands alone after a line
// break or at the start (it then counts as a code point of its own).
template <class Text>
unsigned CountedBefore(const Text& text, std::size_t i) {
  const std::size_t start = IgnoredRunStart(text, i);
  if (start == 0) return detail::wcOther;
  const unsigned c = WordClass(text[start - 1]);
  return start < i && IsNewline(c) ? unsigned{detail::wcOther} : c;
}

// The state after the code point at `pos`, read backwards from there.
template <class Text>
TWordState WordStateAt(const Text& text, std::size_t pos) {
  const unsigned c = WordClass(text[pos]);
  std::size_t last = pos;  // the counted code point the state names
  unsigned variant = 0;
  if (IsIgnored(c)) {
    variant = c == detail::wcZWJ ? kAfterZWJ : kAfterIgnored;
    const std::size_t start = IgnoredRunStart(text, pos);
    if (start == 0 || IsNewline(WordClass(text[start - 1]))) {
      return {detail::wcOther + variant * kWordStride, detail::wcOther, false};
    }
    last = start - 1;
  }
  const unsigned lastClass = WordClass(text[last]);
  TWordState s{lastClass + variant * kWordStride, CountedBefore(text, last), false};
  if (lastClass == detail::wcRegionalIndicator) {
    bool odd = true;
    for (std::size_t i = last;;) {
      const std::size_t start = IgnoredRunStart(text, i);
      if (start == 0 || WordClass(text[start - 1]) != detail::wcRegionalIndicator) break;
      odd = !odd;
      i = start - 1;
    }
    s.regionalOdd = odd;
  }
  return s;
}

// Calls `onBoundary(j)` for each word boundary j in (from, size) in order,
// until it returns false.
template <class Text, class OnBoundary>
[[gnu::always_inline]] inline void ScanWords(const Text& text, std::size_t from, OnBoundary onBoundary) {
  const std::size_t n = text.size;
  if (from + 1 >= n) return;
  TWordState s = WordStateAt(text, from);
  unsigned state = s.state;
  unsigned previous = s.previous;
  bool regionalOdd = s.regionalOdd;
  for (std::size_t j = from + 1; j < n; ++j) {
    const unsigned b = WordClass(text[j]);
    const unsigned rule = kWordRules[state * kWordStride + b];
    bool boundary = rule == wrBreak;
    if (rule > wrKeep) {
      switch (rule) {
        case wrAheadLetter:
          boundary = !IsAHLetter(NextCounted(text, j));
          break;
        case wrAheadHebrew:
          boundary = NextCounted(text, j) != detail::wcHebrewLetter;
          break;
        case wrAheadNumeric:
          boundary = NextCounted(text, j) != detail::wcNumeric;
          break;
        case wrBehindLetter:
          boundary = !IsAHLetter(previous);
          break;
        case wrBehindHebrew:
          boundary = previous != detail::wcHebrewLetter;
          break;
        case wrBehindNumeric:
          boundary = previous != detail::wcNumeric;
          break;
        case wrRegional:
          boundary = !regionalOdd;
          regionalOdd = !regionalOdd;
          break;
        default:  // wrRegionalStart
          boundary = true;
          regionalOdd = true;
          break;
      }
    }
    if (boundary && !onBoundary(j)) return;
    if (IsIgnored(b)) {
      const unsigned a = state % kWordStride;
      // After a line break an ignored code point counts as one of its own.
      const unsigned base = IsNewline(a) ? unsigned{detail::wcOther} : a;
      if (IsNewline(a)) previous = a;
      state = base + (b == detail::wcZWJ ? kAfterZWJ : kAfterIgnored) * kWordStride;
    } else {
      previous = state % kWordStride;
      state = b;
    }
  }
}

template <class Text>
std::size_t NextWord(const Text& text, std::size_t pos) {
  std::size_t found = text.size;
  ScanWords(text, pos, [&found](std::size_t j) {
    found = j;
    return false;
  });
  return found;
}

// ---------------------------------------------------------------------------
// Display width

inline std::int32_t CharWidth(UCS4Char c) noexcept {
  return static_cast<std::int32_t>((detail::PropsWord(c) >> detail::kWidthShift) & 3);
}

constexpr UCS4Char kZeroWidthJoiner = 0x200D;
constexpr UCS4Char kEmojiPresentationSelector = 0xFE0F;

// A cluster is as wide as its widest code point, except an emoji sequence:
// one that asks for emoji presentation (U+FE0F after its first code point, as
// in keycaps and "❤️") or joins a pictograph to more with ZWJ. Terminals draw
// those as one emoji, two columns, whatever its parts would take.
std::int32_t ClusterWidth(const UCS4Char* cluster, std::size_t count) noexcept {
  std::int32_t width = CharWidth(cluster[0]);
  if (count == 1) return width;
  bool emoji = false;
  const bool pictograph = GraphemeClass(cluster[0]) == detail::gcExtPict;
  for (std::size_t i = 1; i < count; ++i) {
    const UCS4Char c = cluster[i];
    width = std::max(width, CharWidth(c));
    emoji = emoji || c == kEmojiPresentationSelector || (pictograph && c == kZeroWidthJoiner);
  }
  return emoji ? 2 : width;
}

// ---------------------------------------------------------------------------
// Shared by the public functions

// Checks `Pos` against the length of `S` (null: 0).
std::size_t CheckedPosition(const IU4String* S, std::int32_t Pos, std::int32_t& length) {
  length = S == nullptr ? 0 : S->Length();
  if (Pos < 0 || Pos > length) throw ERangeError();
  return static_cast<std::size_t>(Pos);
}

// The next boundary after `Pos`, reading a string with a block in place and
// any other through GetChar.
template <class Next>
std::int32_t NextBoundary(const IU4String* S, std::int32_t Pos, Next next) {
  std::int32_t length = 0;
  const std::size_t pos = CheckedPosition(S, Pos, length);
  if (pos >= static_cast<std::size_t>(length)) return length;
  const auto n = static_cast<std::size_t>(length);
  if (pu4char block = S->Data(); block != nullptr && block[0] == static_cast<std::uint32_t>(length)) {
    return static_cast<std::int32_t>(next(TMemoryText{block + 1, n}, pos));
  }
  return static_cast<std::int32_t>(next(THandleText{S, n}, pos));
}

// The pieces of `text` between consecutive boundaries that `keep` accepts.
template <class Scan, class Keep>
TU4StringArray SplitAt(const detail::TCodePoints& text, Scan scan, Keep keep) {
  TU4StringArray pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  auto emit = [&](std::size_t end) {
    if (keep(text.data() + start, end - start)) {
      pieces.push_back(U4FromArray({text.data() + start, end - start}));
    }
    start = end;
    return true;
  };
  scan(TMemoryText{text.data(), text.size()}, emit);
  emit(text.size());
  return pieces;
}

constexpr auto kKeepAll = [](const UCS4Char*, std::size_t) { return true; };

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

std::int32_t U4NextGraphemeBreak(const IU4String* S, std::int32_t Pos) {
  return NextBoundary(S, Pos, [](const auto& text, std::size_t pos) { return NextGrapheme(text, pos, false); });
}

std::int32_t U4GraphemeCount(const IU4String* S) {
  const detail::TCodePoints text(S);
  return static_cast<std::int32_t>(detail::CountGraphemes(text.span()));
}

TU4StringArray U4SplitGraphemes(const IU4String* S) {
  const detail::TCodePoints text(S);
  return SplitAt(
      text, [](const TMemoryText& t, auto emit) { ScanGraphemes(t, 0, true, emit); }, kKeepAll);
}

IU4String* U4ReverseGraphemes(const IU4String* S) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  if (text.empty()) return U4Empty();
  detail::TNewString block(text.size());
  UCS4Char* out = block.CodePoints() + text.size();
  std::size_t start = 0;
  auto place = [&](std::size_t end) {
    out -= end - start;
    std::copy(text.data() + start, text.data() + end, out);
    start = end;
    return true;
  };
  ScanGraphemes(TMemoryText{text.data(), text.size()}, 0, true, place);
  place(text.size());
  return block.Finish(text.size());
}

IU4String* U4TruncateGraphemes(const IU4String* S, std::int32_t MaxClusters) {
  if (MaxClusters < 0) throw ERangeError();
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  std::size_t end = 0;
  if (MaxClusters > 0 && !text.empty()) {
    std::int32_t clusters = 1;
    end = text.size();
    ScanGraphemes(TMemoryText{text.data(), text.size()}, 0, true, [&](std::size_t j) {
      if (clusters == MaxClusters) {
        end = j;
        return false;
      }
      ++clusters;
      return true;
    });
  }
  return U4FromArray({text.data(), end});
}

std::int32_t U4NextWordBreak(const IU4String* S, std::int32_t Pos) {
  return NextBoundary(S, Pos, [](const auto& text, std::size_t pos) { return NextWord(text, pos); });
}

TU4StringArray U4SplitWordBoundaries(const IU4String* S) {
  const detail::TCodePoints text(S);
  return SplitAt(
      text, [](const TMemoryText& t, auto emit) { ScanWords(t, 0, emit); }, kKeepAll);
}

TU4StringArray U4SplitWordsUnicode(const IU4String* S) {
  const detail::TCodePoints text(S);
  return SplitAt(
      text, [](const TMemoryText& t, auto emit) { ScanWords(t, 0, emit); },
      [](const UCS4Char* piece, std::size_t count) {
        return std::any_of(piece, piece + count, [](UCS4Char c) { return detail::IsWordContent(c); });
      });
}

std::int32_t U4WordSegmentCount(const IU4String* S) {
  const detail::TCodePoints text(S);
  return static_cast<std::int32_t>(detail::CountWordSegments(text.span()));
}

std::int32_t U4DisplayWidth(const IU4String* S) {
  const detail::TCodePoints text(S);
  std::int64_t width = 0;
  std::size_t start = 0;
  auto add = [&](std::size_t end) {
    width += ClusterWidth(text.data() + start, end - start);
    start = end;
    return true;
  };
  if (!text.empty()) {
    ScanGraphemes(TMemoryText{text.data(), text.size()}, 0, true, add);
    add(text.size());
  }
  return detail::CheckedI32(width);
}

// ---------------------------------------------------------------------------
// detail

namespace detail {

TGraphemeClass GraphemeClassOf(UCS4Char C) noexcept { return GraphemeClass(C); }

TWordClass WordClassOf(UCS4Char C) noexcept { return WordClass(C); }

bool IsWordContent(UCS4Char C) noexcept { return (WordByte(C) & kWordContentBit) != 0; }

std::size_t NextGraphemeBoundary(std::span<const UCS4Char> text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  return NextGrapheme(TMemoryText{text.data(), text.size()}, pos, false);
}

std::size_t NextWordBoundary(std::span<const UCS4Char> text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  return NextWord(TMemoryText{text.data(), text.size()}, pos);
}

std::size_t CountGraphemes(std::span<const UCS4Char> text) noexcept {
  if (text.empty()) return 0;
  std::size_t count = 1;
  ScanGraphemes(TMemoryText{text.data(), text.size()}, 0, true, [&count](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::size_t CountWordSegments(std::span<const UCS4Char> text) noexcept {
  if (text.empty()) return 0;
  std::size_t count = 1;
  ScanWords(TMemoryText{text.data(), text.size()}, 0, [&count](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace detail
}  // namespace u4
