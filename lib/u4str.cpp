#include "u4str.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "internal/u4codepointhash.h"
#include "u4case.h"

namespace u4 {
namespace {

// Whether `S` holds the `n` code points of `part` from `offset` on (both
// measured by the caller, offset + n within S). Only that much of either is
// read.
bool HoldsAt(const IU4String* S, std::uint32_t offset, const IU4String* part, std::uint32_t n) {
  const detail::TCodePoints text(S, offset, n);
  const detail::TCodePoints want(part, 0, n);
  return std::memcmp(text.data(), want.data(), std::size_t{n} * sizeof(UCS4Char)) == 0;
}

// A word ends at white space and at punctuation.
constexpr bool IsWordSeparator(UCS4Char c) noexcept { return U4IsWhiteSpace(c) || U4IsPunctuation(c); }

// A string of `text`'s code points each mapped by `map`; `text` is not empty.
template <typename TMap>
IU4String* MapEach(const detail::TCodePoints& text, TMap map) {
  detail::TNewString result(text.size());
  UCS4Char* out = result.CodePoints();
  const UCS4Char* in = text.data();
  for (std::uint32_t i = 0; i < text.size(); ++i) out[i] = map(in[i]);
  return result.Finish(text.size());
}

// ---------------------------------------------------------------------------
// Edit distance
//
// The distance matrix is never stored. The pattern (the shorter run) gives
// the rows; the text is read one code point (one column) at a time, and the
// column is kept as bit vectors of vertical deltas, 64 rows per word: the
// bit-parallel method of Myers, in Hyyrö's block form. Per 64 rows, `plus`
// marks the rows i where D[i][j] - D[i-1][j] = +1 and `minus` those where it
// is -1; a text code point moves every block one column on in a few word
// operations, and the bottom row, the distance so far, moves by the
// horizontal delta leaving the pattern's last row.

constexpr std::size_t kBlockBits = 64;

// The vertical deltas of one block of 64 rows. Column 0 holds D[i][0] = i.
struct TBlockDeltas {
  std::uint64_t plus = ~std::uint64_t{0};
  std::uint64_t minus = 0;
};

// A horizontal delta D[i][j] - D[i][j-1] at one row: +1, -1 or 0, as two bits.
struct THorizontal {
  std::uint64_t plus;
  std::uint64_t minus;
};

// Moves `block` one column on. `match` marks the rows whose pattern code
// point equals this column's text code point; `in` is the horizontal delta at
// the row just above the block. Returns the horizontal delta at row `outBit`
// of the block.
inline THorizontal Advance(TBlockDeltas& block, std::uint64_t match, THorizontal in, unsigned outBit) {
  const std::uint64_t vp = block.plus;
  const std::uint64_t vn = block.minus;
  const std::uint64_t xv = match | vn;
  match |= in.minus;  // a -1 entering from above acts as a match on the top row
  const std::uint64_t xh = (((match & vp) + vp) ^ vp) | match;
  std::uint64_t hp = vn | ~(xh | vp);
  std::uint64_t hn = vp & xh;
  const THorizontal out{(hp >> outBit) & 1, (hn >> outBit) & 1};
  hp = (hp << 1) | in.plus;
  hn = (hn << 1) | in.minus;
  block.plus = hn | ~(xv | hp);
  block.minus = hp & xv;
  return out;
}

// Row 0 of the matrix is D[0][j] = j: every column adds +1 above block 0.
constexpr THorizontal kTopRow{1, 0};

// The match masks of a pattern of at most 64 code points, held inline so
// that short patterns allocate nothing: code points below 128 directly,
// others in an open-addressing table (an empty slot has mask 0, which no
// present code point has), built only when a pattern needs it.
class TWordMasks {
 public:
  explicit TWordMasks(std::span<const UCS4Char> pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] < kDirect) {
        FDirect[pattern[i]] |= std::uint64_t{1} << i;
      } else {
        FHashed = true;
      }
    }
    if (FHashed) BuildHashed(pattern);
  }

  std::uint64_t Of(UCS4Char c) const {
    if (c < kDirect) return FDirect[c];
    if (!FHashed) return 0;
    std::uint32_t h = FHash(c, kSlotBits);
    for (unsigned probe = 0; probe <= FReach; ++probe, h = (h + 1) & (kSlots - 1)) {
      if (FMasks[h] == 0 || FKeys[h] == c) return FMasks[h];
    }
    return 0;
  }

 private:
  static constexpr std::uint32_t kDirect = 128;
  static constexpr unsigned kSlotBits = 7;  // twice the most code points a word holds
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  static constexpr unsigned kLastAttempt = 7;

  // Draws hash functions until every code point sits near its home slot
  // (after the last attempt the table is kept as it is: slower, still right).
  void BuildHashed(std::span<const UCS4Char> pattern) {
    for (unsigned attempt = 0;; FHash = detail::TCodePointHash(++attempt)) {
      std::fill(std::begin(FMasks), std::end(FMasks), std::uint64_t{0});
      FReach = 0;
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] >= kDirect) Slot(pattern[i]) |= std::uint64_t{1} << i;
      }
      if (FReach <= detail::MaxDisplacement(kSlotBits) || attempt == kLastAttempt) return;
    }
  }

  std::uint64_t& Slot(UCS4Char c) {
    std::uint32_t h = FHash(c, kSlotBits);
    unsigned displacement = 0;
    while (FMasks[h] != 0 && FKeys[h] != c) {
      h = (h + 1) & (kSlots - 1);
      ++displacement;
    }
    FKeys[h] = c;
    FReach = std::max(FReach, displacement);
    return FMasks[h];
  }

  std::uint64_t FDirect[kDirect] = {};
  bool FHashed = false;
  unsigned FReach = 0;  // the farthest any code point sits from its home slot
  detail::TCodePointHash FHash;
  std::uint64_t FMasks[kSlots];
  UCS4Char FKeys[kSlots];
};

