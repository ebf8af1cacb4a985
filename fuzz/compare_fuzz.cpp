// The five comparators: each agrees with a plain model (natural order with
// digit runs compared by exact value, dictionary order breaking ties between
// two case forms by code point when both or neither is its own lower case),
// returns -1, 0 or 1, reads null as the empty string, and is a true order on
// every triple: antisymmetric and transitive. Sorting an array with each
// gives a sorted permutation (the stable sort keeps equal elements in input
// order), and the searches agree with a linear scan. With a comparator that
// answers at random, the sorts and searches still stay inside the array.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using std::u32string;
using u4::UCS4Char;

// Case forms that share a lower-case mapping or a sort key (K, k and the
// Kelvin sign; the three forms of DZ with caron; sharp s and its capital;
// sigma and final sigma; dotted and dotless i), digits, separators and the
// classes of the dictionary order.
constexpr std::u32string_view kAlphabet =
    U"0019aAbBkK\u212A\u01C4\u01C5\u01C6\u00DF\u1E9E\u03A3\u03C3\u03C2iI\u0130\u0131 \t\n-._\u007F\u00E9\u00C9";

bool IsDigit(UCS4Char c) { return c >= U'0' && c <= U'9'; }

UCS4Char Lower(UCS4Char c) { return u4::U4CharToLower(c); }

using u4test::ModelIgnoreCase;
using u4test::ModelOrdinal;

// The run of digits at `i`: its length, and its digits without leading zeros.
std::size_t DigitRun(const u32string& s, std::size_t i, u32string& significant) {
  std::size_t end = i;
  while (end < s.size() && IsDigit(s[end])) ++end;
  std::size_t first = i;
  while (first < end && s[first] == U'0') ++first;
  significant = s.substr(first, end - first);
  return end - i;
}

int ModelNatural(const u32string& a, const u32string& b, bool ignoreCase) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const UCS4Char ca = a[i], cb = b[j];
    if (IsDigit(ca) && IsDigit(cb)) {
      u32string va, vb;
      const std::size_t la = DigitRun(a, i, va), lb = DigitRun(b, j, vb);
      // Exact values: more significant digits is larger, else digit by digit.
      if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
      if (va != vb) return va < vb ? -1 : 1;
      if (la != lb) return la < lb ? -1 : 1;
      i += la;
      j += lb;
      continue;
    }
    if (ca != cb) {
      const UCS4Char fa = Lower(ca), fb = Lower(cb);
      if (fa != fb) return fa < fb ? -1 : 1;
      if (!ignoreCase) return ca < cb ? -1 : 1;
    }
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

// The dictionary key, or nullopt where it does not fit 32 bits.
std::optional<UCS4Char> Key(UCS4Char c) {
  if (c == U' ') return 0x1000;
  if (c == U'\t') return 0x1001;
  if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) {
    return c + 0x2000;
  }
  if (IsDigit(c)) return c + 0x3000;
  if (Lower(c) >= 0xFFFF0000u) return std::nullopt;
  return Lower(c) + 0x10000;
}

// nullopt where the comparator must raise: a key that does not fit is met
// before the first difference.
std::optional<int> ModelDictionary(const u32string& a, const u32string& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const auto ka = Key(a[i]), kb = Key(b[i]);
    if (!ka || !kb) return std::nullopt;
    if (*ka != *kb) return *ka < *kb ? -1 : 1;
    if (a[i] != b[i]) {
      const bool aLower = a[i] == Lower(a[i]), bLower = b[i] == Lower(b[i]);
      if (aLower != bLower) return aLower ? 1 : -1;  // upper case first
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return u4test::ModelSign(static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size()));
}

struct TComparator {
  const char* name;
  u4::TU4CompareFunc compare;
  void (*sort)(u4::TU4StringArray&);
};

constexpr TComparator kComparators[] = {
    {"ordinal", u4::U4CompareOrdinal, u4::U4SortOrdinal},
    {"ignore case", u4::U4CompareIgnoreCase, u4::U4SortIgnoreCase},
    {"natural", u4::U4CompareNatural, u4::U4SortNatural},
    {"natural ignore case", u4::U4CompareNaturalIgnoreCase, u4::U4SortNaturalIgnoreCase},
    {"dictionary", u4::U4CompareDictionary, u4::U4SortDictionary},
};

std::optional<int> Model(std::size_t comparator, const u32string& a, const u32string& b) {
  switch (comparator) {
    case 0:
      return ModelOrdinal(a, b);
    case 1:
      return ModelIgnoreCase(a, b);
    case 2:
      return ModelNatural(a, b, false);
    case 3:
      return ModelNatural(a, b, true);
    default:
      return ModelDictionary(a, b);
  }
}

