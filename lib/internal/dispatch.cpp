/*
 * Builds one table of kernel pointers per instruction-set level and publishes the table for the
 * widest level the processor runs through gActiveKernels on first use. MakeTable fills each table
 * by calling the Install overloads with the level's tag, so a level without its own code gets the
 * next narrower level's kernels. ChooseKernels publishes only while the pointer is null, so a
 * level forced earlier stays in place. TForcedLevel swaps the pointer and puts the old one back
 * when it ends.
 */
#include "internal/dispatch.h"

#include <array>

namespace u4::detail {
namespace {

TSimdLevel Detect() noexcept {
#if defined(U4_X86)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  // kAVX512 needs everything AVX2 needs plus bmi2 and the AVX-512 subsets that U4_TARGET_AVX512
  // names.
  if (avx2 && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")) {
    return TSimdLevel::kAVX512;
  }
  if (avx2) return TSimdLevel::kAVX2;
  if (__builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt")) return TSimdLevel::kSSE42;
#endif
  return TSimdLevel::kScalar;
}

template <typename TTag>
TKernels MakeTable(TSimdLevel level) {
  TKernels table{};
  table.level = level;
  InstallSearchKernels(table, TTag{});
  InstallUTF8Kernels(table, TTag{});
  InstallNormKernels(table, TTag{});
  return table;
}

using TTables = std::array<TKernels, kSimdLevels>;

const TTables& Tables() noexcept {
  // A function-local static is built once, on the first call, and is indexed by the enum's value.
  static const TTables tables = {
      MakeTable<TScalarTag>(TSimdLevel::kScalar),
      MakeTable<TSSE42Tag>(TSimdLevel::kSSE42),
      MakeTable<TAVX2Tag>(TSimdLevel::kAVX2),
      MakeTable<TAVX512Tag>(TSimdLevel::kAVX512),
  };
  return tables;
}

}  // namespace

std::atomic<const TKernels*> gActiveKernels{nullptr};

TSimdLevel DetectedLevel() noexcept {
  static const TSimdLevel detected = Detect();
  return detected;
}

const TKernels& KernelsFor(TSimdLevel level) noexcept { return Tables()[static_cast<std::size_t>(level)]; }

const TKernels* ChooseKernels() noexcept {
  const TKernels* expected = nullptr;
  const TKernels* const detected = &KernelsFor(DetectedLevel());
  // The exchange succeeds only while the pointer is null; otherwise `expected` now holds the
  // published table, and that table is returned.
  if (gActiveKernels.compare_exchange_strong(expected, detected, std::memory_order_acq_rel)) return detected;
  return expected;
}

TForcedLevel::TForcedLevel(TSimdLevel level) noexcept
    : FPrevious(Active()), FForced(static_cast<int>(level) <= static_cast<int>(DetectedLevel())) {
  if (FForced) gActiveKernels.store(&KernelsFor(level), std::memory_order_release);
}

TForcedLevel::~TForcedLevel() { gActiveKernels.store(FPrevious, std::memory_order_release); }

}  // namespace u4::detail