std::size_t WordDistance(std::span<const UCS4Char> pattern, std::span<const UCS4Char> text) {
  const TWordMasks masks(pattern);
  const auto lastBit = static_cast<unsigned>(pattern.size() - 1);
  TBlockDeltas column;
  std::size_t distance = pattern.size();
  for (const UCS4Char c : text) {
    const THorizontal out = Advance(column, masks.Of(c), kTopRow, lastBit);
    distance = distance + out.plus - out.minus;
  }
  return distance;
}

// The distinct code points of a pattern, numbered from 0 in order of first
// appearance: code points below 256 directly, others in an open-addressing
// table kept between a quarter and half full (doubled as it fills, so it
// grows with the distinct code points, not with the pattern).
class TCodePointIds {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  explicit TCodePointIds(std::span<const UCS4Char> pattern) {
    std::fill(std::begin(FDirect), std::end(FDirect), kAbsent);
    for (const UCS4Char c : pattern) {
      if (c < kDirect) {
        if (FDirect[c] == kAbsent) FDirect[c] = FCount++;
        continue;
      }
      if (2 * (FHashedCount + 1) > FIds.size()) Rebuild(FSlotBits + 1);
      std::size_t slot = FHash(c, FSlotBits);
      unsigned displacement = 0;
      while (FIds[slot] != kAbsent && FKeys[slot] != c) {
        slot = (slot + 1) & (FIds.size() - 1);
        ++displacement;
      }
      if (FIds[slot] != kAbsent) continue;
      FKeys[slot] = c;
      FIds[slot] = FCount++;
      ++FHashedCount;
      FReach = std::max(FReach, displacement);
      if (FReach > detail::MaxDisplacement(FSlotBits) && FAttempt < kLastAttempt) {
        FHash = detail::TCodePointHash(++FAttempt);
        Rebuild(FSlotBits);
      }
    }
  }

  std::uint32_t Count() const { return FCount; }

  std::uint32_t Of(UCS4Char c) const {
    if (c < kDirect) return FDirect[c];
    if (FIds.empty()) return kAbsent;
    std::size_t slot = FHash(c, FSlotBits);
    for (unsigned probe = 0; probe <= FReach; ++probe, slot = (slot + 1) & (FIds.size() - 1)) {
      if (FIds[slot] == kAbsent || FKeys[slot] == c) return FIds[slot];
    }
    return kAbsent;
  }

 private:
  static constexpr std::uint32_t kDirect = 256;
  static constexpr unsigned kLastAttempt = 7;