// A text of up to 24 code points: letters and digits from the alphabet, now
// and then a long run of digits (past 2^64) or any 32-bit value.
u32string NextText(fuzz::TInput& in) {
  u32string out;
  const std::size_t length = in.Byte() % 25;
  for (std::size_t i = 0; i < length && !in.Done(); ++i) {
    const std::uint8_t b = in.Byte();
    if (b == 0xFE) {
      const std::size_t digits = in.Byte() % 41;
      for (std::size_t d = 0; d < digits; ++d) out.push_back(static_cast<char32_t>(U'0' + in.Byte() % 10));
    } else if (b == 0xFF) {
      out.push_back(in.Take<std::uint32_t>());
    } else {
      out.push_back(kAlphabet[b % kAlphabet.size()]);
    }
  }
  return out;
}

// A comparator that orders nothing consistently: its answers are the
// fuzzer's bytes. The sorts and searches must still stay inside the array.
// Past a generous number of calls it stops the sort, which then never ends.
const std::uint8_t* gAnswers = nullptr;
std::size_t gAnswerCount = 0;
std::size_t gAnswerAt = 0;
constexpr std::size_t kMaxCalls = 100000;
struct TEndless {};

std::int32_t Inconsistent(const u4::IU4String*, const u4::IU4String*) {
  if (gAnswerAt >= kMaxCalls) throw TEndless{};
  if (gAnswerCount == 0) return 0;
  const std::uint8_t b = gAnswers[gAnswerAt++ % gAnswerCount];
  return static_cast<std::int32_t>(b % 3) - 1;
}

