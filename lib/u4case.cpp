#include "u4case.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

// Sections, each with its helpers right above its public functions:
//   Case conversion   U4CharToLower/Upper with a locale, U4ToLower/Upper, U4SwapCase
//   Predicates        U4IsUpper, U4IsLower, U4IsLetter, U4IsDigit, U4IsLetterOrDigit
//   Comparators       U4CompareOrdinal, ...IgnoreCase, ...Natural, ...Dictionary
//   Sorting           U4Sort*, U4StableSort, U4BinarySearch, U4LowerBound, U4IsSorted,
//                     U4ArraysEqual
//   Internal          table look-ups and the sort ranges the tests reach

namespace u4 {

// U4SimpleCaseMap, U4SpecialUpperMap and the delta tables of detail.
#include "u4case_tables.inc"

namespace {

constexpr UCS4Char kLastTableChar = 0xFFFF;
constexpr std::int32_t kSimpleRows = static_cast<std::int32_t>(std::size(U4SimpleCaseMap));
constexpr std::int32_t kSpecialRows = static_cast<std::int32_t>(std::size(U4SpecialUpperMap));

static_assert(kSimpleRows == 2375 && kSpecialRows == 40);

}  // namespace

// ---------------------------------------------------------------------------
// Case conversion

namespace {

// One bit per code point up to U+FFFF: set where U4SpecialUpperMap has a row,
// so that the string conversion searches that table only for its 40 keys.
struct TExpansionBits {
  std::array<std::uint64_t, (kLastTableChar + 1) / 64> words{};
};

constexpr TExpansionBits MakeExpansionBits() {
  TExpansionBits bits;
  for (const auto& row : U4SpecialUpperMap) bits.words[row[0] >> 6] |= std::uint64_t{1} << (row[0] & 63);
  return bits;
}

constexpr TExpansionBits kExpansionBits = MakeExpansionBits();

inline bool HasExpansion(UCS4Char C) {
  return C <= kLastTableChar && ((kExpansionBits.words[C >> 6] >> (C & 63)) & 1) != 0;
}

// The working array of a conversion: on the stack for short strings, so that
// they cost no allocation besides their result.
class TWorkArray {
 public:
  explicit TWorkArray(std::size_t capacity) : FData(FLocal), FCapacity(kLocalCapacity) {
    if (capacity > kLocalCapacity) {
      FHeap = std::make_unique_for_overwrite<UCS4Char[]>(capacity);
      FData = FHeap.get();
      FCapacity = capacity;
    }
  }
  TWorkArray(const TWorkArray&) = delete;
  TWorkArray& operator=(const TWorkArray&) = delete;

  UCS4Char* data() noexcept { return FData; }
  std::size_t capacity() const noexcept { return FCapacity; }

  // Takes room for `capacity` code points, keeping the first `used`.
  void Grow(std::size_t used, std::size_t capacity) {
    if (capacity <= FCapacity) return;
    auto bigger = std::make_unique_for_overwrite<UCS4Char[]>(capacity);
    std::memcpy(bigger.get(), FData, used * sizeof(UCS4Char));
    FHeap = std::move(bigger);
    FData = FHeap.get();
    FCapacity = capacity;
  }

