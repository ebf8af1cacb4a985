// internal/dispatch: the library's one way to pick a vector path.
//
// Every kernel that has a vector form is reached through a table of function
// pointers, one table per instruction-set level. The widest level the
// processor runs is detected once and its table published through an atomic
// pointer; a call reads `Active()->field(...)`. Tests, fuzz targets and
// benchmarks force a narrower level with one RAII scope, `TForcedLevel`.
//
// Adding kernels for a unit: add the unit's fields to TKernels, declare its
// InstallXxxKernels overloads below (one per level tag it has code for), let
// each instruction-set file of the unit define its overload, and call the
// overload from MakeTable in dispatch.cpp. Not part of the installed headers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#define U4_X86 1
// g++ 12's AVX-512 intrinsics start from an undefined vector and then warn
// that it may be used uninitialized; the warning is about their own lines.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
// Functions built for one level; each is called only through that level's
// table, which is used only when the processor has everything named here.
#define U4_TARGET_SSE42 __attribute__((target("sse4.2,popcnt")))
#define U4_TARGET_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define U4_TARGET_AVX512 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512cd,avx512vbmi,avx512vbmi2")))
#endif

namespace u4::detail {

// The instruction-set levels, narrowest first. kAVX512 needs AVX-512 F, BW,
// CD, VBMI and VBMI2.
enum class TSimdLevel : std::uint8_t { kScalar, kSSE42, kAVX2, kAVX512 };

inline constexpr std::size_t kSimdLevels = 4;

// Level tags for the Install overloads. Each derives from the next narrower
// one, so a unit without code of its own for a level installs the narrower
// level's kernels.
struct TScalarTag {};
struct TSSE42Tag : TScalarTag {};
struct TAVX2Tag : TSSE42Tag {};
struct TAVX512Tag : TAVX2Tag {};

// What a UTF-16 text holds: its surrogates, and the high-low pairs among
// them (a high surrogate followed by a low one). It decodes to
// size - surrogates + pairs code points, and is valid when
// surrogates == 2 * pairs.
struct TUTF16Census {
  std::size_t surrogates;
  std::size_t pairs;
};

// The kernels of one level. Every field is set in every table. Code points
// are 32-bit words (UCS4Char); kNoMatch is std::size_t(-1).
struct TKernels {
  TSimdLevel level;

  // Code-point search (lib/search/): the first index >= `from` of `c`, of
  // the `n`-code-point `needle` (n >= 2, from + n <= size), the highest index
  // of the needle (n <= size), kNoMatch when there is none; and the first
  // index below `size` where `a` and `b` differ, else `size`.
  std::size_t (*findCodePoint)(const std::uint32_t* text, std::size_t size, std::uint32_t c, std::size_t from);
  std::size_t (*findCodePoints)(const std::uint32_t* text, std::size_t size, const std::uint32_t* needle, std::size_t n,
                                std::size_t from);
  std::size_t (*findLastCodePoints)(const std::uint32_t* text, std::size_t size, const std::uint32_t* needle,
                                    std::size_t n);
  std::size_t (*firstDifference)(const std::uint32_t* a, const std::uint32_t* b, std::size_t size);

  // UTF-8 (lib/utf8/), on bytes [p, end): decoding into `out` (room for
  // `room` code points) and counting, as detail::DecodeUTF8 and CountUTF8
  // do; an upper bound of the count that this level finds fast; validation;
  // and encoding `count` code points into room for four bytes each.
  std::size_t (*decodeUTF8)(const unsigned char* p, const unsigned char* end, std::uint32_t* out, std::size_t room);
  std::size_t (*countUTF8)(const unsigned char* p, const unsigned char* end);
  std::size_t (*utf8DecodeRoom)(const unsigned char* p, const unsigned char* end);
  bool (*validateUTF8)(const unsigned char* p, std::size_t size);
  std::size_t (*encodeUTF8)(const std::uint32_t* in, std::size_t count, char* out);
  // The number of bytes of the UTF-8 form of `count` code points.
  std::size_t (*utf8Length)(const std::uint32_t* in, std::size_t count);
  // The U+FFFD rule (each maximal subpart of an ill-formed sequence as one
  // U+FFFD): decoding into `out` (room for `room` >= the count) and
  // counting; and what the dropping rule drops: how many bytes, and the
  // offset of the first (SIZE_MAX when none).
  std::size_t (*decodeUTF8Replacing)(const unsigned char* p, const unsigned char* end, std::uint32_t* out,
                                     std::size_t room);
  std::size_t (*countUTF8Replacing)(const unsigned char* p, const unsigned char* end);
  std::size_t (*countUTF8Dropped)(const unsigned char* p, const unsigned char* end);
  std::size_t (*firstUTF8Dropped)(const unsigned char* p, const unsigned char* end);