  // Places every code point again in a table of 2^bits slots, drawing hash
  // functions until each sits near its home (after the last attempt the
  // table is kept as it is: slower, still right).
  void Rebuild(unsigned bits) {
    std::vector<UCS4Char> keys;
    std::vector<std::uint32_t> ids;
    keys.swap(FKeys);
    ids.swap(FIds);
    FSlotBits = bits;
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    for (;; FHash = detail::TCodePointHash(++FAttempt)) {
      FKeys.assign(mask + 1, 0);
      FIds.assign(mask + 1, kAbsent);
      FReach = 0;
      for (std::size_t from = 0; from < ids.size(); ++from) {
        if (ids[from] == kAbsent) continue;
        std::size_t slot = FHash(keys[from], bits);
        unsigned displacement = 0;
        for (; FIds[slot] != kAbsent; slot = (slot + 1) & mask) ++displacement;
        FKeys[slot] = keys[from];
        FIds[slot] = ids[from];
        FReach = std::max(FReach, displacement);
      }
      if (FReach <= detail::MaxDisplacement(bits) || FAttempt == kLastAttempt) return;
    }
  }

  std::uint32_t FDirect[kDirect];
  unsigned FSlotBits = 4;  // the first table has 32 slots
  unsigned FReach = 0;     // the farthest any code point sits from its home slot
  unsigned FAttempt = 0;
  detail::TCodePointHash FHash;
  std::uint32_t FCount = 0;
  std::size_t FHashedCount = 0;
  std::vector<UCS4Char> FKeys;
  std::vector<std::uint32_t> FIds;
};

// Match masks as a table of one row per distinct code point (and one row of
// zeros for the rest), one word per block: the fastest lookup, for patterns
// whose alphabet is small beside their length.
class TDenseMasks {
 public:
  TDenseMasks(std::span<const UCS4Char> pattern, const TCodePointIds& ids, std::size_t blockCount)
      : FIds(ids), FBlockCount(blockCount), FRows((std::size_t{ids.Count()} + 1) * blockCount, 0) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      FRows[ids.Of(pattern[i]) * blockCount + i / kBlockBits] |= std::uint64_t{1} << (i % kBlockBits);
    }
  }

  // The masks of `c`, read block by block.
  class TCursor {
   public:
    explicit TCursor(const std::uint64_t* row) : FRow(row) {}
    std::uint64_t Next(std::size_t block) { return FRow[block]; }

   private:
    const std::uint64_t* FRow;
  };

  TCursor Cursor(UCS4Char c) const {
    const std::uint32_t id = FIds.Of(c);
    return TCursor(FRows.data() + (id == TCodePointIds::kAbsent ? FIds.Count() : id) * FBlockCount);
  }

 private:
  const TCodePointIds& FIds;
  std::size_t FBlockCount;
  std::vector<std::uint64_t> FRows;
};

// Match masks kept only for the blocks where a code point occurs: per
// distinct code point, its (block, mask) pairs in block order and an end
// mark. At most one pair per pattern code point, whatever the alphabet.
class TSparseMasks {
 public:
  TSparseMasks(std::span<const UCS4Char> pattern, const TCodePointIds& ids) : FIds(ids) {
    const std::size_t count = ids.Count();
    // First pass counts the pairs of each code point, so that every list is
    // placed once; the second fills them.
    std::vector<std::size_t> next(count + 1, 0);
    std::vector<std::size_t> lastBlock(count, kNoBlock);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const std::uint32_t id = ids.Of(pattern[i]);
      if (lastBlock[id] != i / kBlockBits) {
        lastBlock[id] = i / kBlockBits;
        ++next[id + 1];
      }
    }
    for (std::size_t id = 0; id < count; ++id) next[id + 1] += next[id] + 1;  // + 1: the end mark
    FStart.assign(next.begin(), next.end() - 1);
    FEntries.resize(next[count]);
    std::fill(lastBlock.begin(), lastBlock.end(), kNoBlock);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const std::uint32_t id = ids.Of(pattern[i]);
      const std::size_t block = i / kBlockBits;
      if (lastBlock[id] != block) {
        lastBlock[id] = block;
        FEntries[next[id]++] = {0, block};
      }
      FEntries[next[id] - 1].mask |= std::uint64_t{1} << (i % kBlockBits);
    }
    for (std::size_t id = 0; id < count; ++id) FEntries[next[id]] = {0, kNoBlock};
  }

  struct TEntry {
    std::uint64_t mask;
    std::size_t block;
  };

  // The masks of `c`, read block by block in increasing order.
  class TCursor {
   public:
    explicit TCursor(const TEntry* entry) : FEntry(entry) {}
    std::uint64_t Next(std::size_t block) {
      const bool here = FEntry->block == block;
      const std::uint64_t mask = here ? FEntry->mask : 0;
      FEntry += here ? 1 : 0;
      return mask;
    }

   private:
    const TEntry* FEntry;
  };

  TCursor Cursor(UCS4Char c) const {
    const std::uint32_t id = FIds.Of(c);
    return TCursor(id == TCodePointIds::kAbsent ? &kNone : FEntries.data() + FStart[id]);
  }

 private:
  static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
  static constexpr TEntry kNone{0, kNoBlock};

  const TCodePointIds& FIds;
  std::vector<std::size_t> FStart;
  std::vector<TEntry> FEntries;
};

