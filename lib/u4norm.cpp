#include "u4norm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "internal/dispatch.h"
#include "internal/u4props_lookup.h"
#include "internal/u4stages.h"

namespace u4 {

namespace {

struct TCaseRecord {
  std::int32_t lower;  // simple mappings as deltas
  std::int32_t upper;
  std::int32_t fold;
  std::uint16_t fullLower;  // kCaseSeq offsets, 0: the simple mapping
  std::uint16_t fullUpper;
  std::uint16_t fullFold;
};

// kDecompositions, kCompositions, the kNorm and kCase stages, kCaseRecords,
// kCaseSeq.
#include "u4norm_tables.inc"

}  // namespace

// The boundary-run kernels, one file per instruction set, reached through the
// library's dispatch.
#include "norm/scalar.inc"
#if defined(U4_X86)
#include "norm/avx2.inc"
#endif

namespace {

using detail::CombiningClassOf;
using detail::kCodePointLimit;
using detail::PropsWord;

// ---------------------------------------------------------------------------
// Working memory

// A growing array of code points, on the stack while short, so that most
// calls cost no allocation besides their result.
class TBuffer {
 public:
  TBuffer() = default;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  UCS4Char* data() noexcept { return FData; }
  const UCS4Char* data() const noexcept { return FData; }
  std::size_t size() const noexcept { return FSize; }
  std::span<const UCS4Char> span() const noexcept { return {FData, FSize}; }
  std::size_t Capacity() const noexcept { return FCapacity; }

  // Room for `extra` more code points, so that the Push calls after it need
  // no check.
  void Reserve(std::size_t extra) {
    if (FCapacity - FSize < extra) Grow(FSize + extra);
  }
  void Push(UCS4Char c) noexcept { FData[FSize++] = c; }
  void Append(const UCS4Char* p, std::size_t n) {
    if (n == 0) return;
    Reserve(n);
    std::memcpy(FData + FSize, p, n * sizeof(UCS4Char));
    FSize += n;
  }
  // Sets the size to `n`, at most the capacity (code points written past
  // the size through data() are kept).
  void Shrink(std::size_t n) noexcept { FSize = n; }

 private:
  void Grow(std::size_t need) {
    const std::size_t capacity = std::max(need, FCapacity * 2);
    auto bigger = std::make_unique_for_overwrite<UCS4Char[]>(capacity);
    std::memcpy(bigger.get(), FData, FSize * sizeof(UCS4Char));
    FHeap = std::move(bigger);
    FData = FHeap.get();
    FCapacity = capacity;
  }