 private:
  static constexpr std::size_t kLocalCapacity = 256;
  UCS4Char FLocal[kLocalCapacity];  // left uninitialised on purpose
  std::unique_ptr<UCS4Char[]> FHeap;
  UCS4Char* FData;
  std::size_t FCapacity;
};

template <bool Turkish>
void LowerRun(const detail::TCodePoints& source, UCS4Char* out) {
  const UCS4Char* in = source.data();
  const std::size_t n = source.size();
  for (std::size_t i = 0; i < n; ++i) {
    const UCS4Char c = in[i];
    if constexpr (Turkish) {
      if (c == 0x0049) {
        out[i] = 0x0131;
        continue;
      }
    }
    out[i] = U4CharToLower(c);
  }
}

// Upper-cases `source` into `work` and returns the number of code points
// written. Keeps room for at least one code point per source code point still
// to come, so only an expansion needs to check the capacity.
template <bool Turkish>
std::size_t UpperRun(const detail::TCodePoints& source, TWorkArray& work) {
  const UCS4Char* in = source.data();
  const std::size_t n = source.size();
  UCS4Char* out = work.data();
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const UCS4Char c = in[i];
    // The expansion map comes first, in every locale. Its keys are rare, so
    // this branch is well predicted (a test on the simple mapping is not).
    if (HasExpansion(c)) [[unlikely]] {
      UCS4Char expansion[3];
      const auto k = static_cast<std::size_t>(U4FindSpecialUpper(c, expansion));
      const std::size_t needed = count + k + (n - i - 1);
      if (needed > work.capacity()) {
        // 3n is the most any source can need.
        work.Grow(count, std::min(std::max(needed, 2 * work.capacity()), 3 * n));
        out = work.data();
      }
      std::memcpy(out + count, expansion, k * sizeof(UCS4Char));
      count += k;
      continue;
    }
    UCS4Char upper = U4CharToUpper(c);
    if constexpr (Turkish) {
      if (c == 0x0069) upper = 0x0130;
    }
    out[count++] = upper;
  }
  return count;
}

}  // namespace

UCS4Char U4CharToLower(UCS4Char C, TU4LocaleCase Locale) {
  if (Locale == lcTurkish) {
    if (C == 0x0049) return 0x0131;
    if (C == 0x0130) return 0x0069;
  }
  return U4CharToLower(C);
}

UCS4Char U4CharToUpper(UCS4Char C, TU4LocaleCase Locale) {
  if (Locale == lcTurkish) {
    if (C == 0x0069) return 0x0130;
    if (C == 0x0131) return 0x0049;
  }
  return U4CharToUpper(C);
}

IU4String* U4ToLower(const IU4String* S) { return U4ToLower(S, lcDefault); }

IU4String* U4ToLower(const IU4String* S, TU4LocaleCase Locale) {
  const detail::TCodePoints source(S);
  if (source.empty()) return nullptr;
  TWorkArray work(source.size());
  if (Locale == lcTurkish) {
    LowerRun<true>(source, work.data());
  } else {
    LowerRun<false>(source, work.data());
  }
  return U4FromBuffer(work.data(), source.size());
}

IU4String* U4ToUpper(const IU4String* S) { return U4ToUpper(S, lcDefault); }

IU4String* U4ToUpper(const IU4String* S, TU4LocaleCase Locale) {
  const detail::TCodePoints source(S);
  if (source.empty()) return nullptr;
  // Room for the common case, where expansions are rare; UpperRun takes more
  // when they are not. Reserving twice the source instead would put every
  // large call past the allocator's reuse of freed blocks, so that each one
  // pays for mapping fresh pages.
  TWorkArray work(std::size_t{source.size()} + source.size() / 8 + 4);
  const std::size_t count = Locale == lcTurkish ? UpperRun<true>(source, work) : UpperRun<false>(source, work);
  return U4FromArray({work.data(), count});
}

IU4String* U4SwapCase(const IU4String* S) {
  const detail::TCodePoints source(S);
  if (source.empty()) return nullptr;
  TWorkArray work(source.size());
  UCS4Char* out = work.data();
  for (std::uint32_t i = 0; i < source.size(); ++i) {
    const UCS4Char c = source[i];
    const UCS4Char lower = U4CharToLower(c);
    const UCS4Char upper = U4CharToUpper(c);
    // A title-case letter differs from both of its mappings and stays.
    out[i] = c == upper ? lower : c == lower ? upper : c;
  }
  return U4FromArray({out, source.size()});
}

// ---------------------------------------------------------------------------
// Predicates

bool U4IsUpper(UCS4Char C) { return U4CharToLower(C) != C; }

bool U4IsLower(UCS4Char C) { return U4CharToUpper(C) != C && U4CharToLower(C) == C; }

bool U4IsLetter(UCS4Char C) { return U4IsUpper(C) || U4IsLower(C); }

