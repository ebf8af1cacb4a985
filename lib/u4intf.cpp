#include "u4intf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "internal/dispatch.h"

namespace u4 {
namespace {

// Strings handed out while no pool is current. Each thread collects its own
// (no lock when a string is made); when the thread ends its list moves to a
// process-wide lock-free stack, and everything is released at process exit.
struct TOrphanBatch {
  std::vector<TU4String*> strings;
  TOrphanBatch* next = nullptr;
};

std::atomic<TOrphanBatch*> gFinishedBatches{nullptr};

void DeleteAll(std::vector<TU4String*>& strings) noexcept {
  for (TU4String* s : strings) delete s;
  strings.clear();
}

struct TProcessReaper {
  TProcessReaper() = default;
  TProcessReaper(const TProcessReaper&) = delete;
  TProcessReaper& operator=(const TProcessReaper&) = delete;
  ~TProcessReaper() {
    TOrphanBatch* batch = gFinishedBatches.exchange(nullptr);
    while (batch != nullptr) {
      TOrphanBatch* next = batch->next;
      DeleteAll(batch->strings);
      delete batch;
      batch = next;
    }
  }
};
// Destroyed after the main thread's thread-local lists have been handed over.
TProcessReaper gReaper;

struct TThreadOrphans {
  std::vector<TU4String*> strings;
  TThreadOrphans() = default;
  TThreadOrphans(const TThreadOrphans&) = delete;
  TThreadOrphans& operator=(const TThreadOrphans&) = delete;
  ~TThreadOrphans() {
    if (strings.empty()) return;
    // Other threads may still use these strings: hand them to the process.
    auto* batch = new (std::nothrow) TOrphanBatch{std::move(strings), nullptr};
    if (batch == nullptr) return;  // out of memory at thread exit: keep them alive
    batch->next = gFinishedBatches.load(std::memory_order_relaxed);
    while (!gFinishedBatches.compare_exchange_weak(batch->next, batch, std::memory_order_release,
                                                   std::memory_order_relaxed)) {
    }
  }
};

thread_local TThreadOrphans tOrphans;
thread_local TU4StringPool* tCurrentPool = nullptr;

std::uint32_t* NewBlockForOverwrite(std::uint32_t count) {
  auto* block = new std::uint32_t[std::size_t{count} + 1];
  block[0] = count;
  return block;
}

}  // namespace

namespace detail {

TU4String* PlaceString(void* where, std::uint32_t* block) noexcept {
  auto* s = new (where) TU4String(std::uint32_t{0});
  s->FData = block;
  return s;
}

IU4String* Adopt(TU4String* s) {
  try {
    (tCurrentPool != nullptr ? tCurrentPool->FStrings : tOrphans.strings).push_back(s);
  } catch (...) {
    delete s;
    throw;
  }
  return s;
}

TNewBlock::TNewBlock(std::uint32_t room) : FBlock(NewBlockForOverwrite(room)), FRoom(room) {}

TNewBlock::~TNewBlock() { delete[] FBlock; }

IU4String* TNewBlock::Finish(std::uint32_t count) {
  if (count > FRoom) throw ERangeError();
  if (count == 0) return U4Empty();
  // A block never holds spare room: a shorter result goes into one of its size.
  if (count < FRoom) return U4FromArray({CodePoints(), count});
  auto s = std::make_unique<TU4String>(std::uint32_t{0});
  s->FData = std::exchange(FBlock, nullptr);
  return Adopt(s.release());
}

TCodePoints::TCodePoints(const IU4String* s) {
  if (s == nullptr) return;
  const std::int32_t length = s->Length();
  if (length == 0) return;
  FSize = static_cast<std::uint32_t>(length);
  // Trust the block only when its count word agrees with Length.
  if (pu4char block = s->Data(); block != nullptr && block[0] == FSize) {
    FBegin = block + 1;
    return;
  }
  FCopy.resize(FSize);
  for (std::uint32_t i = 0; i < FSize; ++i) FCopy[i] = s->GetChar(i);
  FBegin = FCopy.data();
}

}  // namespace detail

// ---------------------------------------------------------------------------
// TU4String: construction and the simple operations

TU4String::TU4String(std::uint32_t count) {
  if (count == 0) return;
  FData = NewBlockForOverwrite(count);
  std::fill_n(FData + 1, count, UCS4Char{0});
}

TU4String::TU4String(std::span<const UCS4Char> codePoints) {
  const std::uint32_t count = detail::CheckedU32(codePoints.size());
  if (count == 0) return;
  FData = NewBlockForOverwrite(count);
  std::memcpy(FData + 1, codePoints.data(), std::size_t{count} * sizeof(UCS4Char));
}

TU4String::TU4String(const IU4String* source) {
  const detail::TCodePoints points(source);
  if (points.empty()) return;
  FData = NewBlockForOverwrite(points.size());
  std::memcpy(FData + 1, points.data(), std::size_t{points.size()} * sizeof(UCS4Char));
}

TU4String::TU4String(pu4char buffer, std::uint32_t count) {
  if (buffer == nullptr || count == 0) return;
  FData = NewBlockForOverwrite(count);
  std::memcpy(FData + 1, buffer, std::size_t{count} * sizeof(UCS4Char));
}

TU4String::~TU4String() { delete[] FData; }

IU4String* TU4String::FromCodePoints(std::span<const UCS4Char> codePoints) {
  detail::CheckedU32(codePoints.size());
  if (codePoints.empty()) return detail::Adopt(new TU4String(std::uint32_t{0}));
  return detail::Adopt(new TU4String(codePoints.data(), static_cast<std::uint32_t>(codePoints.size())));
}

std::int32_t TU4String::Length() const {
  if (FData == nullptr) return 0;
  return detail::CheckedI32(FData[0]);
}

UCS4Char TU4String::GetChar(std::uint32_t index) const {
  if (FData == nullptr || index >= FData[0]) throw ERangeError();
  return FData[std::size_t{index} + 1];
}

void TU4String::SetChar(std::uint32_t index, UCS4Char value) {
  if (FData == nullptr || index >= FData[0]) throw ERangeError();
  FData[std::size_t{index} + 1] = value;
}

pu4char TU4String::Data() const { return FData; }

IU4String* TU4String::Clone() const { return detail::Adopt(new TU4String(static_cast<const IU4String*>(this))); }

bool TU4String::IsEmpty() const { return FData == nullptr || FData[0] == 0; }

// ---------------------------------------------------------------------------
// TU4String: the search and transformation operations
//
// The receiver is read straight from its block; a string argument is read
// once as a run of code points (its block when it exposes one, else through
// GetChar). Every result is allocated once, at its final size.

namespace {

// The largest count that Length can report.
constexpr std::uint64_t kMaxLength = 2147483647u;

const UCS4Char* CodePointsOf(const std::uint32_t* block) { return block == nullptr ? nullptr : block + 1; }

std::int32_t ToPosition(std::size_t index) { return index == detail::kNoMatch ? -1 : static_cast<std::int32_t>(index); }

// The white space that Trim removes.
bool IsTrimSpace(UCS4Char c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code points of a string argument whose Length was `length` a moment
// ago. A string that reports another length now breaks its own contract:
// refuse it rather than read past what it holds.
void ExpectSize(const detail::TCodePoints& points, std::int32_t length) {
  if (points.size() != static_cast<std::uint32_t>(length)) throw ERangeError();
}

}  // namespace

IU4String* TU4String::SubString(std::uint32_t start, std::uint32_t count) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (start >= length || count == 0) return nullptr;
  count = std::min(count, length - start);
  return detail::Adopt(new TU4String(FData + 1 + start, count));
}

std::int32_t TU4String::IndexOf(const IU4String* needle, std::uint32_t start) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (needle == nullptr) return -1;
  // Decide from the needle's length before reading any of its code points.
  const std::int32_t n = needle->Length();
  if (n == 0 || static_cast<std::uint32_t>(n) > length || start >= length ||
      start > length - static_cast<std::uint32_t>(n)) {
    return -1;
  }
  const detail::TCodePoints points(needle);
  ExpectSize(points, n);
  return ToPosition(detail::FindCodePoints({FData + 1, length}, points.span(), start));
}