  static constexpr std::size_t kLocalCapacity = 256;
  UCS4Char FLocal[kLocalCapacity];  // left uninitialised on purpose
  std::unique_ptr<UCS4Char[]> FHeap;
  UCS4Char* FData = FLocal;
  std::size_t FSize = 0;
  std::size_t FCapacity = kLocalCapacity;
};

IU4String* NewString(std::span<const UCS4Char> codePoints) { return U4FromArray(codePoints); }

// ---------------------------------------------------------------------------
// Normalization

constexpr UCS4Char kSBase = 0xAC00;
constexpr UCS4Char kLBase = 0x1100;
constexpr UCS4Char kVBase = 0x1161;
constexpr UCS4Char kTBase = 0x11A7;
constexpr UCS4Char kLCount = 19;
constexpr UCS4Char kVCount = 21;
constexpr UCS4Char kTCount = 28;
constexpr UCS4Char kSCount = kLCount * kVCount * kTCount;

constexpr std::size_t kMaxDecomposition = 18;  // U+FDFA; the generator checks < 32

constexpr bool Composes(TU4NormForm form) { return form == nfC || form == nfKC; }
constexpr bool Compatible(TU4NormForm form) { return form == nfKC || form == nfKD; }

// Below this every code point is a starter that is already in the form:
// U+00A0 has a compatibility mapping, U+00C0 a canonical one, and U+0300 is
// the first code point that composes with the one before.
constexpr UCS4Char FastLimit(TU4NormForm form) { return Compatible(form) ? 0xA0 : form == nfD ? 0xC0 : 0x300; }

constexpr std::uint32_t kQcYes = 0;
constexpr std::uint32_t kQcMaybe = 1;
constexpr std::uint32_t kQcNo = 2;

template <TU4NormForm Form>
inline std::uint32_t QuickCheck(std::uint32_t word) noexcept {
  if constexpr (Form == nfC) return (word >> detail::kNfcQcShift) & 3;
  if constexpr (Form == nfKC) return (word >> detail::kNfkcQcShift) & 3;
  if constexpr (Form == nfD) return (word & detail::kNfdQcNo) != 0 ? kQcNo : kQcYes;
  return (word & detail::kNfkdQcNo) != 0 ? kQcNo : kQcYes;
}

// 1 where `c` is below kSafeLimit and a starter already in the form (NFC or
// NFD), else 0; without a branch, so that a scan tests several at once.
template <TU4NormForm Form>
inline std::uint32_t SafeBit(UCS4Char c) noexcept {
  static_assert(Form == nfC || Form == nfD);
  const std::uint32_t* bits = Form == nfC ? kNfcSafe : kNfdSafe;
  return static_cast<std::uint32_t>(c < kSafeLimit) & (bits[(c & (kSafeLimit - 1)) >> 5] >> (c & 31));
}

// A code point where a segment of the text may start: nothing before it can
// reorder or compose with it or with what follows it (a starter already in
// the form).
template <TU4NormForm Form>
inline bool IsBoundary(UCS4Char c) noexcept {
  if constexpr (Form == nfC || Form == nfD) {
    if (c < kSafeLimit) return SafeBit<Form>(c) != 0;
  } else {
    if (c < FastLimit(Form)) return true;
  }
  const std::uint32_t word = PropsWord(c);
  return CombiningClassOf(word) == 0 && QuickCheck<Form>(word) == kQcYes;
}

// How many code points from `p` on, up to `n`, are starters already in the
// form by the quick test (kSafeLimit, FastLimit); the scan's hot loop. The
// first eight are tested here, a longer run goes to the vector kernel.
template <TU4NormForm Form>
inline std::size_t SafeRun(const UCS4Char* p, std::size_t n) noexcept {
  if constexpr (Form == nfC || Form == nfD) {
    const std::uint32_t* bits = Form == nfC ? kNfcSafe : kNfdSafe;
    const std::size_t head = std::min<std::size_t>(n, 8);
    std::size_t i = 0;
    while (i < head && BoundaryBit(bits, p[i]) != 0) ++i;
    if (i < head || i == n) return i;
    return i + detail::Active()->boundaryRun(p + i, n - i, bits);
  } else {
    std::size_t i = 0;
    while (i < n && p[i] < FastLimit(Form)) ++i;
    return i;
  }
}

inline std::uint32_t NormOffset(UCS4Char c) noexcept {
  if (c >= kCodePointLimit) return 0;
  return detail::StageLookup<kNormShiftHigh, kNormShiftLow>(kNormTop, kNormMid, kNormData, c);
}

inline std::uint32_t ClassOf(UCS4Char c) noexcept { return CombiningClassOf(PropsWord(c)); }

// Stable sort of a run of non-starters by combining class.
void SortMarks(UCS4Char* first, UCS4Char* last) {
  const auto n = static_cast<std::size_t>(last - first);
  constexpr std::size_t kShortRun = 32;
  if (n <= kShortRun) {
    std::uint32_t classes[kShortRun];
    for (std::size_t i = 0; i < n; ++i) {
      const UCS4Char c = first[i];
      const std::uint32_t cc = ClassOf(c);
      std::size_t j = i;
      for (; j > 0 && classes[j - 1] > cc; --j) {
        classes[j] = classes[j - 1];
        first[j] = first[j - 1];
      }
      classes[j] = cc;
      first[j] = c;
    }
    return;
  }
  // A long run (only in made-up text): keys of class and position keep the
  // sort stable and n log n.
  std::vector<std::uint64_t> keys(n);
  std::vector<UCS4Char> copy(first, last);
  for (std::size_t i = 0; i < n; ++i) keys[i] = (std::uint64_t{ClassOf(first[i])} << 32) | i;
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < n; ++i) first[i] = copy[keys[i] & 0xFFFFFFFFu];
}

// Appends full decompositions to a buffer in canonical order: marks are
// sorted when the starter after them (or the end) arrives.
template <bool Compat>
class TDecomposer {
 public:
  explicit TDecomposer(TBuffer& out) : FOut(out), FRunStart(out.size()) {}

