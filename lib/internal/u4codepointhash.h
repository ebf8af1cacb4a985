// Internal: the hash functions of the code-point tables a call builds for
// itself (the match masks of edit distance). Each function is drawn from a
// seed the process picks at start, so no input can be chosen to make its
// code points collide; a table that still meets a long run draws the next.
#ifndef U4_INTERNAL_U4CODEPOINTHASH_H
#define U4_INTERNAL_U4CODEPOINTHASH_H

#include <chrono>
#include <cstdint>

#include "u4intf.h"

namespace u4::detail {

// A mixing step of the SplitMix64 generator: every bit of the result depends
// on every bit of `x`.
constexpr std::uint64_t MixBits(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// Unpredictable from outside: the start time and where the stack lies.
inline std::uint64_t ProcessHashSeed() noexcept {
  static const std::uint64_t seed = [] {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const int local = 0;
    return MixBits(ticks ^ MixBits(reinterpret_cast<std::uintptr_t>(&local)));
  }();
  return seed;
}

// Multiply, fold, multiply: the top `bits` bits of the result index a table
// of 2^bits slots.
class TCodePointHash {
 public:
  // The `attempt`-th function of this process.
  explicit TCodePointHash(unsigned attempt = 0) noexcept
      : FFirst(MixBits(ProcessHashSeed() + 2 * std::uint64_t{attempt}) | 1),
        FSecond(MixBits(ProcessHashSeed() + 2 * std::uint64_t{attempt} + 1) | 1) {}

  std::uint32_t operator()(UCS4Char c, unsigned bits) const noexcept {
    std::uint64_t x = c * FFirst;
    x ^= x >> 32;
    return static_cast<std::uint32_t>((x * FSecond) >> (64 - bits));
  }

 private:
  std::uint64_t FFirst;
  std::uint64_t FSecond;
};

// The farthest past its home slot a key may sit in a table of 2^bits slots
// at most half full; beyond it the table draws another function. A random
// function stays well inside it, so a lookup costs a few probes at most.
constexpr unsigned MaxDisplacement(unsigned bits) noexcept { return 16 + 2 * bits; }

}  // namespace u4::detail

#endif  // U4_INTERNAL_U4CODEPOINTHASH_H