bool U4IsDigit(UCS4Char C) { return C >= 0x0030 && C <= 0x0039; }

bool U4IsLetterOrDigit(UCS4Char C) { return U4IsLetter(C) || U4IsDigit(C); }

// ---------------------------------------------------------------------------
// Comparators

namespace {

// A string's code points as the comparators read them, without allocating:
// straight from the storage block when the string exposes one whose count
// word agrees with Length, one GetChar call at a time otherwise.
class TCharReader {
 public:
  explicit TCharReader(const IU4String* s) {
    if (s == nullptr) return;
    FSize = detail::CheckedU32(s->Length());
    if (FSize == 0) return;
    if (pu4char block = s->Data(); block != nullptr && block[0] == FSize) {
      FBlock = block + 1;
    } else {
      FSource = s;
    }
  }
  TCharReader(const TCharReader&) = delete;
  TCharReader& operator=(const TCharReader&) = delete;

  // True when every code point can be read from the block (or there is none).
  bool Direct() const noexcept { return FSource == nullptr; }
  const UCS4Char* Block() const noexcept { return FBlock; }
  std::uint32_t size() const noexcept { return FSize; }
  UCS4Char operator[](std::uint32_t i) const { return FSource == nullptr ? FBlock[i] : FSource->GetChar(i); }

 private:
  const UCS4Char* FBlock = nullptr;
  const IU4String* FSource = nullptr;
  std::uint32_t FSize = 0;
};

// The run of a reader whose code points all sit in its block.
class TBlockRun {
 public:
  explicit TBlockRun(const TCharReader& reader) noexcept : FBlock(reader.Block()), FSize(reader.size()) {}
  std::uint32_t size() const noexcept { return FSize; }
  UCS4Char operator[](std::uint32_t i) const noexcept { return FBlock[i]; }