  // Takes in the `count` starters the caller wrote past the end of the
  // buffer (within its room), which decompose to themselves.
  void Starters(std::size_t count) {
    EndRun();
    FOut.Shrink(FOut.size() + count);
    FRunStart = FOut.size();
  }

  void Add(UCS4Char c) {
    FOut.Reserve(kMaxDecomposition);
    const std::uint32_t word = PropsWord(c);
    constexpr std::uint32_t kDecomposes = Compat ? detail::kNfkdQcNo : detail::kNfdQcNo;
    if ((word & kDecomposes) == 0) {
      Emit(c, CombiningClassOf(word));
      return;
    }
    if (c - kSBase < kSCount) {
      const UCS4Char s = c - kSBase;
      Emit(kLBase + s / (kVCount * kTCount), 0);
      Emit(kVBase + (s % (kVCount * kTCount)) / kTCount, 0);
      if (s % kTCount != 0) Emit(kTBase + s % kTCount, 0);
      return;
    }
    const std::uint32_t at = NormOffset(c);
    const std::uint32_t header = kDecompositions[at];
    const UCS4Char* seq = kDecompositions + at + 1;
    std::uint32_t len = header & 31;
    const std::uint32_t compatLen = (header >> 5) & 31;
    if (Compat && compatLen != 0) {
      seq += len;
      len = compatLen;
    }
    for (std::uint32_t k = 0; k < len; ++k) Emit(seq[k] & 0xFFFFFF, seq[k] >> 24);
  }

  // Sorts the marks at the end; call once after the last Add.
  void Finish() { EndRun(); }

 private:
  void EndRun() {
    if (FUnsorted) SortMarks(FOut.data() + FRunStart, FOut.data() + FOut.size());
    FUnsorted = false;
    FLastClass = 0;
  }

  void Emit(UCS4Char d, std::uint32_t cc) {
    if (cc == 0) {
      EndRun();
      FOut.Push(d);
      FRunStart = FOut.size();
      return;
    }
    if (cc < FLastClass) FUnsorted = true;
    FLastClass = cc;
    FOut.Push(d);
  }

