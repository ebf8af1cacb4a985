// A random sequence of builder operations agrees with a model over
// std::u32string: the code points, Count, Capacity by the doubling rule,
// Chars, ToU4String and ToUTF8. Strings the builder handed out keep their
// code points whatever the builder does later.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"

namespace {

// Capacity starts at the initial capacity raised to 16 and only ever doubles
// until it holds what is needed.
struct TModel {
  // The code points the builder should hold, changed in step with each builder call below.
  std::u32string text;
  // Starts at 16 when the initial capacity is below 16, zero or negative included. Truncate and
  // Clear leave it alone, so it never shrinks.
  std::int64_t capacity;

  // Capacity is at least 16 and so positive, so the loop ends. With 16 and needed 40 it goes to
  // 32, then 64. A needed of zero or less changes nothing.
  void Grow(std::int64_t needed) {
    while (capacity < needed) capacity *= 2;
  }
  // One append: grows once to its final size.
  void Append(std::u32string_view more) {
    if (more.empty()) return;
    Grow(static_cast<std::int64_t>(text.size() + more.size()));
    text += more;
  }
};

// Each byte becomes one code point of the same value. It is used only on decimal and hex digits,
// which are ASCII.
std::u32string Widen(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// Models AppendHex: upper-case digits of the value read as unsigned 64 bits, so -1 gives sixteen
// F. Zeros pad on the left up to digits (255 with 4 gives "00FF"), 0 digits counts as 1, and a
// negative count pads nothing.
std::string Hex(std::int64_t value, std::int32_t digits) {
  if (digits == 0) digits = 1;
  std::string out;
  // Zero yields no digit here and relies on the padding below, so value 0 with negative digits
  // gives an empty string.
  for (auto v = static_cast<std::uint64_t>(value); v != 0; v >>= 4) out.insert(out.begin(), "0123456789ABCDEF"[v & 15]);
  if (digits > 0 && out.size() < static_cast<std::size_t>(digits))
    out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  return out;
}

// A piece the builder reads as a string: null, a library string or one of
// another implementation without a storage block.
u4::IU4String* StringArgument(std::uint8_t kind, const std::u32string& text, std::vector<fuzz::TNoBlock>& keep) {
  // The remainder picks the form: 0 null, 1 the library string, 2 a wrapper.
  if (kind % 3 == 0) return nullptr;
  u4::IU4String* s = S(text);
  if (kind % 3 == 1) return s;
  // At most one wrapper is added per step and there are at most 200 steps, so the reserve of 256
  // means emplace_back never reallocates and earlier pointers stay good.
  keep.emplace_back(s);
  return &keep.back();
}

// The pieces hold ASCII, white space, code points of two and four UTF-8 bytes and the highest code
// point.
constexpr std::u32string_view kAlphabet = U"ab \n\t\u00E9\u043C\U0001F600\U0010FFFF";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  u4::TU4StringPool pool;
  const std::vector<std::uint8_t> exact(data, data + size);
  fuzz::TInput in(exact.data(), exact.size());
  // The remainder keeps the value within -299..299, so zero and negative initial capacities are
  // tried too.
  const auto initial = static_cast<std::int32_t>(in.Take<std::int16_t>() % 300);
  u4::TU4StringBuilder builder(initial);
  TModel model{{}, initial < 16 ? 16 : initial};
  std::vector<fuzz::TNoBlock> noBlock;
  noBlock.reserve(256);  // handles into it stay valid
  // Pairs each string from ToU4String with the code points it had then, for the check at the end.
  std::vector<std::pair<u4::IU4String*, std::u32string>> handedOut;

  for (int step = 0; step < 200 && !in.Done(); ++step) {
    const std::uint8_t op = in.Byte();
    // The low four bits choose the operation. The high four go to StringArgument or pick tabs.
    switch (op % 16) {
      case 0: {
        const auto c = in.Take<std::uint32_t>();
        builder.Append(c);
        model.Append(std::u32string(1, static_cast<char32_t>(c)));
        break;
      }
      case 1: {
        const auto c = in.Byte();
        builder.AppendCodePoint(c);
        model.Append(std::u32string(1, static_cast<char32_t>(c)));
        break;
      }
      case 2: {
        const std::u32string piece = in.Text(60, kAlphabet);
        u4::IU4String* s = StringArgument(op >> 4, piece, noBlock);
        builder.Append(s);
        if (s != nullptr) model.Append(piece);
        break;
      }
      case 3: {
        const std::string_view text = in.Bytes(in.Byte() % 48);
        builder.Append(text);
        // The model decodes the same bytes with U4FromUTF8, so invalid UTF-8 is held to that
        // decoder's result.
        model.Append(fuzz::CodePoints(u4::U4FromUTF8(text)));
        break;
      }
      case 4:
        builder.AppendLine();
        model.Append(U"\n");
        break;
      case 5: {
        const std::u32string piece = in.Text(20, kAlphabet);
        u4::IU4String* s = StringArgument(op >> 4, piece, noBlock);
        builder.AppendLine(s);
        if (s != nullptr) model.Append(piece);
        model.Append(U"\n");
        break;
      }
      case 6: {
        const std::string_view text = in.Bytes(in.Byte() % 20);
        builder.AppendLine(text);
        model.Append(fuzz::CodePoints(u4::U4FromUTF8(text)));
        model.Append(U"\n");
        break;
      }
      case 7: {
        const auto v = in.Take<std::int64_t>();
        builder.AppendInt(v);
        model.Append(Widen(std::to_string(v)));
        break;
      }
      case 8: {
        const auto v = in.Take<std::int64_t>();
        // The value d lies in -23..23, so a negative digit count is tried as well.
        const auto d = static_cast<std::int32_t>(in.Take<std::int8_t>() % 24);
        builder.AppendHex(v, d);
        model.Append(Widen(Hex(v, d)));
        break;
      }
      case 9: {
        const auto n = static_cast<std::int32_t>(in.Take<std::int8_t>());
        const bool tabs = (op & 0x10) != 0;
        if (tabs) {
          builder.AppendTabs(n);
        } else {
          builder.AppendSpaces(n);
        }
        // A count of zero or less appends nothing.
        if (n > 0) model.Append(std::u32string(static_cast<std::size_t>(n), tabs ? U'\t' : U' '));
        break;
      }
      case 10:
        builder.Clear();
        model.text.clear();
        break;
      case 11: {
        const auto n = static_cast<std::int32_t>(in.Take<std::int16_t>());
        builder.Truncate(n);
        // A length at or past the count changes nothing, and a negative one empties the text.
        if (n < static_cast<std::int32_t>(model.text.size()))
          model.text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        break;
      }
      case 12: {
        const auto n = static_cast<std::int32_t>(in.Take<std::int16_t>());
        builder.EnsureCapacity(n);
        model.Grow(n);
        break;
      }
      case 13: {
        const auto i = static_cast<std::int32_t>(in.Take<std::int16_t>());
        // Here i - 32768 is always negative, and Count is one past the end. Every index outside
        // the text must read 0.
        for (const std::int32_t index : {i, i - 32768, std::int32_t{INT32_MIN}, INT32_MAX, builder.Count()}) {
          const bool inside = index >= 0 && index < static_cast<std::int32_t>(model.text.size());
          FUZZ_CHECK(builder.Chars(index) == (inside ? model.text[static_cast<std::size_t>(index)] : 0u));
        }
        break;
      }
      case 14: {
        u4::IU4String* s = builder.ToU4String();
        FUZZ_CHECK(s != nullptr && fuzz::CodePoints(s) == model.text);
        handedOut.emplace_back(s, model.text);
        break;
      }
      default:
        FUZZ_CHECK(builder.ToUTF8() == u4::U4ToUTF8(builder.ToU4String()));
        break;
    }
    // Both are checked after every step, so the first diverging operation is the one that fails.
    FUZZ_CHECK(builder.Count() == static_cast<std::int32_t>(model.text.size()));
    FUZZ_CHECK(builder.Capacity() == model.capacity);
  }
  FUZZ_CHECK(fuzz::CodePoints(builder.ToU4String()) == model.text);
  for (const auto& [s, text] : handedOut) FUZZ_CHECK(fuzz::CodePoints(s) == text);
  return 0;
}