 private:
  const UCS4Char* FBlock;
  std::uint32_t FSize;
};

// Runs `compare` over the code points of `A` and `B`: on the bare blocks when
// both strings expose them (the usual case), through the readers otherwise.
template <typename TCompare>
[[gnu::always_inline]] inline std::int32_t CompareStrings(const IU4String* A, const IU4String* B, TCompare compare) {
  const TCharReader a(A);
  const TCharReader b(B);
  if (a.Direct() && b.Direct()) return compare(TBlockRun(a), TBlockRun(b));
  return compare(a, b);
}

template <typename T>
constexpr std::int32_t Sign(T a, T b) noexcept {
  return a < b ? -1 : (a > b ? 1 : 0);
}

constexpr bool IsAsciiDigit(UCS4Char C) noexcept { return C >= 0x0030 && C <= 0x0039; }

constexpr bool IsAsciiPunctuation(UCS4Char C) noexcept {
  return (C >= 0x0021 && C <= 0x002F) || (C >= 0x003A && C <= 0x0040) || (C >= 0x005B && C <= 0x0060) ||
         (C >= 0x007B && C <= 0x007E);
}

inline std::uint32_t SortKey(UCS4Char C) {
  if (C == 0x0020) return 0x1000;
  if (C == 0x0009) return 0x1001;
  if (IsAsciiPunctuation(C)) return C + 0x2000;
  if (IsAsciiDigit(C)) return C + 0x3000;
  const UCS4Char lower = U4CharToLower(C);
  if (lower >= 0xFFFF0000) throw ERangeError();
  return lower + 0x10000;
}

// Ordinal and case-blind comparison share one loop: equal code points pass
// either way, and only a difference asks whether case counts.
template <bool IgnoreCase, typename TA, typename TB>
[[gnu::always_inline]] inline std::int32_t CompareCodePointRuns(const TA& a, const TB& b) {
  const std::uint32_t common = std::min(a.size(), b.size());
  for (std::uint32_t i = 0; i < common; ++i) {
    const UCS4Char x = a[i];
    const UCS4Char y = b[i];
    if (x == y) continue;
    if constexpr (IgnoreCase) {
      const UCS4Char lowerX = U4CharToLower(x);
      const UCS4Char lowerY = U4CharToLower(y);
      if (lowerX != lowerY) return lowerX < lowerY ? -1 : 1;
    } else {
      return x < y ? -1 : 1;
    }
  }
  return Sign(a.size(), b.size());
}

// A run of ASCII digits: its length and the leading zeros within it.
struct TDigitRun {
  std::uint32_t length;
  std::uint32_t zeros;
};

template <typename T>
TDigitRun MeasureDigitRun(const T& s, std::uint32_t start) {
  std::uint32_t end = start;
  while (end < s.size() && IsAsciiDigit(s[end])) ++end;
  std::uint32_t p = start;
  while (p < end && s[p] == 0x0030) ++p;
  return {end - start, p - start};
}

// Compares the digit runs at `i` in `a` and `j` in `b` by their exact value,
// then by length, in one pass: past the leading zeros, the run with more
// digits is the greater, and between runs of as many digits the first digit
// that differs decides. When the runs are alike, moves both positions past
// them and returns 0.
template <typename TA, typename TB>
[[gnu::always_inline]] inline std::int32_t CompareDigitRuns(const TA& a, std::uint32_t& i, const TB& b,
                                                            std::uint32_t& j) {
  std::uint32_t p = i;
  std::uint32_t q = j;
  while (p < a.size() && a[p] == 0x0030) ++p;
  while (q < b.size() && b[q] == 0x0030) ++q;
  std::int32_t firstDifference = 0;
  for (;; ++p, ++q) {
    // Past the end reads as 0, which is not a digit.
    const UCS4Char x = p < a.size() ? a[p] : 0;
    const UCS4Char y = q < b.size() ? b[q] : 0;
    const bool moreA = IsAsciiDigit(x);
    const bool moreB = IsAsciiDigit(y);
    if (moreA != moreB) return moreA ? 1 : -1;
    if (!moreA) break;
    if (firstDifference == 0 && x != y) firstDifference = x < y ? -1 : 1;
  }
  if (firstDifference != 0) return firstDifference;
  if (p - i != q - j) return p - i < q - j ? -1 : 1;
  i = p;
  j = q;
  return 0;
}

template <bool IgnoreCase, typename TA, typename TB>
[[gnu::always_inline]] inline std::int32_t CompareNaturalRuns(const TA& a, const TB& b) {
  std::uint32_t i = 0;
  std::uint32_t j = 0;
  while (i < a.size() && j < b.size()) {
    const UCS4Char x = a[i];
    const UCS4Char y = b[j];
    if (IsAsciiDigit(x) && IsAsciiDigit(y)) {
      if (const std::int32_t order = CompareDigitRuns(a, i, b, j); order != 0) return order;
      continue;
    }
    if (x != y) {
      const UCS4Char lowerX = U4CharToLower(x);
      const UCS4Char lowerY = U4CharToLower(y);
      if (lowerX != lowerY) return lowerX < lowerY ? -1 : 1;
      // Two case forms of one letter: unless case is ignored, the first such
      // difference decides, by code point.
      if constexpr (!IgnoreCase) return x < y ? -1 : 1;
    }
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

template <typename TA, typename TB>
[[gnu::always_inline]] inline std::int32_t CompareDictionaryRuns(const TA& a, const TB& b) {
  const std::uint32_t common = std::min(a.size(), b.size());
  for (std::uint32_t i = 0; i < common; ++i) {
    const UCS4Char x = a[i];
    const UCS4Char y = b[i];
    // Keyed even when equal, so that a value without a key raises wherever
    // it stands before the first difference.
    const std::uint32_t keyX = SortKey(x);
    const std::uint32_t keyY = SortKey(y);
    if (keyX != keyY) return keyX < keyY ? -1 : 1;
    if (x == y) continue;
    // Same key: the code point that is its own lower-case form orders after
    // the other (upper case first). Pairs where both or neither are, such as
    // U+004B and the Kelvin sign U+212A, order by code point, so that the
    // order stays antisymmetric.
    const bool xIsLower = U4CharToLower(x) == x;
    const bool yIsLower = U4CharToLower(y) == y;
    if (xIsLower != yIsLower) return xIsLower ? 1 : -1;
    return x < y ? -1 : 1;
  }
  return Sign(a.size(), b.size());
}

// The comparators' cores as types, so that the sorts can inline them.
template <bool IgnoreCase>
struct TCodePointRuns {
  template <typename TA, typename TB>
  std::int32_t operator()(const TA& a, const TB& b) const {
    return CompareCodePointRuns<IgnoreCase>(a, b);
  }
};
using TOrdinalRuns = TCodePointRuns<false>;
using TIgnoreCaseRuns = TCodePointRuns<true>;
template <bool IgnoreCase>
struct TNaturalRuns {
  template <typename TA, typename TB>
  std::int32_t operator()(const TA& a, const TB& b) const {
    return CompareNaturalRuns<IgnoreCase>(a, b);
  }
};
struct TDictionaryRuns {
  template <typename TA, typename TB>
  std::int32_t operator()(const TA& a, const TB& b) const {
    return CompareDictionaryRuns(a, b);
  }
};

}  // namespace

std::int32_t U4CompareOrdinal(const IU4String* A, const IU4String* B) { return CompareStrings(A, B, TOrdinalRuns{}); }

std::int32_t U4CompareIgnoreCase(const IU4String* A, const IU4String* B) {
  return CompareStrings(A, B, TIgnoreCaseRuns{});
}

std::int32_t U4CompareNatural(const IU4String* A, const IU4String* B) {
  return CompareStrings(A, B, TNaturalRuns<false>{});
}

std::int32_t U4CompareNaturalIgnoreCase(const IU4String* A, const IU4String* B) {
  return CompareStrings(A, B, TNaturalRuns<true>{});
}

std::int32_t U4CompareDictionary(const IU4String* A, const IU4String* B) {
  return CompareStrings(A, B, TDictionaryRuns{});
}

// ---------------------------------------------------------------------------
// Sorting and searching string arrays

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void ThrowRangeError() { throw ERangeError(); }

// Checked element access: a position outside the array raises ERangeError.
template <typename TArray>
inline auto& At(TArray& Arr, std::int64_t position) {
  if (position < 0 || static_cast<std::uint64_t>(position) >= Arr.size()) [[unlikely]]
    ThrowRangeError();
  return Arr[static_cast<std::size_t>(position)];
}

// How many elements ahead of a partition scan to prefetch.
constexpr std::int64_t kPrefetchDistance = 8;

// A comparison waits first on a string's object and then on its storage
// block, which the allocator usually puts right after it: start loading both
// for the element a scan will reach a few steps on. Only a hint; positions
// outside the array and null elements are skipped. Always inlined: as a
// call, g++ takes it for one without effect and drops it.
[[gnu::always_inline]] inline void PrefetchElement(const TU4StringArray& Arr, std::int64_t position) {
  if (const auto p = static_cast<std::uint64_t>(position); p < Arr.size() && Arr[p] != nullptr) {
    const auto* object = reinterpret_cast<const char*>(Arr[p]);
    __builtin_prefetch(object);
    __builtin_prefetch(object + 64);
  }
}

// The last position of `Arr` (-1 when empty); positions are signed 32-bit.
std::int32_t LastPosition(const TU4StringArray& Arr) {
  return detail::CheckedI32(static_cast<std::int64_t>(Arr.size()) - 1);
}

// How a partition compares its elements with the pivot. For a comparator
// given as a function, each comparison is a call Cmp(element, pivot).
struct TCallOrder {
  TU4CompareFunc Cmp;
  auto Against(const IU4String* pivot) const {
    return [cmp = Cmp, pivot](const IU4String* element) { return cmp(element, pivot); };
  }
};

// For the library's own comparators (TRuns compares two runs of code
// points), the pivot's code points are located once per partition instead of
// at every comparison; the results are those of the comparator.
template <typename TRuns>
struct TRunsOrder {
  class TAgainstPivot {
   public:
    explicit TAgainstPivot(const IU4String* pivot) : FPivot(pivot) {}
    std::int32_t operator()(const IU4String* element) const {
      const TCharReader e(element);
      if (e.Direct() && FPivot.Direct()) return TRuns{}(TBlockRun(e), TBlockRun(FPivot));
      return TRuns{}(e, FPivot);
    }

   private:
    TCharReader FPivot;
  };
  TAgainstPivot Against(const IU4String* pivot) const { return TAgainstPivot(pivot); }
};

// Positions run in 64 bits inside the sorts, so that a scan one past either
// end of the largest array is still a number the checked access rejects.
template <typename TOrder>
void QuickSortRange(TU4StringArray& Arr, std::int64_t L, std::int64_t R, const TOrder& Order) {
  while (L < R) {
    std::int64_t i = L;
    std::int64_t j = R;
    IU4String* const pivot = At(Arr, (L + R) / 2);
    const auto againstPivot = Order.Against(pivot);
    // A consistent comparator keeps both scans inside L..R: the pivot, and
    // every element swapped past a scan, stop it. One that answers otherwise
    // is refused there, since a range could come round again unchanged and
    // the sort would never end.
    const auto inRange = [&Arr, L, R](std::int64_t p) -> IU4String*& {
      if (p < L || p > R) ThrowRangeError();
      return At(Arr, p);
    };
    do {
      while (PrefetchElement(Arr, i + kPrefetchDistance), againstPivot(inRange(i)) < 0) ++i;
      while (PrefetchElement(Arr, j - kPrefetchDistance), againstPivot(inRange(j)) > 0) --j;
      if (i <= j) {
        if (i < j) std::swap(At(Arr, i), At(Arr, j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller part, loop on the larger: logarithmic depth.
    if (j - L < R - i) {
      if (L < j) QuickSortRange(Arr, L, j, Order);
      L = i;
    } else {
      if (i < R) QuickSortRange(Arr, i, R, Order);
      R = j;
    }
  }
}

template <typename TOrder>
void SortWith(TU4StringArray& Arr, const TOrder& Order) {
  const std::int32_t last = LastPosition(Arr);
  if (last < 1) return;
  QuickSortRange(Arr, 0, last, Order);
}

void MergeSortRange(TU4StringArray& Arr, TU4StringArray& Tmp, std::int64_t L, std::int64_t R, TU4CompareFunc Cmp) {
  if (L >= R) return;
  const std::int64_t M = (L + R) / 2;
  MergeSortRange(Arr, Tmp, L, M, Cmp);
  MergeSortRange(Arr, Tmp, M + 1, R, Cmp);
  std::int64_t i = L;
  std::int64_t j = M + 1;
  std::int64_t k = L;
  // Ties take the left run: that keeps the sort stable.
  while (i <= M && j <= R) {
    if (Cmp(At(Arr, i), At(Arr, j)) <= 0) {
      At(Tmp, k) = At(Arr, i++);
    } else {
      At(Tmp, k) = At(Arr, j++);
    }
    ++k;
  }
  while (i <= M) At(Tmp, k++) = At(Arr, i++);
  while (j <= R) At(Tmp, k++) = At(Arr, j++);
  // The array changes only here, after the last comparison of this merge.
  for (std::int64_t p = L; p <= R; ++p) At(Arr, p) = At(Tmp, p);
}

}  // namespace

void U4Sort(TU4StringArray& Arr, TU4CompareFunc Cmp) { SortWith(Arr, TCallOrder{Cmp}); }

void U4SortOrdinal(TU4StringArray& Arr) { SortWith(Arr, TRunsOrder<TOrdinalRuns>{}); }

void U4SortIgnoreCase(TU4StringArray& Arr) { SortWith(Arr, TRunsOrder<TIgnoreCaseRuns>{}); }

void U4SortNatural(TU4StringArray& Arr) { SortWith(Arr, TRunsOrder<TNaturalRuns<false>>{}); }

void U4SortNaturalIgnoreCase(TU4StringArray& Arr) { SortWith(Arr, TRunsOrder<TNaturalRuns<true>>{}); }

void U4SortDictionary(TU4StringArray& Arr) { SortWith(Arr, TRunsOrder<TDictionaryRuns>{}); }

void U4StableSort(TU4StringArray& Arr, TU4CompareFunc Cmp) {
  const std::int32_t last = LastPosition(Arr);
  if (last < 1) return;
  TU4StringArray scratch(Arr.size());
  MergeSortRange(Arr, scratch, 0, last, Cmp);
}

std::int32_t U4BinarySearch(const TU4StringArray& Arr, const IU4String* Value, TU4CompareFunc Cmp) {
  std::int64_t lo = 0;
  std::int64_t hi = LastPosition(Arr);
  while (lo <= hi) {
    const std::int64_t mid = (lo + hi) / 2;
    const std::int32_t order = Cmp(At(Arr, mid), Value);
    if (order == 0) return static_cast<std::int32_t>(mid);
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

std::int32_t U4LowerBound(const TU4StringArray& Arr, const IU4String* Value, TU4CompareFunc Cmp) {
  std::int64_t lo = 0;
  std::int64_t hi = detail::CheckedI32(Arr.size());
  while (lo < hi) {
    const std::int64_t mid = (lo + hi) / 2;
    if (Cmp(At(Arr, mid), Value) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return static_cast<std::int32_t>(lo);
}

bool U4IsSorted(const TU4StringArray& Arr, TU4CompareFunc Cmp) {
  const std::int32_t last = LastPosition(Arr);
  for (std::int64_t i = 1; i <= last; ++i) {
    if (Cmp(At(Arr, i - 1), At(Arr, i)) > 0) return false;
  }
  return true;
}

bool U4ArraysEqual(const TU4StringArray& A, const TU4StringArray& B) {
  const std::int32_t last = LastPosition(A);
  if (LastPosition(B) != last) return false;
  for (std::int64_t i = 0; i <= last; ++i) {
    const IU4String* x = At(A, i);
    const IU4String* y = At(B, i);
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x != nullptr && !x->Equals(y)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Internal

std::int32_t U4FindSimpleCase(UCS4Char C) {
  std::int32_t lo = 0;
  std::int32_t hi = kSimpleRows - 1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const UCS4Char key = U4SimpleCaseMap[mid][0];
    if (key == C) return mid;
    if (key < C) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

std::int32_t U4FindSpecialUpper(UCS4Char C, std::span<UCS4Char> out) {
  std::int32_t lo = 0;
  std::int32_t hi = kSpecialRows - 1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const auto& row = U4SpecialUpperMap[mid];
    if (row[0] < C) {
      lo = mid + 1;
    } else if (row[0] > C) {
      hi = mid - 1;
    } else {
      std::size_t written = 0;
      for (std::size_t field = 1; field <= 3 && row[field] != 0; ++field) {
        if (written >= out.size()) throw ERangeError();
        out[written++] = row[field];
      }
      return static_cast<std::int32_t>(written);
    }
  }
  return 0;
}

bool U4ReadDigitRun(const IU4String* S, std::uint32_t start, std::uint64_t& value, std::uint32_t& length) {
  value = 0;
  length = 0;
  if (S == nullptr) return false;
  const TCharReader s(S);
  const TDigitRun run = MeasureDigitRun(s, start);
  if (run.length == 0) return false;
  length = run.length;
  // Wraps modulo 2^64 by design: the value of a long run is not exact.
  for (std::uint32_t p = start + run.zeros; p < start + run.length; ++p) value = value * 10 + (s[p] - 0x0030);
  return true;
}

std::uint32_t U4CharSortKey(UCS4Char C) { return SortKey(C); }

void U4QuickSortRange(TU4StringArray& Arr, std::int32_t L, std::int32_t R, TU4CompareFunc Cmp) {
  QuickSortRange(Arr, L, R, TCallOrder{Cmp});
}

void U4MergeSortRange(TU4StringArray& Arr, TU4StringArray& Tmp, std::int32_t L, std::int32_t R, TU4CompareFunc Cmp) {
  MergeSortRange(Arr, Tmp, L, R, Cmp);
}

}  // namespace u4