  TBuffer& FOut;
  std::size_t FRunStart;
  std::uint32_t FLastClass = 0;
  bool FUnsorted = false;
};

template <bool Compat>
void Decompose(const UCS4Char* first, const UCS4Char* last, TBuffer& out) {
  TDecomposer<Compat> decomposer(out);
  for (const UCS4Char* p = first; p != last; ++p) decomposer.Add(*p);
  decomposer.Finish();
}

// The primary composite of `first` and `second`, or 0.
UCS4Char ComposePair(UCS4Char first, UCS4Char second) noexcept {
  if (first - kLBase < kLCount && second - kVBase < kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  if (first - kSBase < kSCount && (first - kSBase) % kTCount == 0 && second - (kTBase + 1) < kTCount - 1) {
    return first + (second - kTBase);
  }
  constexpr std::uint32_t kMask = (std::uint32_t{1} << kComposeHashBits) - 1;
  // The generator's hash (tools/gen_unicode_tables.mjs, composeHash).
  std::uint32_t slot = (first * 0x9E3779B1u ^ second * 0x85EBCA6Bu) >> (32 - kComposeHashBits);
  for (;;) {
    const UCS4Char* entry = kComposeSlots + std::size_t{slot} * 3;
    if (entry[0] == first && entry[1] == second) return entry[2];
    if (entry[0] == 0) return 0;
    slot = (slot + 1) & kMask;
  }
}

// Canonical composition of the decomposed run buf[0, n) in place; returns
// its new length.
std::size_t Compose(UCS4Char* buf, std::size_t n) {
  if (n == 0) return 0;
  std::size_t starterAt = 0;
  UCS4Char starter = buf[0];
  // 256: no starter yet, so nothing composes.
  std::uint32_t lastClass = ClassOf(starter) == 0 ? 0 : 256;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < n; ++i) {
    const UCS4Char c = buf[i];
    // A starter that composes with nothing before it starts anew.
    if (SafeBit<nfC>(c) != 0) {
      starterAt = kept;
      starter = c;
      lastClass = 0;
      buf[kept++] = c;
      continue;
    }
    const std::uint32_t word = PropsWord(c);
    const std::uint32_t cc = CombiningClassOf(word);
    // Only a code point whose quick check says Maybe composes with one before.
    if ((lastClass < cc || lastClass == 0) && QuickCheck<nfC>(word) == kQcMaybe) {
      const UCS4Char composite = ComposePair(starter, c);
      if (composite != 0) {
        buf[starterAt] = starter = composite;
        continue;
      }
    }
    if (cc == 0) {
      starterAt = kept;
      starter = c;
    }
    lastClass = cc;
    buf[kept++] = c;
  }
  return kept;
}

// Appends the full decomposition of p[0, n) to `out`, copying runs of
// starters that need nothing in one go.
template <TU4NormForm Form>
void DecomposeText(const UCS4Char* p, std::size_t n, TBuffer& out) {
  constexpr TU4NormForm kScan = Compatible(Form) ? nfKD : nfD;
  TDecomposer<Compatible(Form)> decomposer(out);
  std::size_t i = 0;
  while (i < n) {
    // Starters that stay are copied as they are scanned; room for the rest
    // of the text at once keeps that loop free of checks.
    out.Reserve(n - i);
    const std::size_t runStart = i;
    UCS4Char* to = out.data() + out.size();
    if constexpr (kScan == nfD) {
      for (; i < n && SafeBit<nfD>(p[i]) != 0; ++i) *to++ = p[i];
    } else {
      for (; i < n && p[i] < FastLimit(kScan); ++i) *to++ = p[i];
    }
    if (i != runStart) decomposer.Starters(i - runStart);
    if (i == n) break;
    decomposer.Add(p[i++]);
  }
  decomposer.Finish();
}

// Appends the segment [first, last) in form `Form` to `out`.
template <TU4NormForm Form>
void NormalizeSegment(const UCS4Char* first, const UCS4Char* last, TBuffer& out) {
  const std::size_t start = out.size();
  Decompose<Compatible(Form)>(first, last, out);
  if constexpr (Composes(Form)) out.Shrink(start + Compose(out.data() + start, out.size() - start));
}

// Walks `in` with the quick check. With CheckOnly, returns whether the whole
// text is already in the form, normalizing only the segments the quick check
// cannot settle. Otherwise returns true when the text is in the form, else
// false with the normalized text in `*out`.
template <TU4NormForm Form, bool CheckOnly>
bool NormalizeText(std::span<const UCS4Char> in, TBuffer* out) {
  const UCS4Char* p = in.data();
  const std::size_t n = in.size();
  std::size_t boundary = 0;  // where the segment holding i starts
  std::uint32_t lastClass = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t runStart = i;
    i += SafeRun<Form>(p + i, n - i);
    if (i != runStart) {
      boundary = i - 1;
      lastClass = 0;
    }
    if (i == n) break;
    const UCS4Char c = p[i];
    const std::uint32_t word = PropsWord(c);
    const std::uint32_t cc = CombiningClassOf(word);
    const std::uint32_t qc = QuickCheck<Form>(word);
    if (qc == kQcYes) {
      if (cc == 0) {
        boundary = i;
        lastClass = 0;
        ++i;
        continue;
      }
      if (cc >= lastClass) {
        lastClass = cc;
        ++i;
        continue;
      }
    }
    if constexpr (CheckOnly) {
      if (qc == kQcNo) return false;
      std::size_t end = i + 1;
      while (end < n && !IsBoundary<Form>(p[end])) ++end;
      TBuffer segment;
      NormalizeSegment<Form>(p + boundary, p + end, segment);
      if (segment.size() != end - boundary ||
          !std::equal(segment.data(), segment.data() + segment.size(), p + boundary)) {
        return false;
      }
      boundary = end;
      lastClass = 0;
      i = end;
    } else {
      // From the first change on, the rest of the text is decomposed (and
      // composed) in one pass: no segment search, runs copied whole.
      out->Reserve(n + n / 4 + 64);
      out->Append(p, boundary);
      if constexpr (Composes(Form)) {
        // In chunks cut before boundaries, so that what is decomposed is
        // still in the cache when it is composed.
        constexpr std::size_t kChunk = 2048;
        std::size_t at = boundary;
        while (at < n) {
          std::size_t end = std::min(n, at + kChunk);
          while (end < n && !IsBoundary<Form>(p[end])) ++end;
          const std::size_t start = out->size();
          DecomposeText<Form>(p + at, end - at, *out);
          out->Shrink(start + Compose(out->data() + start, out->size() - start));
          at = end;
        }
      } else {
        DecomposeText<Form>(p + boundary, n - boundary, *out);
      }
      // A text may come out as it went in.
      return out->size() == n && std::equal(p, p + n, out->data());
    }
  }
  return true;
}