template <typename TMasks>
std::size_t BlockDistance(std::size_t patternSize, std::span<const UCS4Char> text, const TMasks& masks) {
  const std::size_t blockCount = (patternSize + kBlockBits - 1) / kBlockBits;
  const std::size_t last = blockCount - 1;
  const auto lastBit = static_cast<unsigned>((patternSize - 1) % kBlockBits);
  std::vector<TBlockDeltas> column(blockCount);
  std::size_t distance = patternSize;
  for (const UCS4Char c : text) {
    auto cursor = masks.Cursor(c);
    THorizontal carry = kTopRow;
    for (std::size_t block = 0; block < last; ++block) {
      carry = Advance(column[block], cursor.Next(block), carry, kBlockBits - 1);
    }
    carry = Advance(column[last], cursor.Next(last), carry, lastBit);
    distance = distance + carry.plus - carry.minus;
  }
  return distance;
}

// The plain dynamic programme over two rows of cells.
std::size_t RowsDistance(std::span<const UCS4Char> pattern, std::span<const UCS4Char> text) {
  std::vector<std::size_t> row(pattern.size() + 1);
  for (std::size_t i = 0; i <= pattern.size(); ++i) row[i] = i;
  for (std::size_t j = 1; j <= text.size(); ++j) {
    std::size_t diagonal = row[0];
    row[0] = j;
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
      const std::size_t substitute = diagonal + (pattern[i - 1] == text[j - 1] ? 0 : 1);
      diagonal = row[i];
      row[i] = std::min({row[i] + 1, row[i - 1] + 1, substitute});
    }
  }
  return row[pattern.size()];
}

// Whether a table of one mask row per distinct code point stays within a
// few words per pattern code point (else the sparse lists are used).
bool DenseFits(std::size_t patternSize, std::size_t distinct, std::size_t blockCount) {
  return (distinct + 1) * blockCount <= 4 * patternSize + 4096;
}

}  // namespace

// ---------------------------------------------------------------------------
// Search, split and join

std::int32_t U4Pos(const IU4String* SubStr, const IU4String* S) {
  if (S == nullptr) return 0;
  const std::int32_t found = S->IndexOf(SubStr, 0);
  return found >= 0 ? found + 1 : found;
}

std::int32_t U4LastPos(const IU4String* SubStr, const IU4String* S) {
  if (S == nullptr) return 0;
  const std::int32_t found = S->LastIndexOf(SubStr);
  return found >= 0 ? found + 1 : found;
}

bool U4Contains(const IU4String* S, const IU4String* SubStr) { return S != nullptr && S->IndexOf(SubStr, 0) >= 0; }

