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

#include "u4intf.h"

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

// The kernels of one level. Every field is set in every table.
struct TKernels {
  TSimdLevel level;

  // Code-point search (lib/search/): the first index >= `from` of `c`, of
  // the `n`-code-point `needle` (n >= 2, from + n <= size), the highest index
  // of the needle (n <= size), kNoMatch when there is none; and the first
  // index below `size` where `a` and `b` differ, else `size`.
  std::size_t (*findCodePoint)(const UCS4Char* text, std::size_t size, UCS4Char c, std::size_t from);
  std::size_t (*findCodePoints)(const UCS4Char* text, std::size_t size, const UCS4Char* needle, std::size_t n,
                                std::size_t from);
  std::size_t (*findLastCodePoints)(const UCS4Char* text, std::size_t size, const UCS4Char* needle, std::size_t n);
  std::size_t (*firstDifference)(const UCS4Char* a, const UCS4Char* b, std::size_t size);

  // UTF-8 (lib/utf8/), on bytes [p, end): decoding into `out` (room for
  // `room` code points) and counting, as detail::DecodeUTF8 and CountUTF8
  // do; an upper bound of the count that this level finds fast; validation;
  // and encoding `count` code points into room for four bytes each.
  std::size_t (*decodeUTF8)(const unsigned char* p, const unsigned char* end, UCS4Char* out, std::size_t room);
  std::size_t (*countUTF8)(const unsigned char* p, const unsigned char* end);
  std::size_t (*utf8DecodeRoom)(const unsigned char* p, const unsigned char* end);
  bool (*validateUTF8)(const unsigned char* p, std::size_t size);
  std::size_t (*encodeUTF8)(const UCS4Char* in, std::size_t count, char* out);

  // Normalization (lib/norm/): how many code points from `p` on (at most
  // `n`) are below 0x20000 with their bit set in `bits` (bit c & 31 of
  // bits[c >> 5]), the boundary tables of the quick checks.
  std::size_t (*boundaryRun)(const UCS4Char* p, std::size_t n, const std::uint32_t* bits);
};

// Each unit's kernels, one overload per level it has code for.
void InstallSearchKernels(TKernels& table, TScalarTag);
void InstallUTF8Kernels(TKernels& table, TScalarTag);
void InstallNormKernels(TKernels& table, TScalarTag);
#if defined(U4_X86)
void InstallSearchKernels(TKernels& table, TSSE42Tag);
void InstallSearchKernels(TKernels& table, TAVX2Tag);
void InstallUTF8Kernels(TKernels& table, TSSE42Tag);
void InstallUTF8Kernels(TKernels& table, TAVX2Tag);
void InstallUTF8Kernels(TKernels& table, TAVX512Tag);
void InstallNormKernels(TKernels& table, TAVX2Tag);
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