// `in` in form `Form`: either `in` itself (nothing changes) or `buffer`.
template <TU4NormForm Form>
std::span<const UCS4Char> NormalizedView(std::span<const UCS4Char> in, TBuffer& buffer) {
  if (NormalizeText<Form, false>(in, &buffer)) return in;
  return buffer.span();
}

std::span<const UCS4Char> NormalizedView(std::span<const UCS4Char> in, TU4NormForm form, TBuffer& buffer) {
  switch (form) {
    case nfC:
      return NormalizedView<nfC>(in, buffer);
    case nfD:
      return NormalizedView<nfD>(in, buffer);
    case nfKC:
      return NormalizedView<nfKC>(in, buffer);
    case nfKD:
      return NormalizedView<nfKD>(in, buffer);
  }
  throw ERangeError();
}

// ---------------------------------------------------------------------------
// Case

inline const TCaseRecord& CaseOf(UCS4Char c) noexcept {
  if (c >= kCodePointLimit) return kCaseRecords[0];
  return kCaseRecords[detail::StageLookup<kCaseShiftHigh, kCaseShiftLow>(kCaseTop, kCaseMid, kCaseData, c)];
}

inline void PushFull(TBuffer& out, UCS4Char c, std::int32_t delta, std::uint16_t full) noexcept {
  if (full == 0) {
    out.Push(c + static_cast<UCS4Char>(delta));
    return;
  }
  const UCS4Char* seq = kCaseSeq + full;
  for (UCS4Char k = 1; k <= seq[0]; ++k) out.Push(seq[k]);
}

constexpr UCS4Char kCombiningDot = 0x0307;
constexpr std::uint32_t kClassAbove = 230;

inline bool Flag(UCS4Char c, std::uint32_t flag) noexcept { return (PropsWord(c) & flag) != 0; }

// Final_Sigma: a cased letter before (past case-ignorables), none after.
bool IsFinalSigma(std::span<const UCS4Char> s, std::size_t i) {
  std::size_t j = i;
  while (j > 0 && Flag(s[j - 1], detail::kCaseIgnorable)) --j;
  if (j == 0 || !Flag(s[j - 1], detail::kCased)) return false;
  std::size_t k = i + 1;
  while (k < s.size() && Flag(s[k], detail::kCaseIgnorable)) ++k;
  return k == s.size() || !Flag(s[k], detail::kCased);
}

// Whether the code point before `i`, past marks that are neither starters nor
// above, satisfies `test` (After_I, After_Soft_Dotted).
template <class TTest>
bool AfterBase(std::span<const UCS4Char> s, std::size_t i, TTest test) {
  for (std::size_t j = i; j > 0; --j) {
    const UCS4Char c = s[j - 1];
    if (test(c)) return true;
    const std::uint32_t cc = ClassOf(c);
    if (cc == 0 || cc == kClassAbove) return false;
  }
  return false;
}

