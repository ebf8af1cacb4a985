#include "u4intf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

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
    while (!gFinishedBatches.compare_exchange_weak(batch->next, batch,
                                                   std::memory_order_release,
                                                   std::memory_order_relaxed)) {
    }
  }
};

thread_local TThreadOrphans tOrphans;
thread_local TU4StringPool* tCurrentPool = nullptr;

std::uint32_t* NewBlock(std::uint32_t count) {
  auto* block = new std::uint32_t[std::size_t{count} + 1];
  block[0] = count;
  return block;
}

}  // namespace

namespace detail {

IU4String* Adopt(TU4String* s) {
  try {
    (tCurrentPool != nullptr ? tCurrentPool->FStrings : tOrphans.strings).push_back(s);
  } catch (...) {
    delete s;
    throw;
  }
  return s;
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
  FData = NewBlock(count);
  std::fill_n(FData + 1, count, UCS4Char{0});
}

TU4String::TU4String(std::span<const UCS4Char> codePoints) {
  const std::uint32_t count = detail::CheckedU32(codePoints.size());
  if (count == 0) return;
  FData = NewBlock(count);
  std::memcpy(FData + 1, codePoints.data(), std::size_t{count} * sizeof(UCS4Char));
}

TU4String::TU4String(const IU4String* source) {
  const detail::TCodePoints points(source);
  if (points.empty()) return;
  FData = NewBlock(points.size());
  std::memcpy(FData + 1, points.data(), std::size_t{points.size()} * sizeof(UCS4Char));
}

TU4String::TU4String(pu4char buffer, std::uint32_t count) {
  if (buffer == nullptr || count == 0) return;
  FData = NewBlock(count);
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

namespace {
[[noreturn]] void NotYet(const char* what) {
  throw std::logic_error(std::string("TU4String::") + what + " is not implemented yet");
}
}  // namespace

IU4String* TU4String::SubString(std::uint32_t, std::uint32_t) const { NotYet("SubString"); }
std::int32_t TU4String::IndexOf(const IU4String*, std::uint32_t) const { NotYet("IndexOf"); }
std::int32_t TU4String::LastIndexOf(const IU4String*) const { NotYet("LastIndexOf"); }
std::int32_t TU4String::IndexOfChar(UCS4Char, std::uint32_t) const { NotYet("IndexOfChar"); }
IU4String* TU4String::Replace(const IU4String*, const IU4String*) const { NotYet("Replace"); }
IU4String* TU4String::Trim() const { NotYet("Trim"); }
IU4String* TU4String::Reverse() const { NotYet("Reverse"); }
IU4String* TU4String::Concat(const IU4String*) const { NotYet("Concat"); }
IU4String* TU4String::AppendChar(UCS4Char) const { NotYet("AppendChar"); }
bool TU4String::Equals(const IU4String*) const { NotYet("Equals"); }
std::int32_t TU4String::CompareTo(const IU4String*) const { NotYet("CompareTo"); }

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

IU4String* U4FromBuffer(pu4char buffer, std::uint32_t count) {
  return detail::Adopt(new TU4String(buffer, count));
}

IU4String* U4FromCodePoints(std::span<const UCS4Char> codePoints) {
  return TU4String::FromCodePoints(codePoints);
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

}  // namespace u4