bool U4StartsWith(const IU4String* S, const IU4String* Prefix) {
  if (S == nullptr || Prefix == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(S->Length());
  const auto n = static_cast<std::uint32_t>(Prefix->Length());
  if (n > length) return false;
  return n == 0 || HoldsAt(S, 0, Prefix, n);
}

bool U4EndsWith(const IU4String* S, const IU4String* Suffix) {
  if (S == nullptr || Suffix == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(S->Length());
  const auto n = static_cast<std::uint32_t>(Suffix->Length());
  if (n > length) return false;
  return n == 0 || HoldsAt(S, length - n, Suffix, n);
}

// The piece [start, end) of `text` as a new string; null when empty.
IU4String* Piece(const UCS4Char* text, std::size_t start, std::size_t end) {
  return end == start ? nullptr : detail::NewString({text + start, end - start});
}

TU4StringArray U4SplitByChar(const IU4String* S, UCS4Char Sep) {
  TU4StringArray pieces;
  if (S == nullptr) return pieces;
  const detail::TCodePoints text(S);
  if (text.empty()) return pieces;
  // First pass counts the separators, so that the array is sized once.
  std::size_t separators = 0;
  for (std::size_t found = detail::FindCodePoint(text.span(), Sep, 0); found != detail::kNoMatch;
       found = detail::FindCodePoint(text.span(), Sep, found + 1)) {
    ++separators;
  }
  pieces.reserve(separators + 1);
  std::size_t start = 0;
  for (std::size_t found = detail::FindCodePoint(text.span(), Sep, 0); found != detail::kNoMatch;
       found = detail::FindCodePoint(text.span(), Sep, start)) {
    pieces.push_back(Piece(text.data(), start, found));
    start = found + 1;
  }
  pieces.push_back(Piece(text.data(), start, text.size()));
  return pieces;
}

TU4StringArray U4SplitByString(const IU4String* S, const IU4String* Sep) {
  TU4StringArray pieces;
  if (S == nullptr || Sep == nullptr) return pieces;
  const auto length = static_cast<std::uint32_t>(S->Length());
  const auto n = static_cast<std::uint32_t>(Sep->Length());
  if (length == 0 || n == 0) return pieces;
  const detail::TCodePoints text(S, 0, length);
  const detail::TCodePoints sep(Sep, 0, n);
  std::size_t start = 0;
  for (std::size_t found = detail::FindCodePoints(text.span(), sep.span(), 0); found != detail::kNoMatch;
       found = detail::FindCodePoints(text.span(), sep.span(), start)) {
    pieces.push_back(Piece(text.data(), start, found));
    start = found + n;
  }
  pieces.push_back(Piece(text.data(), start, length));
  return pieces;
}

IU4String* U4Join(const TU4StringArray& Parts, UCS4Char Sep) {
  if (Parts.empty()) return U4Empty();
  constexpr std::uint64_t kMaxCount = 4294967295u;
  // Final length first: separators, then every present element.
  std::uint64_t total = Parts.size() - 1;
  if (total > kMaxCount) throw ERangeError();
  for (const IU4String* part : Parts) {
    if (part != nullptr) total += static_cast<std::uint64_t>(part->Length());
    if (total > kMaxCount) throw ERangeError();
  }
  if (total == 0) return U4Empty();

  detail::TNewString result(static_cast<std::uint32_t>(total));
  UCS4Char* out = result.CodePoints();
  std::uint64_t pos = 0;
  bool first = true;
  for (const IU4String* part : Parts) {
    // An element that grew since it was measured would write past the block.
    if (!first) {
      if (pos == total) throw ERangeError();
      out[pos++] = Sep;
    }
    first = false;
    if (part == nullptr) continue;
    const auto length = static_cast<std::uint32_t>(part->Length());
    if (length > total - pos) throw ERangeError();
    if (length == 0) continue;
    const detail::TCodePoints points(part, 0, length);
    std::memcpy(out + pos, points.data(), std::size_t{length} * sizeof(UCS4Char));
    pos += length;
  }
  return result.Finish(static_cast<std::uint32_t>(total));
}

// ---------------------------------------------------------------------------
// Comparison and similarity

std::int32_t U4Compare(const IU4String* A, const IU4String* B) {
  if (A == nullptr) return B == nullptr || B->Length() == 0 ? 0 : -1;
  const std::int32_t order = A->CompareTo(B);
  return (order > 0) - (order < 0);
}

std::int32_t U4CompareText(const IU4String* A, const IU4String* B) {
  const detail::TCodePoints a(A);
  const detail::TCodePoints b(B);
  const std::uint32_t common = std::min(a.size(), b.size());
  // Equal code points stay equal when lower-cased: skip them in bulk and map
  // only where the two differ.
  std::uint32_t i = 0;
  while (i < common) {
    i += static_cast<std::uint32_t>(detail::FirstDifference(a.span().subspan(i), b.span().subspan(i)));
    if (i == common) break;
    const UCS4Char lowerA = U4CharToLower(a[i]);
    const UCS4Char lowerB = U4CharToLower(b[i]);
    if (lowerA != lowerB) return lowerA < lowerB ? -1 : 1;
    ++i;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

std::int32_t U4Levenshtein(const IU4String* A, const IU4String* B) {
  const detail::TCodePoints a(A);
  const detail::TCodePoints b(B);
  return detail::CheckedI32(detail::EditDistance(a.span(), b.span()));
}

double U4Similarity(const IU4String* A, const IU4String* B) {
  const std::int32_t lengthA = A == nullptr ? 0 : A->Length();
  const std::int32_t lengthB = B == nullptr ? 0 : B->Length();
  if (lengthA == 0 && lengthB == 0) return 1.0;
  const std::int32_t distance = U4Levenshtein(A, B);
  return 1.0 - static_cast<double>(distance) / static_cast<double>(std::max(lengthA, lengthB));
}

// ---------------------------------------------------------------------------
// Classification and case

TU4StringArray U4SplitWords(const IU4String* S) {
  TU4StringArray words;
  const detail::TCodePoints text(S);
  // One pass: each word becomes a string as soon as its end is seen.
  const UCS4Char* begin = text.begin();
  const UCS4Char* end = text.end();
  const UCS4Char* p = begin;
  while (p != end) {
    while (p != end && IsWordSeparator(*p)) ++p;
    const UCS4Char* wordStart = p;
    while (p != end && !IsWordSeparator(*p)) ++p;
    if (p != wordStart) {
      words.push_back(detail::NewString({wordStart, p}));
    }
  }
  return words;
}

IU4String* U4RemovePunctuation(const IU4String* S) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  if (text.empty()) return U4Empty();
  // How many stay is known only at the end: Finish gives the rest back.
  detail::TNewString result(text.size());
  UCS4Char* kept = result.CodePoints();
  std::uint32_t n = 0;
  for (const UCS4Char c : text) {
    kept[n] = c;
    n += U4IsPunctuation(c) ? 0u : 1u;
  }
  return result.Finish(n);
}

IU4String* U4NormalizeText(const IU4String* S) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  if (text.empty()) return U4Empty();
  // The result is never longer than the source; Finish gives the rest back.
  detail::TNewString result(text.size());
  UCS4Char* out = result.CodePoints();
  std::uint32_t n = 0;
  bool lastSpace = false;
  for (const UCS4Char c : text) {
    const UCS4Char lower = U4CharToLower(c);
    if (!U4IsWhiteSpace(lower)) {
      out[n++] = lower;
      lastSpace = false;
    } else if (!lastSpace && n > 0) {
      out[n++] = 0x20;
      lastSpace = true;
    }
  }
  if (lastSpace) --n;  // a trailing run leaves one U+0020 behind
  return result.Finish(n);
}

IU4String* U4LowerCase(const IU4String* S) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  if (text.empty()) return U4Empty();
  return MapEach(text, [](UCS4Char c) { return U4CharToLower(c); });
}

IU4String* U4UpperCase(const IU4String* S) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints text(S);
  if (text.empty()) return U4Empty();
  return MapEach(text, [](UCS4Char c) { return U4CharToUpper(c); });
}