std::int32_t TU4String::LastIndexOf(const IU4String* needle) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (needle == nullptr) return -1;
  const std::int32_t n = needle->Length();
  if (n == 0 || static_cast<std::uint32_t>(n) > length) return -1;
  const detail::TCodePoints points(needle);
  ExpectSize(points, n);
  return ToPosition(detail::FindLastCodePoints({FData + 1, length}, points.span()));
}

std::int32_t TU4String::IndexOfChar(UCS4Char codePoint, std::uint32_t start) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (start >= length) return -1;
  return ToPosition(detail::FindCodePoint({FData + 1, length}, codePoint, start));
}

IU4String* TU4String::Replace(const IU4String* oldPattern, const IU4String* newPattern) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (oldPattern == nullptr) return Clone();
  const std::int32_t oldLength = oldPattern->Length();
  // An empty old pattern replaces nothing; one longer than the receiver cannot
  // occur, and is not read.
  if (oldLength == 0 || static_cast<std::uint32_t>(oldLength) > length) return Clone();
  const detail::TCodePoints pattern(oldPattern);
  ExpectSize(pattern, oldLength);
  const std::span<const UCS4Char> text(CodePointsOf(FData), length);
  const std::size_t n = pattern.size();

  // First pass: count the matches, so that the result is allocated once.
  std::uint64_t matches = 0;
  std::size_t pos = 0;
  for (std::size_t found; (found = detail::FindCodePoints(text, pattern.span(), pos)) != detail::kNoMatch;
       pos = found + n) {
    ++matches;
  }
  if (matches == 0) return Clone();
  const std::uint64_t tail = length - pos;

  // The replacement is measured, never read, before the size is known to be
  // acceptable: it may be a string too long to copy.
  const std::int32_t k = newPattern == nullptr ? 0 : newPattern->Length();
  const std::uint64_t total = length - matches * n + matches * static_cast<std::uint64_t>(k);
  // Piece by piece, the result could take a further non-empty piece only
  // while its count was still measurable (at most kMaxLength). Counts only
  // grow, so that holds for every piece exactly when it holds for the last
  // non-empty one: the tail, or else the last replacement.
  if (k > 0 && total - (tail > 0 ? tail : static_cast<std::uint64_t>(k)) > kMaxLength) throw ERangeError();
  // Here total <= 2 * kMaxLength, which fits the count word.

  const detail::TCodePoints replacement(newPattern);
  ExpectSize(replacement, k);
  auto result = std::make_unique<TU4String>(std::uint32_t{0});
  if (total == 0) return detail::Adopt(result.release());
  result->FData = NewBlockForOverwrite(static_cast<std::uint32_t>(total));
  UCS4Char* out = result->FData + 1;
  const auto copy = [&out](const UCS4Char* from, std::size_t count) {
    if (count == 0) return;  // `from` may be null then
    std::memcpy(out, from, count * sizeof(UCS4Char));
    out += count;
  };
  // Second pass: the same matches again, now copying around them.
  pos = 0;
  for (std::uint64_t m = 0; m < matches; ++m) {
    const std::size_t found = detail::FindCodePoints(text, pattern.span(), pos);
    copy(text.data() + pos, found - pos);
    copy(replacement.data(), replacement.size());
    pos = found + n;
  }
  copy(text.data() + pos, length - pos);
  return detail::Adopt(result.release());
}