// More_Above: a mark of class 230 follows before the next starter.
bool MoreAbove(std::span<const UCS4Char> s, std::size_t i) {
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    const std::uint32_t cc = ClassOf(s[k]);
    if (cc == kClassAbove) return true;
    if (cc == 0) return false;
  }
  return false;
}

// Before_Dot: U+0307 follows, past marks that are neither starters nor above.
bool BeforeDot(std::span<const UCS4Char> s, std::size_t i) {
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    if (s[k] == kCombiningDot) return true;
    const std::uint32_t cc = ClassOf(s[k]);
    if (cc == 0 || cc == kClassAbove) return false;
  }
  return false;
}

void LowerInto(std::span<const UCS4Char> s, TU4LocaleCase locale, TBuffer& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const UCS4Char c = s[i];
    out.Reserve(3);
    if (c == 0x03A3 && IsFinalSigma(s, i)) {
      out.Push(0x03C2);
      continue;
    }
    if (locale == lcTurkish) {
      if (c == 0x0130) {
        out.Push(U'i');
        continue;
      }
      if (c == kCombiningDot && AfterBase(s, i, [](UCS4Char b) { return b == U'I'; })) continue;
      if (c == U'I') {
        out.Push(BeforeDot(s, i) ? U'i' : 0x0131);
        continue;
      }
    } else if (locale == lcLithuanian) {
      if ((c == U'I' || c == U'J' || c == 0x012E) && MoreAbove(s, i)) {
        out.Push(c + static_cast<UCS4Char>(CaseOf(c).lower));
        out.Push(kCombiningDot);
        continue;
      }
      // Precomposed I with grave, acute and tilde keep their dot.
      const UCS4Char accent = c == 0x00CC ? 0x0300 : c == 0x00CD ? 0x0301 : c == 0x0128 ? 0x0303 : 0;
      if (accent != 0) {
        out.Push(U'i');
        out.Push(kCombiningDot);
        out.Push(accent);
        continue;
      }
    }
    const TCaseRecord& r = CaseOf(c);
    PushFull(out, c, r.lower, r.fullLower);
  }
}

void UpperInto(std::span<const UCS4Char> s, TU4LocaleCase locale, TBuffer& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const UCS4Char c = s[i];
    out.Reserve(3);
    if (locale == lcTurkish && c == U'i') {
      out.Push(0x0130);
      continue;
    }
    if (locale == lcLithuanian && c == kCombiningDot &&
        AfterBase(s, i, [](UCS4Char b) { return Flag(b, detail::kSoftDotted); })) {
      continue;
    }
    const TCaseRecord& r = CaseOf(c);
    PushFull(out, c, r.upper, r.fullUpper);
  }
}

// 1 where case folding keeps `c` (below kSafeLimit), without a branch.
inline std::uint32_t FoldSameBit(UCS4Char c) noexcept {
  return static_cast<std::uint32_t>(c < kSafeLimit) & (kFoldSame[(c & (kSafeLimit - 1)) >> 5] >> (c & 31));
}

template <bool Turkish>
void FoldRun(std::span<const UCS4Char> s, TBuffer& out) {
  const UCS4Char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Room for the rest plus some expansions (sized once for the common
    // case: growing a large buffer costs fresh pages); the loop below writes
    // through a local pointer and stops three short of the room's end.
    out.Reserve(n - i + (n - i) / 8 + 64);
    UCS4Char* const begin = out.data() + out.size();
    UCS4Char* to = begin;
    UCS4Char* const limit = out.data() + out.Capacity() - 3;
    for (; i < n && to <= limit; ++i) {
      const UCS4Char c = p[i];
      // ASCII (A-Z lowered) and code points folding keeps: one branch.
      std::uint32_t plain = static_cast<std::uint32_t>(c < 0x80) | FoldSameBit(c);
      if constexpr (Turkish) plain &= static_cast<std::uint32_t>(c != U'I');
      if (plain != 0) [[likely]] {
        *to++ = c + (static_cast<UCS4Char>(c - U'A' < 26) << 5);
        continue;
      }
      if (Turkish && (c == U'I' || c == 0x0130)) {
        *to++ = c == U'I' ? 0x0131 : U'i';
        continue;
      }
      const TCaseRecord& r = CaseOf(c);
      if (r.fullFold == 0) {
        *to++ = c + static_cast<UCS4Char>(r.fold);
        continue;
      }
      const UCS4Char* seq = kCaseSeq + r.fullFold;
      for (UCS4Char k = 1; k <= seq[0]; ++k) *to++ = seq[k];
    }
    out.Shrink(out.size() + static_cast<std::size_t>(to - begin));
  }
}