// The sign of the comparator on the texts behind two handles.
int Compare(const TComparator& c, const u4::IU4String* a, const u4::IU4String* b) {
  const std::int32_t r = c.compare(a, b);
  FUZZ_CHECK(r == -1 || r == 0 || r == 1);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());

  // Up to 16 strings; the first three form the triple. A null element is a
  // null handle and reads as the empty string.
  const std::uint16_t nulls = in.Take<std::uint16_t>();
  const std::size_t count = 3 + in.Byte() % 14;
  std::vector<u32string> texts;
  u4::TU4StringArray handles;
  for (std::size_t i = 0; i < count; ++i) {
    texts.push_back(NextText(in));
    handles.push_back((nulls >> i & 1) != 0 && texts.back().empty() ? nullptr : S(texts.back()));
  }

  for (std::size_t ci = 0; ci < std::size(kComparators); ++ci) {
    const TComparator& c = kComparators[ci];
    // Strings the dictionary order cannot key take no part in the orders.
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < count; ++i) {
      if (Model(ci, texts[i], texts[i]).has_value()) usable.push_back(i);
    }

    // Agreement with the model, raising where it says so.
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        const std::optional<int> want = Model(ci, texts[i], texts[j]);
        if (!want) {
          bool raised = false;
          try {
            c.compare(handles[i], handles[j]);
          } catch (const u4::ERangeError&) {
            raised = true;
          }
          FUZZ_CHECK(raised);
          continue;
        }
        FUZZ_CHECK(Compare(c, handles[i], handles[j]) == *want);
      }
    }

    // A true order on the usable members of the triple.
    std::vector<std::size_t> triple;
    for (std::size_t i : usable) {
      if (i < 3) triple.push_back(i);
    }
    for (std::size_t x : triple) {
      FUZZ_CHECK(Compare(c, handles[x], handles[x]) == 0);
      FUZZ_CHECK(Compare(c, handles[x], nullptr) == Compare(c, handles[x], u4::U4Empty()));
      for (std::size_t y : triple) {
        const int xy = Compare(c, handles[x], handles[y]);
        FUZZ_CHECK(xy == -Compare(c, handles[y], handles[x]));
        for (std::size_t z : triple) {
          const int yz = Compare(c, handles[y], handles[z]);
          const int xz = Compare(c, handles[x], handles[z]);
          if (xy <= 0 && yz <= 0) FUZZ_CHECK(xz <= 0);
          if (xy < 0 && yz <= 0) FUZZ_CHECK(xz < 0);
          if (xy <= 0 && yz < 0) FUZZ_CHECK(xz < 0);
        }
      }
    }

    // Sorting the usable strings: a sorted permutation.
    u4::TU4StringArray array;
    for (std::size_t i : usable) array.push_back(handles[i]);
    const u4::TU4StringArray input = array;
    auto sameElements = [&input](u4::TU4StringArray sorted) {
      u4::TU4StringArray original = input;
      std::sort(original.begin(), original.end());
      std::sort(sorted.begin(), sorted.end());
      return original == sorted;
    };
    u4::TU4StringArray quick = input;
    c.sort(quick);
    FUZZ_CHECK(sameElements(quick));
    for (std::size_t i = 1; i < quick.size(); ++i) FUZZ_CHECK(Compare(c, quick[i - 1], quick[i]) <= 0);
    FUZZ_CHECK(u4::U4IsSorted(quick, c.compare));

    u4::TU4StringArray stable = input;
    u4::U4StableSort(stable, c.compare);
    FUZZ_CHECK(sameElements(stable));
    FUZZ_CHECK(u4::U4IsSorted(stable, c.compare));
    const auto position = [&input](const u4::IU4String* s) {
      return std::find(input.begin(), input.end(), s) - input.begin();
    };
    for (std::size_t i = 1; i < stable.size(); ++i) {
      // Equal neighbours keep their input order (null handles are not told apart).
      if (Compare(c, stable[i - 1], stable[i]) == 0 && stable[i - 1] != nullptr && stable[i] != nullptr) {
        FUZZ_CHECK(position(stable[i - 1]) < position(stable[i]));
      }
    }
    // The sorts agree on the order, if not on the places of equal elements.
    for (std::size_t i = 0; i < stable.size(); ++i) FUZZ_CHECK(Compare(c, stable[i], quick[i]) == 0);

    // With strings it cannot key, the dictionary sort raises or not (the
    // key is needed only up to the first difference); either way the array
    // still holds its elements.
    if (usable.size() < count) {
      u4::TU4StringArray all = handles;
      try {
        c.sort(all);
      } catch (const u4::ERangeError&) {
      }
      u4::TU4StringArray a = all, b = handles;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      FUZZ_CHECK(a == b);
    }

    // Searches in the sorted array, for each of its elements and the triple.
    for (std::size_t v = 0; v < std::min<std::size_t>(count, 4); ++v) {
      const u4::IU4String* value = handles[v];
      if (!Model(ci, texts[v], texts[v])) continue;
      std::int32_t lower = 0;
      while (lower < static_cast<std::int32_t>(stable.size()) &&
             Compare(c, stable[static_cast<std::size_t>(lower)], value) < 0) {
        ++lower;
      }
      FUZZ_CHECK(u4::U4LowerBound(stable, value, c.compare) == lower);
      const std::int32_t found = u4::U4BinarySearch(stable, value, c.compare);
      const bool present = lower < static_cast<std::int32_t>(stable.size()) &&
                           Compare(c, stable[static_cast<std::size_t>(lower)], value) == 0;
      FUZZ_CHECK(present ? found >= 0 && Compare(c, stable[static_cast<std::size_t>(found)], value) == 0 : found == -1);
    }
  }

  // An inconsistent comparator: each sort ends or raises ERangeError, the
  // array holding the same elements either way; searches answer in range.
  gAnswers = exact.data();
  gAnswerCount = exact.size();
  for (const bool stableSort : {false, true}) {
    u4::TU4StringArray shuffled = handles;
    gAnswerAt = 0;
    bool ended = true;
    try {
      if (stableSort) {
        u4::U4StableSort(shuffled, Inconsistent);
      } else {
        u4::U4Sort(shuffled, Inconsistent);
      }
    } catch (const u4::ERangeError&) {
    } catch (const TEndless&) {
      ended = false;
    }
    FUZZ_CHECK(ended);
    u4::TU4StringArray a = shuffled, b = handles;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    FUZZ_CHECK(a == b);
  }
  const std::int32_t n = static_cast<std::int32_t>(handles.size());
  gAnswerAt = 0;
  const std::int32_t found = u4::U4BinarySearch(handles, handles[0], Inconsistent);
  FUZZ_CHECK(found >= -1 && found < n);
  const std::int32_t bound = u4::U4LowerBound(handles, handles[0], Inconsistent);
  FUZZ_CHECK(bound >= 0 && bound <= n);

  // Element-wise equality: fresh copies of the same texts are equal, a null
  // element differs from an empty string.
  u4::TU4StringArray copies;
  for (const u4::IU4String* s : handles) copies.push_back(s == nullptr ? nullptr : s->Clone());
  FUZZ_CHECK(u4::U4ArraysEqual(handles, copies));
  copies.back() = copies.back() == nullptr ? u4::U4Empty() : nullptr;
  FUZZ_CHECK(!u4::U4ArraysEqual(handles, copies));
  copies.pop_back();
  FUZZ_CHECK(!u4::U4ArraysEqual(handles, copies));
  return 0;
}