IU4String* TU4String::Trim() const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (length == 0) return nullptr;
  const UCS4Char* text = FData + 1;
  std::uint32_t start = 0;
  while (start < length && IsTrimSpace(text[start])) ++start;
  if (start == length) return nullptr;
  std::uint32_t end = length;
  while (end > start && IsTrimSpace(text[end - 1])) --end;
  return detail::Adopt(new TU4String(text + start, end - start));
}

IU4String* TU4String::Reverse() const {
  const auto length = static_cast<std::uint32_t>(Length());
  auto result = std::make_unique<TU4String>(std::uint32_t{0});
  if (length > 0) {
    result->FData = NewBlockForOverwrite(length);
    std::reverse_copy(FData + 1, FData + 1 + length, result->FData + 1);
  }
  return detail::Adopt(result.release());
}

IU4String* TU4String::Concat(const IU4String* other) const {
  const auto length = static_cast<std::uint32_t>(Length());
  const detail::TCodePoints tail(other);
  // Both lengths are at most kMaxLength, so the sum fits the count word even
  // where Length could no longer report it.
  const std::uint32_t total = length + tail.size();
  if (total == 0) return U4Empty();
  auto result = std::make_unique<TU4String>(std::uint32_t{0});
  result->FData = NewBlockForOverwrite(total);
  if (length > 0) std::memcpy(result->FData + 1, FData + 1, std::size_t{length} * sizeof(UCS4Char));
  if (!tail.empty()) std::memcpy(result->FData + 1 + length, tail.data(), std::size_t{tail.size()} * sizeof(UCS4Char));
  return detail::Adopt(result.release());
}

IU4String* TU4String::AppendChar(UCS4Char codePoint) const {
  const auto length = static_cast<std::uint32_t>(Length());
  auto result = std::make_unique<TU4String>(std::uint32_t{0});
  result->FData = NewBlockForOverwrite(length + 1);
  if (length > 0) std::memcpy(result->FData + 1, FData + 1, std::size_t{length} * sizeof(UCS4Char));
  result->FData[std::size_t{length} + 1] = codePoint;
  return detail::Adopt(result.release());
}

bool TU4String::Equals(const IU4String* other) const {
  const std::int32_t length = Length();
  if (other == nullptr) return length == 0;
  // A length that differs settles it before any code point is read.
  if (other->Length() != length) return false;
  if (length == 0) return true;
  const detail::TCodePoints points(other);
  return points.size() == static_cast<std::uint32_t>(length) &&
         std::memcmp(FData + 1, points.data(), points.size() * sizeof(UCS4Char)) == 0;
}