  // Normalization (lib/norm/): how many code points from `p` on (at most
  // `n`) are below 0x20000 with their bit set in `bits` (bit c & 31 of
  // bits[c >> 5]), the boundary tables of the quick checks.
  std::size_t (*boundaryRun)(const std::uint32_t* p, std::size_t n, const std::uint32_t* bits);

  // UTF-16 (lib/utf16/), on code units [p, end): the census; decoding into
  // `out` (room for `room` >= the count code points); the UTF-16 length of
  // `count` code points; and encoding them into `out` (room for `room` >=
  // that length code units). Nothing is written past the room.
  TUTF16Census (*censusUTF16)(const char16_t* p, const char16_t* end);
  std::size_t (*decodeUTF16)(const char16_t* p, const char16_t* end, std::uint32_t* out, std::size_t room);
  std::size_t (*utf16Length)(const std::uint32_t* in, std::size_t count);
  std::size_t (*encodeUTF16)(const std::uint32_t* in, std::size_t count, char16_t* out, std::size_t room);
};

// Each unit's kernels, one overload per level it has code for.
void InstallSearchKernels(TKernels& table, TScalarTag);
void InstallUTF8Kernels(TKernels& table, TScalarTag);
void InstallNormKernels(TKernels& table, TScalarTag);
void InstallUTF16Kernels(TKernels& table, TScalarTag);
#if defined(U4_X86)
void InstallSearchKernels(TKernels& table, TSSE42Tag);
void InstallSearchKernels(TKernels& table, TAVX2Tag);
void InstallUTF8Kernels(TKernels& table, TSSE42Tag);
void InstallUTF8Kernels(TKernels& table, TAVX2Tag);
void InstallUTF8Kernels(TKernels& table, TAVX512Tag);
void InstallNormKernels(TKernels& table, TAVX2Tag);
void InstallUTF16Kernels(TKernels& table, TSSE42Tag);
void InstallUTF16Kernels(TKernels& table, TAVX2Tag);
void InstallUTF16Kernels(TKernels& table, TAVX512Tag);
#endif

// The widest level this build and processor run.
TSimdLevel DetectedLevel() noexcept;

// The table of `level`, which must be at most DetectedLevel().
const TKernels& KernelsFor(TSimdLevel level) noexcept;

// The table in use; null until the first call of Active().
extern std::atomic<const TKernels*> gActiveKernels;

// Publishes the detected level's table (unless a level was forced first) and
// returns the table in use.
const TKernels* ChooseKernels() noexcept;

// The table in use.
inline const TKernels* Active() noexcept {
  if (const TKernels* kernels = gActiveKernels.load(std::memory_order_acquire); kernels != nullptr) [[likely]]
    return kernels;
  return ChooseKernels();
}

// TForcedLevel
//
// While it lives, every kernel call uses the table of `level`, when the
// processor runs it; otherwise nothing changes and Forced() is false. The
// level before is restored when it ends. For tests, fuzz targets and
// benchmarks; not for use while other threads call kernels.
//
// Example:
//   const TForcedLevel forced(TSimdLevel::kSSE42);
//   if (!forced.Forced()) GTEST_SKIP() << "the processor lacks SSE4.2";
class TForcedLevel {
 public:
  explicit TForcedLevel(TSimdLevel level) noexcept;
  ~TForcedLevel();
  TForcedLevel(const TForcedLevel&) = delete;
  TForcedLevel& operator=(const TForcedLevel&) = delete;

  bool Forced() const noexcept { return FForced; }

 private:
  const TKernels* FPrevious;
  bool FForced;
};

}  // namespace u4::detail