// ---------------------------------------------------------------------------
// Internal: edit distance

namespace detail {

std::size_t EditDistance(std::span<const UCS4Char> a, std::span<const UCS4Char> b, TDistanceMethod method) {
  // A common prefix and suffix cost nothing: drop them first.
  const std::size_t prefix = FirstDifference(a, b);
  a = a.subspan(prefix);
  b = b.subspan(prefix);
  std::size_t suffix = 0;
  while (suffix < a.size() && suffix < b.size() && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
  a = a.first(a.size() - suffix);
  b = b.first(b.size() - suffix);
  // The shorter run is the pattern, so that memory grows with it alone.
  const std::span<const UCS4Char> pattern = a.size() <= b.size() ? a : b;
  const std::span<const UCS4Char> text = a.size() <= b.size() ? b : a;
  if (pattern.empty()) return text.size();

  const std::size_t blockCount = (pattern.size() + kBlockBits - 1) / kBlockBits;
  if (method == dmBest && blockCount == 1) return WordDistance(pattern, text);
  if (method == dmRows) return RowsDistance(pattern, text);
  const TCodePointIds ids(pattern);
  if (method == dmDenseMasks || (method == dmBest && DenseFits(pattern.size(), ids.Count(), blockCount))) {
    return BlockDistance(pattern.size(), text, TDenseMasks(pattern, ids, blockCount));
  }
  return BlockDistance(pattern.size(), text, TSparseMasks(pattern, ids));
}

}  // namespace detail
}  // namespace u4