void FoldInto(std::span<const UCS4Char> s, TU4LocaleCase locale, TBuffer& out) {
  if (locale == lcTurkish) {
    FoldRun<true>(s, out);
  } else {
    FoldRun<false>(s, out);
  }
}

template <class TMap>
IU4String* MapCase(const IU4String* S, TU4LocaleCase locale, TMap map) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints source(S);
  TBuffer out;
  map(source.span(), locale, out);
  return NewString(out.span());
}

// NFD(fold(NFD(x))), the key of the caseless order.
std::span<const UCS4Char> CaselessKey(std::span<const UCS4Char> in, TBuffer& first, TBuffer& folded, TBuffer& last) {
  const std::span<const UCS4Char> decomposed = NormalizedView<nfD>(in, first);
  FoldInto(decomposed, lcDefault, folded);
  return NormalizedView<nfD>(folded.span(), last);
}

std::int32_t CompareSpans(std::span<const UCS4Char> a, std::span<const UCS4Char> b) {
  const std::size_t diff = detail::FirstDifference(a, b);
  if (diff < a.size() && diff < b.size()) return a[diff] < b[diff] ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

IU4String* U4Normalize(const IU4String* S, TU4NormForm Form) {
  if (S == nullptr) return nullptr;
  const detail::TCodePoints source(S);
  TBuffer buffer;
  return NewString(NormalizedView(source.span(), Form, buffer));
}

bool U4IsNormalized(const IU4String* S, TU4NormForm Form) {
  const detail::TCodePoints source(S);
  switch (Form) {
    case nfC:
      return NormalizeText<nfC, true>(source.span(), nullptr);
    case nfD:
      return NormalizeText<nfD, true>(source.span(), nullptr);
    case nfKC:
      return NormalizeText<nfKC, true>(source.span(), nullptr);
    case nfKD:
      return NormalizeText<nfKD, true>(source.span(), nullptr);
  }
  throw ERangeError();
}

IU4String* U4CaseFold(const IU4String* S) { return U4CaseFold(S, lcDefault); }

IU4String* U4CaseFold(const IU4String* S, TU4LocaleCase Locale) { return MapCase(S, Locale, FoldInto); }

IU4String* U4FullLower(const IU4String* S, TU4LocaleCase Locale) { return MapCase(S, Locale, LowerInto); }

IU4String* U4FullUpper(const IU4String* S, TU4LocaleCase Locale) { return MapCase(S, Locale, UpperInto); }

bool U4CanonicallyEqual(const IU4String* A, const IU4String* B) {
  const detail::TCodePoints a(A);
  const detail::TCodePoints b(B);
  TBuffer bufferA;
  TBuffer bufferB;
  return CompareSpans(NormalizedView<nfD>(a.span(), bufferA), NormalizedView<nfD>(b.span(), bufferB)) == 0;
}

std::int32_t U4CompareCaseless(const IU4String* A, const IU4String* B) {
  const detail::TCodePoints a(A);
  const detail::TCodePoints b(B);
  TBuffer firstA, foldedA, lastA, firstB, foldedB, lastB;
  return CompareSpans(CaselessKey(a.span(), firstA, foldedA, lastA), CaselessKey(b.span(), firstB, foldedB, lastB));
}

}  // namespace u4
