#include "u4str.h"

#include <cstring>
#include <memory>

namespace u4 {
namespace {

// `s` as one of the library's own strings, whose operations scan its block
// directly: `s` itself when it is one, otherwise a private copy read once
// (through its block or GetChar) that `copy` keeps until the call returns.
// Null stays null.
const TU4String* Own(const IU4String* s, std::unique_ptr<TU4String>& copy) {
  if (s == nullptr) return nullptr;
  if (const auto* own = dynamic_cast<const TU4String*>(s)) return own;
  copy = std::make_unique<TU4String>(s);
  return copy.get();
}

// The code points of a string whose Length is `length`, when it exposes them
// in its block; null when they have to be read through GetChar.
const UCS4Char* StorageOf(const IU4String* s, std::uint32_t length) {
  const pu4char block = s->Data();
  return block != nullptr && block[0] == length ? block + 1 : nullptr;
}

// Whether `S` holds the `n` code points of `part` from `offset` on (both
// measured by the caller, offset + n within S).
bool HoldsAt(const IU4String* S, std::uint32_t sLength, std::uint32_t offset, const IU4String* part,
             std::uint32_t n) {
  const UCS4Char* text = StorageOf(S, sLength);
  const UCS4Char* want = StorageOf(part, n);
  if (text != nullptr && want != nullptr) return std::memcmp(text + offset, want, n * sizeof(UCS4Char)) == 0;
  // Read through GetChar only as far as the first difference.
  for (std::uint32_t i = 0; i < n; ++i) {
    const UCS4Char a = text != nullptr ? text[offset + i] : S->GetChar(offset + i);
    const UCS4Char b = want != nullptr ? want[i] : part->GetChar(i);
    if (a != b) return false;
  }
  return true;
}

// Copies the `length` code points of `s` to `out`.
void CopyOut(const IU4String* s, std::uint32_t length, UCS4Char* out) {
  if (const UCS4Char* storage = StorageOf(s, length)) {
    std::memcpy(out, storage, std::size_t{length} * sizeof(UCS4Char));
    return;
  }
  for (std::uint32_t i = 0; i < length; ++i) out[i] = s->GetChar(i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Search, split and join

std::int32_t U4Pos(const IU4String* SubStr, const IU4String* S) {
  if (S == nullptr) return 0;
  std::unique_ptr<TU4String> copy;
  const std::int32_t found = Own(S, copy)->IndexOf(SubStr, 0);
  return found >= 0 ? found + 1 : found;
}

std::int32_t U4LastPos(const IU4String* SubStr, const IU4String* S) {
  if (S == nullptr) return 0;
  std::unique_ptr<TU4String> copy;
  const std::int32_t found = Own(S, copy)->LastIndexOf(SubStr);
  return found >= 0 ? found + 1 : found;
}

bool U4Contains(const IU4String* S, const IU4String* SubStr) {
  if (S == nullptr) return false;
  std::unique_ptr<TU4String> copy;
  return Own(S, copy)->IndexOf(SubStr, 0) >= 0;
}

bool U4StartsWith(const IU4String* S, const IU4String* Prefix) {
  if (S == nullptr || Prefix == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(S->Length());
  const auto n = static_cast<std::uint32_t>(Prefix->Length());
  if (n > length) return false;
  return n == 0 || HoldsAt(S, length, 0, Prefix, n);
}

bool U4EndsWith(const IU4String* S, const IU4String* Suffix) {
  if (S == nullptr || Suffix == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(S->Length());
  const auto n = static_cast<std::uint32_t>(Suffix->Length());
  if (n > length) return false;
  return n == 0 || HoldsAt(S, length, length - n, Suffix, n);
}

TU4StringArray U4SplitByChar(const IU4String* S, UCS4Char Sep) {
  TU4StringArray pieces;
  if (S == nullptr) return pieces;
  std::unique_ptr<TU4String> copy;
  const TU4String* text = Own(S, copy);
  const auto length = static_cast<std::uint32_t>(text->Length());
  if (length == 0) return pieces;
  // First pass counts the separators, so that the array is sized once.
  std::size_t separators = 0;
  for (std::int32_t found = text->IndexOfChar(Sep, 0); found >= 0;
       found = text->IndexOfChar(Sep, static_cast<std::uint32_t>(found) + 1)) {
    ++separators;
  }
  pieces.reserve(separators + 1);
  std::uint32_t start = 0;
  for (std::int32_t found = text->IndexOfChar(Sep, 0); found >= 0; found = text->IndexOfChar(Sep, start)) {
    const auto at = static_cast<std::uint32_t>(found);
    pieces.push_back(text->SubString(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text->SubString(start, length - start));
  return pieces;
}

TU4StringArray U4SplitByString(const IU4String* S, const IU4String* Sep) {
  TU4StringArray pieces;
  if (S == nullptr || Sep == nullptr) return pieces;
  std::unique_ptr<TU4String> textCopy;
  std::unique_ptr<TU4String> sepCopy;
  const TU4String* text = Own(S, textCopy);
  // Our own copy of a foreign separator is read once, not once per search.
  const TU4String* sep = Own(Sep, sepCopy);
  const auto length = static_cast<std::uint32_t>(text->Length());
  const auto n = static_cast<std::uint32_t>(sep->Length());
  if (length == 0 || n == 0) return pieces;
  std::uint32_t start = 0;
  for (std::int32_t found = text->IndexOf(sep, 0); found >= 0; found = text->IndexOf(sep, start)) {
    const auto at = static_cast<std::uint32_t>(found);
    pieces.push_back(text->SubString(start, at - start));
    start = at + n;
  }
  pieces.push_back(text->SubString(start, length - start));
  return pieces;
}

IU4String* U4Join(const TU4StringArray& Parts, UCS4Char Sep) {
  if (Parts.empty()) return U4Empty();
  constexpr std::uint64_t kMaxCount = 4294967295u;
  // Final length first: separators, then every present element.
  std::uint64_t total = Parts.size() - 1;
  if (total > kMaxCount) throw ERangeError();
  for (const IU4String* part : Parts) {
    if (part != nullptr) total += static_cast<std::uint64_t>(part->Length());
    if (total > kMaxCount) throw ERangeError();
  }
  if (total == 0) return U4Empty();

  auto result = std::make_unique<TU4String>(static_cast<std::uint32_t>(total));
  // The block of a string this call has just made and not yet handed out:
  // filling it in place spares a working array and a second copy.
  UCS4Char* out = const_cast<UCS4Char*>(result->Data()) + 1;
  std::uint64_t pos = 0;
  bool first = true;
  for (const IU4String* part : Parts) {
    // An element that grew since it was measured would write past the block.
    if (!first) {
      if (pos == total) throw ERangeError();
      out[pos++] = Sep;
    }
    first = false;
    if (part == nullptr) continue;
    const auto length = static_cast<std::uint32_t>(part->Length());
    if (length > total - pos) throw ERangeError();
    CopyOut(part, length, out + pos);
    pos += length;
  }
  return detail::Adopt(result.release());
}

}  // namespace u4
