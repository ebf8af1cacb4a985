#include "u4utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "internal/dispatch.h"

// Sections:
//   Kernels        one file per instruction set, each installing the same
//                  entries of the kernel table (internal/dispatch.h):
//                  utf8/scalar.inc, block_tables.inc (shared by the vector
//                  files), sse42.inc and avx2.inc (blocks.inc written once
//                  over the vector width), avx512.inc
//   Conversions    the internal entry points (detail::DecodeUTF8, CountUTF8,
//                  EncodeUTF8) and the public functions, through Active()

namespace u4 {
namespace {

using TByte = unsigned char;

// Inputs up to this many bytes are decoded into a stack array, so converting
// a short text costs no allocation besides the result.
constexpr std::size_t kStackSlots = 256;

const TByte* AsBytes(const char* p) { return reinterpret_cast<const TByte*>(p); }

[[noreturn]] void RaiseRangeError() { throw ERangeError(); }

inline void CheckByteLength(std::size_t size) {
  if (size > detail::kMaxUTF8Bytes) [[unlikely]]
    RaiseRangeError();
}

}  // namespace

// ---------------------------------------------------------------------------
// Kernels

#include "utf8/scalar.inc"
#if defined(U4_X86)
#include "utf8/block_tables.inc"
#include "utf8/sse42.inc"
#include "utf8/avx2.inc"
#include "utf8/avx512.inc"
#endif

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Texts shorter than this go straight to the sequence loop: the block paths
// would hand them back to it anyway.
constexpr std::size_t kBlockMinimum = 64;

// Decodes (or counts) `text` with the kernels in use; `out` has room for
// `room` code points.
template <bool kStore>
std::size_t DecodeLong(std::string_view text, UCS4Char* out, std::size_t room) {
  const TByte* const begin = AsBytes(text.data());
  const TByte* const end = begin + text.size();
  if constexpr (kStore) {
    return detail::Active()->decodeUTF8(begin, end, out, room);
  } else {
    return detail::Active()->countUTF8(begin, end);
  }
}

// Encodes `count` code points at `in` into `out`, which has room for four
// bytes each, with the kernels in use; returns the bytes written.
std::size_t EncodeAll(const UCS4Char* in, std::size_t count, char* const out) {
  if (count >= 16) return detail::Active()->encodeUTF8(in, count, out);
  return EncodeScalar(in, count, out);
}

// Decodes `text` (already checked for size) into a new string.
IU4String* StringFromUTF8(std::string_view text) {
  if (text.empty()) return U4Empty();
  if (text.size() <= kStackSlots) {
    UCS4Char slots[kStackSlots];
    const std::size_t count = detail::DecodeUTF8(text, slots, kStackSlots);
    return U4FromArray({slots, count});
  }
  // A longer text is decoded straight into the block of a new string sized
  // by a count: no temporary array, whose fresh pages would cost as much as
  // the block's own. The room is the fastest bound of the count the kernels
  // in use have.
  const TByte* p = AsBytes(text.data());
  const std::size_t room = detail::Active()->utf8DecodeRoom(p, p + text.size());
  if (room == 0) return U4Empty();
  detail::TNewBlock block(detail::CheckedU32(room));
  const std::size_t count = detail::DecodeUTF8(text, block.CodePoints(), room);
  return block.Finish(static_cast<std::uint32_t>(count));
}

}  // namespace

namespace detail {

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out, std::size_t room) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kDecode>(text, out);
  return DecodeLong<true>(text, out, room);
}

std::size_t DecodeUTF8(std::string_view text, UCS4Char* out) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kDecode>(text, out);
  return DecodeLong<true>(text, out, CountUTF8(text));
}

std::size_t CountUTF8(std::string_view text) {
  CheckByteLength(text.size());
  if (text.size() < kBlockMinimum) return WalkAny<TWalk::kCount>(text, nullptr);
  return DecodeLong<false>(text, nullptr, 0);
}

TU4ByteString EncodeUTF8(const UCS4Char* codePoints, std::size_t count) {
  if (count == 0) return TU4ByteString();
  CheckByteLength(count);  // at least one byte each
  // One pass into room for the worst case (4 bytes per code point; pages
  // never written are never touched), then one exact copy into the result.
  // Short texts use the stack.
  char stackRoom[kStackSlots * 4];
  std::unique_ptr<char[]> heapRoom;
  if (count > kStackSlots) heapRoom = std::make_unique_for_overwrite<char[]>(count * 4);
  char* const room = heapRoom ? heapRoom.get() : stackRoom;
  const std::size_t total = EncodeAll(codePoints, count, room);
  CheckByteLength(total);
  return TU4ByteString(std::string(room, total));
}

std::size_t EncodeUTF8Into(const UCS4Char* codePoints, std::size_t count, char* out) {
  return EncodeAll(codePoints, count, out);
}

}  // namespace detail

bool U4DecodeUTF8Char(const char* p, UCS4Char& codePoint, std::int32_t& length) {
  if (p == nullptr) throw ERangeError();
  const TByte* bytes = AsBytes(p);
  const std::uint32_t lead = bytes[0];
  // Continuation bytes the lead asks for: none for ASCII and for bytes that
  // cannot lead (0x80 to 0xBF, 0xF8 to 0xFF).
  const int wanted = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : 0;
  // Gather them in order, stopping at the first byte that is not one:
  // nothing after it is read.
  std::uint32_t word = lead;
  for (int k = 1; k <= wanted && (bytes[k] & 0xC0) == 0x80; ++k) word |= std::uint32_t{bytes[k]} << (8 * k);
  const int decoded = DecodeSequence(word, codePoint);
  length = decoded != 0 ? decoded : 1;
  return decoded != 0;
}

IU4String* U4FromUTF8Buffer(const char* p, std::int64_t byteCount) {
  if (p == nullptr || byteCount <= 0) return U4Empty();
  // Byte positions are signed 32-bit: a longer input would pass the limit
  // while being decoded, so it is refused before anything is read.
  if (static_cast<std::uint64_t>(byteCount) > detail::kMaxUTF8Bytes) throw ERangeError();
  return StringFromUTF8(std::string_view(p, static_cast<std::size_t>(byteCount)));
}

IU4String* U4FromUTF8(std::string_view text) {
  CheckByteLength(text.size());
  return StringFromUTF8(text);
}

std::int32_t U4EncodeUTF8Char(UCS4Char codePoint, char (&out)[4]) { return EncodeInto(codePoint, out); }

TU4ByteString U4ToUTF8(const IU4String* S) {
  const detail::TCodePoints points(S);
  if (points.empty()) return TU4ByteString();
  return detail::EncodeUTF8(points.data(), points.size());
}

bool U4IsValidUTF8(std::string_view text) {
  CheckByteLength(text.size());
  if (text.size() >= kBlockMinimum) return detail::Active()->validateUTF8(AsBytes(text.data()), text.size());
  return WalkAny<TWalk::kValidate>(text, nullptr) != kInvalid;
}

}  // namespace u4
