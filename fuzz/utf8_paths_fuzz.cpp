// Every UTF-8 path the processor supports against the sequence loop, on any
// bytes: decoding (into a block of exactly the result's size), counting,
// validation, and encoding of the bytes read as 32-bit code points.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "internal/dispatch.h"
#include "u4utf8.h"

namespace {

using u4::detail::TForcedLevel;
using u4::detail::TSimdLevel;

struct TResults {
  std::vector<u4::UCS4Char> decoded;
  bool valid;
  std::string encoded;
};

TResults Convert(std::string_view text, const std::vector<u4::UCS4Char>& codePoints) {
  TResults results;
  const std::size_t count = u4::detail::CountUTF8(text);
  results.decoded.resize(count);
  if (u4::detail::DecodeUTF8(text, results.decoded.data(), count) != count) std::abort();
  results.valid = u4::U4IsValidUTF8(text);
  results.encoded = u4::detail::EncodeUTF8(codePoints.data(), codePoints.size()).Bytes();
  return results;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<u4::UCS4Char> codePoints(size / 4);
  if (!codePoints.empty()) std::memcpy(codePoints.data(), data, codePoints.size() * 4);
  const TResults reference = [&] {
    const TForcedLevel scalar(TSimdLevel::kScalar);
    return Convert(text, codePoints);
  }();
  for (const TSimdLevel level : {TSimdLevel::kSSE42, TSimdLevel::kAVX2, TSimdLevel::kAVX512}) {
    const TForcedLevel forced(level);
    if (!forced.Forced()) continue;
    const TResults results = Convert(text, codePoints);
    if (results.decoded != reference.decoded || results.valid != reference.valid ||
        results.encoded != reference.encoded) {
      std::abort();
    }
  }
  return 0;
}