std::int32_t TU4String::CompareTo(const IU4String* other) const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (other == nullptr) return length == 0 ? 0 : 1;
  const detail::TCodePoints points(other);
  const std::uint32_t common = std::min(length, points.size());
  if (common > 0) {
    const std::size_t at = detail::FirstDifference({FData + 1, common}, {points.data(), common});
    if (at < common) return FData[at + 1] < points[static_cast<std::uint32_t>(at)] ? -1 : 1;
  }
  if (length == points.size()) return 0;
  return length < points.size() ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Factories

IU4String* U4Empty() { return detail::Adopt(new TU4String(std::uint32_t{0})); }

IU4String* U4FromArray(std::span<const UCS4Char> codePoints) {
  const std::uint32_t count = detail::CheckedU32(codePoints.size());
  if (count == 0) return U4Empty();
  return detail::Adopt(new TU4String(codePoints.data(), count));
}

IU4String* U4FromChar(UCS4Char codePoint) {
  const UCS4Char one[1] = {codePoint};
  return detail::Adopt(new TU4String(std::span<const UCS4Char>(one)));
}

IU4String* U4FromBuffer(pu4char buffer, std::uint32_t count) { return detail::Adopt(new TU4String(buffer, count)); }

IU4String* U4FromCodePoints(std::span<const UCS4Char> codePoints) { return TU4String::FromCodePoints(codePoints); }

IU4String* U4FromU32String(std::u32string_view text) {
  static_assert(sizeof(char32_t) == sizeof(UCS4Char));
  return U4FromArray({reinterpret_cast<const UCS4Char*>(text.data()), text.size()});
}

std::u32string U4ToU32String(const IU4String* S) {
  const detail::TCodePoints points(S);
  return std::u32string(points.begin(), points.end());
}

std::span<const UCS4Char> U4View(const IU4String* S) {
  if (S == nullptr) return {};
  const auto length = static_cast<std::uint32_t>(S->Length());
  if (length == 0) return {};
  if (pu4char block = S->Data(); block != nullptr && block[0] == length) return {block + 1, length};
  // Another implementation without a usable block: view a pool-owned copy.
  const pu4char copy = detail::Adopt(new TU4String(S))->Data();
  if (copy == nullptr) return {};
  return {copy + 1, copy[0]};
}

// ---------------------------------------------------------------------------
// TU4StringPool

TU4StringPool::TU4StringPool() : FOuter(tCurrentPool) { tCurrentPool = this; }

TU4StringPool::~TU4StringPool() {
  tCurrentPool = FOuter;
  DeleteAll(FStrings);
}

IU4String* TU4StringPool::Keep(IU4String* s) {
  if (s == nullptr) return nullptr;
  // Recent strings are the ones usually kept: search from the back.
  const auto found = std::find_if(FStrings.rbegin(), FStrings.rend(),
                                  [s](TU4String* owned) { return static_cast<IU4String*>(owned) == s; });
  if (found == FStrings.rend()) {
    throw std::invalid_argument("TU4StringPool::Keep: the string does not belong to this pool");
  }
  TU4String* owned = *found;
  // Hand over first: if that fails, nothing has changed.
  (FOuter != nullptr ? FOuter->FStrings : tOrphans.strings).push_back(owned);
  *found = FStrings.back();
  FStrings.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// Internal: the code-point scans, one file of kernels per instruction set,
// reached through the library's dispatch

#include "search/scalar.inc"
#if defined(U4_X86)
#include "search/sse42.inc"
#include "search/avx2.inc"
#endif

namespace detail {

std::size_t FindCodePoint(std::span<const UCS4Char> text, UCS4Char codePoint, std::size_t from) {
  if (from >= text.size()) return kNoMatch;
  return Active()->findCodePoint(text.data(), text.size(), codePoint, from);
}

std::size_t FindCodePoints(std::span<const UCS4Char> text, std::span<const UCS4Char> needle, std::size_t from) {
  const std::size_t n = needle.size();
  if (n == 0 || n > text.size() || from > text.size() - n) return kNoMatch;
  if (n == 1) return FindCodePoint(text, needle[0], from);
  return Active()->findCodePoints(text.data(), text.size(), needle.data(), n, from);
}

std::size_t FindLastCodePoints(std::span<const UCS4Char> text, std::span<const UCS4Char> needle) {
  const std::size_t n = needle.size();
  if (n == 0 || n > text.size()) return kNoMatch;
  return Active()->findLastCodePoints(text.data(), text.size(), needle.data(), n);
}

std::size_t FirstDifference(std::span<const UCS4Char> a, std::span<const UCS4Char> b) {
  return Active()->firstDifference(a.data(), b.data(), std::min(a.size(), b.size()));
}

}  // namespace detail
}  // namespace u4
