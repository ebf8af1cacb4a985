#include "u4intf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

#include "internal/dispatch.h"
#include "search/long_needle.h"

namespace u4 {
namespace {

// ---------------------------------------------------------------------------
// Memory of the strings
//
// A pool is an arena: its strings are records carved front to back from
// chunks it owns, each record the owner's id, the string object and its
// block, and the chunks are freed together when it ends. A chunk that holds a
// kept string goes on to the enclosing pool instead. Strings with no pool
// are carved the same way from chunks of the process, which are never freed
// and stay reachable from a global list. Blocks from kLargeBytes on get a
// mapping of their own, which the thread keeps for its next pools.

#if defined(__SANITIZE_ADDRESS__)
#define U4_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define U4_ASAN 1
#endif
#endif

#if defined(U4_ASAN)
// Room left poisoned after every record, so that an overrun of a block
// reaches poison whatever its length.
constexpr std::size_t kRedZone = 16;
void Poison(const void* p, std::size_t n) noexcept { __asan_poison_memory_region(p, n); }
void Unpoison(const void* p, std::size_t n) noexcept { __asan_unpoison_memory_region(p, n); }
#else
constexpr std::size_t kRedZone = 0;
void Poison(const void*, std::size_t) noexcept {}
void Unpoison(const void*, std::size_t) noexcept {}
#endif

// The id of the process as an owner; pools count up from 1.
constexpr std::uint64_t kProcessId = 0;
std::atomic<std::uint64_t> gNextPoolId{1};

constexpr std::size_t kLargeBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstChunk = std::size_t{4} << 10;
constexpr std::size_t kFirstProcessChunk = std::size_t{1} << 10;
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;
constexpr std::size_t kThreadCacheLimit = std::size_t{256} << 20;

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

struct alignas(16) TChunk {
  TChunk* next;
  std::size_t bytes;  // of the whole chunk
  bool pinned;        // holds a kept string
  char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
  char* End() noexcept { return reinterpret_cast<char*>(this) + bytes; }
};

struct alignas(16) TLargeBlock {
  TLargeBlock* next;
  std::size_t mapped;  // bytes of the whole mapping
  std::uint32_t* Block() noexcept { return reinterpret_cast<std::uint32_t*>(this + 1); }
};

// A record: the owner's id, then the string object, then (unless large) its
// block.
constexpr std::size_t kRecordHead = sizeof(std::uint64_t);
constexpr std::size_t kRecordFixed = kRecordHead + sizeof(TU4String);
static_assert(alignof(TU4String) <= kRecordHead);

std::uint64_t& OwnerOf(IU4String* s) noexcept {
  return *reinterpret_cast<std::uint64_t*>(reinterpret_cast<char*>(s) - kRecordHead);
}

// What the process owns for good: reachable from here, never freed.
std::atomic<TChunk*> gProcessChunks{nullptr};
std::atomic<TLargeBlock*> gProcessLarge{nullptr};

template <typename T>
void PushForGood(std::atomic<T*>& list, T* item) noexcept {
  item->next = list.load(std::memory_order_relaxed);
  while (!list.compare_exchange_weak(item->next, item, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

// Plain data only, so that it works at any time in the thread's life, also
// from a thread_local destructor after the thread's cleanup.
constinit thread_local detail::TArena tProcessArena;
constinit thread_local TU4StringPool* tCurrentPool = nullptr;

// --- Large blocks -----------------------------------------------------------

void Unmap(TLargeBlock* large) noexcept {
  Unpoison(large, large->mapped);
#if defined(__linux__)
  munmap(large, large->mapped);
#else
  ::operator delete(large);
#endif
}

// Large blocks of ended pools, kept for the next ones on the thread.
struct TLargeCache {
  TLargeBlock* blocks = nullptr;
  std::size_t bytes = 0;
  bool closed = false;  // the thread is ending: keep nothing more

  void Release() noexcept {
    while (blocks != nullptr) Unmap(std::exchange(blocks, blocks->next));
    bytes = 0;
  }
};
constinit thread_local TLargeCache tLargeCache;

// Releases the cache when the thread ends.
struct TLargeCacheCloser {
  bool armed = false;
  TLargeCacheCloser() = default;
  TLargeCacheCloser(const TLargeCacheCloser&) = delete;
  TLargeCacheCloser& operator=(const TLargeCacheCloser&) = delete;
  ~TLargeCacheCloser() {
    tLargeCache.Release();
    tLargeCache.closed = true;
  }
};
thread_local TLargeCacheCloser tLargeCacheCloser;

// A mapping with room for `bytes` after its head: a kept one that fits
// without wasting more than half of it, else a fresh one. Large fresh ones
// are aligned to huge pages and ask for them.
TLargeBlock* MapLarge(std::size_t bytes) {
  const std::size_t needed = sizeof(TLargeBlock) + bytes;
  TLargeBlock** best = nullptr;
  for (TLargeBlock** at = &tLargeCache.blocks; *at != nullptr; at = &(*at)->next) {
    const std::size_t mapped = (*at)->mapped;
    if (mapped >= needed && mapped / 2 <= needed && (best == nullptr || mapped < (*best)->mapped)) best = at;
  }
  TLargeBlock* large = nullptr;
  if (best != nullptr) {
    large = *best;
    *best = large->next;
    tLargeCache.bytes -= large->mapped;
    Unpoison(large, needed);
  } else {
#if defined(__linux__)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const bool huge = needed >= 2 * kHugePage;
    const std::size_t size = RoundUp(needed, huge ? kHugePage : 4096);
    const std::size_t slack = huge ? kHugePage : 0;
    void* raw = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(raw);
    if (huge) {
      const auto address = reinterpret_cast<std::uintptr_t>(raw);
      start += RoundUp(address, kHugePage) - address;
      if (start != raw) munmap(raw, static_cast<std::size_t>(start - static_cast<char*>(raw)));
      if (start + size != static_cast<char*>(raw) + size + slack) {
        munmap(start + size, static_cast<std::size_t>(static_cast<char*>(raw) + slack - start));
      }
#if defined(MADV_HUGEPAGE)
      madvise(start, size, MADV_HUGEPAGE);
#endif
    }
    large = reinterpret_cast<TLargeBlock*>(start);
    large->mapped = size;
#else
    large = static_cast<TLargeBlock*>(::operator new(needed));
    large->mapped = needed;
#endif
  }
  large->next = nullptr;
  Poison(reinterpret_cast<char*>(large) + needed, large->mapped - needed);
  return large;
}

// A large block no string uses any more: kept for the thread's next pools
// while the thread lives and the cache has room.
void DropLarge(TLargeBlock* large) noexcept {
  if (tLargeCache.closed || large->mapped > kThreadCacheLimit) {
    Unmap(large);
    return;
  }
  tLargeCacheCloser.armed = true;  // makes sure the cache is released at thread exit
  if (tLargeCache.bytes + large->mapped > kThreadCacheLimit) tLargeCache.Release();
  Poison(large, large->mapped);
  Unpoison(large, sizeof(TLargeBlock));
  large->next = tLargeCache.blocks;
  tLargeCache.blocks = large;
  tLargeCache.bytes += large->mapped;
}

// --- Chunks -------------------------------------------------------------------

// Carves `bytes` (a multiple of 8) for a record from `arena`, of which
// `used` are read and written. Raises std::bad_alloc with nothing changed.
char* Carve(detail::TArena& arena, std::size_t bytes, std::size_t used, bool forGood) {
  if (static_cast<std::size_t>(arena.limit - arena.cursor) < bytes) {
    const std::size_t first = forGood ? kFirstProcessChunk : kFirstChunk;
    const std::size_t size = std::max(std::max(arena.nextChunk, first), sizeof(TChunk) + bytes);
    auto* chunk = static_cast<TChunk*>(::operator new(size));
    chunk->bytes = size;
    chunk->pinned = false;
    if (forGood) {
      PushForGood(gProcessChunks, chunk);
    } else {
      chunk->next = static_cast<TChunk*>(arena.chunks);
      arena.chunks = chunk;
    }
    arena.cursor = chunk->Data();
    arena.limit = chunk->End();
    arena.nextChunk = std::min(std::max(arena.nextChunk, first) * 2, forGood ? kMaxChunk / 16 : kMaxChunk);
    Poison(arena.cursor, static_cast<std::size_t>(arena.limit - arena.cursor));
  }
  char* record = arena.cursor;
  arena.cursor += bytes;
  Unpoison(record, used);
  return record;
}

// Bytes of a record whose block holds `room` code points (none when large).
std::size_t RecordBytes(std::size_t blockBytes) { return RoundUp(kRecordFixed + blockBytes, 8) + kRedZone; }

// The chunk of `arena` that holds `p`, or null.
TChunk* ChunkHolding(const detail::TArena& arena, const void* p) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  for (auto* chunk = static_cast<TChunk*>(arena.chunks); chunk != nullptr; chunk = chunk->next) {
    if (at >= reinterpret_cast<std::uintptr_t>(chunk->Data()) && at < reinterpret_cast<std::uintptr_t>(chunk->End())) {
      return chunk;
    }
  }
  return nullptr;
}

// Unlinks `large` from `arena`'s list; false when it is not there.
bool Unlink(detail::TArena& arena, TLargeBlock* large) noexcept {
  for (auto** at = reinterpret_cast<TLargeBlock**>(&arena.large); *at != nullptr; at = &(*at)->next) {
    if (*at == large) {
      *at = large->next;
      return true;
    }
  }
  return false;
}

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

TNewString::TNewString(std::uint32_t room) : FPool(tCurrentPool), FRoom(room) {
  TArena& arena = FPool != nullptr ? FPool->FArena : tProcessArena;
  const std::size_t blockBytes = room == 0 ? 0 : (std::size_t{room} + 1) * sizeof(UCS4Char);
  std::uint32_t* block = nullptr;
  if (blockBytes >= kLargeBytes) {
    auto* large = MapLarge(blockBytes);
    try {
      FRecord = Carve(arena, RecordBytes(0), kRecordFixed, FPool == nullptr);
    } catch (...) {
      DropLarge(large);
      throw;
    }
    FLargeBlock = large;
    block = large->Block();
    FEnd = FRecord + RecordBytes(0);
  } else {
    const std::size_t bytes = RecordBytes(blockBytes);
    FRecord = Carve(arena, bytes, kRecordFixed + blockBytes, FPool == nullptr);
    FEnd = FRecord + bytes;
    if (room > 0) block = reinterpret_cast<std::uint32_t*>(FRecord + kRecordFixed);
  }
  *reinterpret_cast<std::uint64_t*>(FRecord) = FPool != nullptr ? FPool->FId : kProcessId;
  FString = PlaceString(FRecord + kRecordHead, block);
  if (block != nullptr) {
    block[0] = room;
    FCodePoints = block + 1;
  }
}

TNewString::~TNewString() {
  if (FString == nullptr) return;
  TArena& arena = FPool != nullptr ? FPool->FArena : tProcessArena;
  // Not handed out: give the room back when nothing was carved after it.
  if (arena.cursor == FEnd) {
    Poison(FRecord, static_cast<std::size_t>(FEnd - FRecord));
    arena.cursor = FRecord;
  }
  if (FLargeBlock != nullptr) DropLarge(static_cast<TLargeBlock*>(FLargeBlock));
}

IU4String* TNewString::Finish(std::uint32_t count) {
  if (count > FRoom) throw ERangeError();
  TArena& arena = FPool != nullptr ? FPool->FArena : tProcessArena;
  if (FLargeBlock != nullptr) {
    auto* large = static_cast<TLargeBlock*>(FLargeBlock);
    // Far fewer than the room: a block of their own size rather than hold it.
    if (count < FRoom / 2) return NewString({FCodePoints, count});
    FString->FData[0] = count;
    const std::size_t used = sizeof(TLargeBlock) + (std::size_t{count} + 1) * sizeof(UCS4Char);
    Poison(reinterpret_cast<char*>(large) + used, large->mapped - used);
    if (FPool != nullptr) {
      large->next = static_cast<TLargeBlock*>(arena.large);
      arena.large = large;
    } else {
      PushForGood(gProcessLarge, large);
    }
    FLargeBlock = nullptr;
  } else if (count < FRoom) {
    if (count == 0) {
      FString->FData = nullptr;
    } else {
      FString->FData[0] = count;
    }
    // A block never holds spare room: the rest goes back to the arena when
    // nothing was carved after it, and stays poisoned otherwise.
    const std::size_t used = kRecordFixed + (count == 0 ? 0 : (std::size_t{count} + 1) * sizeof(UCS4Char));
    const std::size_t bytes = RecordBytes(count == 0 ? 0 : used - kRecordFixed);
    if (arena.cursor == FEnd) {
      Poison(FRecord + bytes, static_cast<std::size_t>(FEnd - FRecord) - bytes);
      arena.cursor = FRecord + bytes;
    }
    Poison(FRecord + used, bytes - used);
    Unpoison(FRecord, used);
  }
  if (FPool != nullptr) ++FPool->FCount;
  return std::exchange(FString, nullptr);
}

IU4String* NewString(std::span<const UCS4Char> codePoints) {
  TNewString made(CheckedU32(codePoints.size()));
  if (!codePoints.empty()) std::memcpy(made.CodePoints(), codePoints.data(), codePoints.size_bytes());
  return made.Finish(static_cast<std::uint32_t>(codePoints.size()));
}

TCodePoints::TCodePoints(const IU4String* s) {
  if (s == nullptr) return;
  const std::uint32_t length = CheckedU32(s->Length());
  if (length == 0) return;
  Read(s, length, 0, length);
}

TCodePoints::TCodePoints(const IU4String* s, TInPlace) {
  if (s == nullptr) return;
  FSize = CheckedU32(s->Length());
  if (FSize == 0) return;
  if (pu4char block = s->Data(); block != nullptr && block[0] == FSize) {
    FBegin = block + 1;
  } else {
    FSource = s;
  }
}

TCodePoints::TCodePoints(const IU4String* s, std::uint32_t start, std::uint32_t count) {
  if (count == 0) return;
  const std::uint32_t length = CheckedU32(s->Length());
  if (start > length || count > length - start) throw ERangeError();
  Read(s, length, start, count);
}

void TCodePoints::Read(const IU4String* s, std::uint32_t length, std::uint32_t start, std::uint32_t count) {
  FSize = count;
  // Trust the block only when its count word agrees with Length.
  if (pu4char block = s->Data(); block != nullptr && block[0] == length) {
    FBegin = block + 1 + start;
    return;
  }
  FCopy.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) FCopy[i] = s->GetChar(start + i);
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

IU4String* TU4String::FromCodePoints(std::span<const UCS4Char> codePoints) { return detail::NewString(codePoints); }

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

IU4String* TU4String::Clone() const {
  const auto length = static_cast<std::uint32_t>(Length());
  return detail::NewString({length == 0 ? nullptr : FData + 1, length});
}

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
  return detail::NewString({FData + 1 + start, count});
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
  detail::TNewString result(static_cast<std::uint32_t>(total));
  UCS4Char* out = result.CodePoints();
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
  return result.Finish(static_cast<std::uint32_t>(total));
}

IU4String* TU4String::Trim() const {
  const auto length = static_cast<std::uint32_t>(Length());
  if (length == 0) return nullptr;
  const UCS4Char* text = FData + 1;
  std::uint32_t start = 0;
  while (start < length && detail::IsTrimSpace(text[start])) ++start;
  if (start == length) return nullptr;
  std::uint32_t end = length;
  while (end > start && detail::IsTrimSpace(text[end - 1])) --end;
  return detail::NewString({text + start, end - start});
}

IU4String* TU4String::Reverse() const {
  const auto length = static_cast<std::uint32_t>(Length());
  detail::TNewString result(length);
  if (length > 0) std::reverse_copy(FData + 1, FData + 1 + length, result.CodePoints());
  return result.Finish(length);
}

IU4String* TU4String::Concat(const IU4String* other) const {
  const auto length = static_cast<std::uint32_t>(Length());
  const detail::TCodePoints tail(other);
  // Both lengths are at most kMaxLength, so the sum fits the count word even
  // where Length could no longer report it.
  const std::uint32_t total = length + tail.size();
  detail::TNewString result(total);
  if (length > 0) std::memcpy(result.CodePoints(), FData + 1, std::size_t{length} * sizeof(UCS4Char));
  if (!tail.empty())
    std::memcpy(result.CodePoints() + length, tail.data(), std::size_t{tail.size()} * sizeof(UCS4Char));
  return result.Finish(total);
}

IU4String* TU4String::AppendChar(UCS4Char codePoint) const {
  const auto length = static_cast<std::uint32_t>(Length());
  detail::TNewString result(length + 1);
  if (length > 0) std::memcpy(result.CodePoints(), FData + 1, std::size_t{length} * sizeof(UCS4Char));
  result.CodePoints()[length] = codePoint;
  return result.Finish(length + 1);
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

IU4String* U4Empty() { return detail::TNewString(0).Finish(0); }

IU4String* U4FromArray(std::span<const UCS4Char> codePoints) { return detail::NewString(codePoints); }

IU4String* U4FromChar(UCS4Char codePoint) {
  const UCS4Char one[1] = {codePoint};
  return detail::NewString(one);
}

IU4String* U4FromBuffer(pu4char buffer, std::uint32_t count) {
  if (buffer == nullptr) return U4Empty();
  return detail::NewString({buffer, count});
}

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
  const detail::TCodePoints points(S);
  if (!points.Copied()) return points.span();
  // Another implementation without a usable block: view a pool-owned copy.
  return {detail::NewString(points.span())->Data() + 1, points.size()};
}

// ---------------------------------------------------------------------------
// TU4StringPool

namespace {

// Frees what `arena` holds, except chunks with kept strings: those go to
// `outer` (or to the process).
void ReleaseArena(detail::TArena& arena, TU4StringPool* outer, detail::TArena* outerKept) noexcept {
  auto* chunk = static_cast<TChunk*>(arena.chunks);
  while (chunk != nullptr) {
    TChunk* next = chunk->next;
    if (!chunk->pinned) {
      ::operator delete(chunk);
    } else if (outer != nullptr) {
      chunk->pinned = false;
      chunk->next = static_cast<TChunk*>(outerKept->chunks);
      outerKept->chunks = chunk;
    } else {
      PushForGood(gProcessChunks, chunk);
    }
    chunk = next;
  }
  auto* large = static_cast<TLargeBlock*>(arena.large);
  while (large != nullptr) DropLarge(std::exchange(large, large->next));
  arena = detail::TArena{};
}

}  // namespace

TU4StringPool::TU4StringPool() : FOuter(tCurrentPool), FId(gNextPoolId.fetch_add(1, std::memory_order_relaxed)) {
  tCurrentPool = this;
}

TU4StringPool::~TU4StringPool() {
  tCurrentPool = FOuter;
  detail::TArena* outerKept = FOuter != nullptr ? &FOuter->FKept : nullptr;
  ReleaseArena(FArena, FOuter, outerKept);
  ReleaseArena(FKept, FOuter, outerKept);
}

IU4String* TU4StringPool::Keep(IU4String* s) {
  if (s == nullptr) return nullptr;
  // A string of this pool lies in one of its chunks, behind this pool's id.
  TChunk* chunk = ChunkHolding(FArena, s);
  if (chunk == nullptr) chunk = ChunkHolding(FKept, s);
  if (chunk == nullptr ||
      reinterpret_cast<std::uintptr_t>(s) - reinterpret_cast<std::uintptr_t>(chunk->Data()) < kRecordHead ||
      OwnerOf(s) != FId) {
    throw std::invalid_argument("TU4StringPool::Keep: the string does not belong to this pool");
  }
  // A large block goes on to the new owner at once; the chunk when this pool ends.
  auto* string = static_cast<TU4String*>(s);
  if (string->FData != nullptr && reinterpret_cast<char*>(string->FData) != reinterpret_cast<char*>(string + 1)) {
    auto* large = reinterpret_cast<TLargeBlock*>(string->FData) - 1;
    if (Unlink(FArena, large) || Unlink(FKept, large)) {
      if (FOuter != nullptr) {
        large->next = static_cast<TLargeBlock*>(FOuter->FKept.large);
        FOuter->FKept.large = large;
      } else {
        PushForGood(gProcessLarge, large);
      }
    }
  }
  chunk->pinned = true;
  OwnerOf(s) = FOuter != nullptr ? FOuter->FId : kProcessId;
  --FCount;
  if (FOuter != nullptr) ++FOuter->FCount;
  return s;
}

void U4ReleaseThreadMemory() noexcept { tLargeCache.Release(); }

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
  if (n > kFilterWidth) return FindLongNeedle(text, needle, from);
  return Active()->findCodePoints(text.data(), text.size(), needle.data(), n, from);
}

std::size_t FindLastCodePoints(std::span<const UCS4Char> text, std::span<const UCS4Char> needle) {
  const std::size_t n = needle.size();
  if (n == 0 || n > text.size()) return kNoMatch;
  if (n > kFilterWidth) return FindLastLongNeedle(text, needle);
  return Active()->findLastCodePoints(text.data(), text.size(), needle.data(), n);
}

std::size_t FirstDifference(std::span<const UCS4Char> a, std::span<const UCS4Char> b) {
  return Active()->firstDifference(a.data(), b.data(), std::min(a.size(), b.size()));
}

}  // namespace detail
}  // namespace u4
