#include "u4case.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

namespace u4 {

// U4SimpleCaseMap, U4SpecialUpperMap and the delta tables of detail.
#include "u4case_tables.inc"

namespace {

constexpr UCS4Char kLastTableChar = 0xFFFF;
constexpr std::int32_t kSimpleRows = static_cast<std::int32_t>(std::size(U4SimpleCaseMap));
constexpr std::int32_t kSpecialRows = static_cast<std::int32_t>(std::size(U4SpecialUpperMap));

static_assert(kSimpleRows == 2375 && kSpecialRows == 40);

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
  const std::size_t count =
      Locale == lcTurkish ? UpperRun<true>(source, work) : UpperRun<false>(source, work);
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

bool U4IsUpper(UCS4Char C) { return U4CharToLower(C) != C; }

bool U4IsLower(UCS4Char C) { return U4CharToUpper(C) != C && U4CharToLower(C) == C; }

bool U4IsLetter(UCS4Char C) { return U4IsUpper(C) || U4IsLower(C); }

bool U4IsDigit(UCS4Char C) { return C >= 0x0030 && C <= 0x0039; }

bool U4IsLetterOrDigit(UCS4Char C) { return U4IsLetter(C) || U4IsDigit(C); }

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

}  // namespace u4
