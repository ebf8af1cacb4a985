#include "u4wrap.h"

#include <span>
#include <string>
#include <vector>

#include "u4str.h"

namespace u4 {
namespace {

// "<operation>: index <index> out of bounds (<why>)". The index is shown as a
// signed 32-bit number; one that does not fit raises "Range check error".
[[noreturn]] void ThrowOutOfBounds(const char* operation, std::uint32_t index, const std::string& why) {
  throw ERangeError(std::string(operation) + ": index " + std::to_string(detail::CheckedI32(index)) +
                    " out of bounds (" + why + ")");
}

// Shared body of CharAt and U4At. The bounds test keeps the read inside the
// string whatever implementation stands behind the handle.
UCS4Char CodePointAt(const IU4String* S, std::uint32_t index, const char* operation) {
  if (S == nullptr) ThrowOutOfBounds(operation, index, "nil");
  const std::int32_t length = S->Length();
  if (index >= static_cast<std::uint32_t>(length)) {
    ThrowOutOfBounds(operation, index, "length " + std::to_string(length));
  }
  return S->GetChar(index);
}

}  // namespace

IU4String* U4OfChar(UCS4Char C) { return U4FromChar(C); }

UCS4Char U4FirstChar(const IU4String* S) {
  if (S == nullptr || S->Length() == 0) return 0;
  return S->GetChar(0);
}

UCS4Char U4At(const IU4String* S, std::uint32_t Index) { return CodePointAt(S, Index, "U4At"); }

bool IU4StringHelper::IsNilOrEmpty() const { return FS == nullptr || FS->Length() == 0; }

UCS4Char IU4StringHelper::CharAt(std::uint32_t Index) const { return CodePointAt(FS, Index, "CharAt"); }

IU4String* IU4StringHelper::Plus(IU4String* Other) const {
  if (FS == nullptr) return Other;
  if (Other == nullptr) return FS;
  return FS->Concat(Other);
}

IU4String* IU4StringHelper::PlusChar(UCS4Char C) const {
  if (FS == nullptr) return U4FromChar(C);
  return FS->AppendChar(C);
}

IU4String* IU4StringHelper::PlusUTF8(std::string_view Text) const {
  if (FS == nullptr) return U4FromUTF8(Text);
  // Here the converted text is only an operand: it is made outside every pool
  // and dies with the call, so that the result is the one string handed out.
  std::vector<UCS4Char> codePoints(detail::CountUTF8(Text));
  detail::DecodeUTF8(Text, codePoints.data());
  const TU4String converted{std::span<const UCS4Char>(codePoints)};
  return FS->Concat(&converted);
}

bool IU4StringHelper::LessThan(const IU4String* Other) const {
  if (FS == nullptr) return Other != nullptr && Other->Length() > 0;
  return FS->CompareTo(Other) < 0;
}

bool IU4StringHelper::GreaterThan(const IU4String* Other) const {
  if (FS == nullptr) return false;
  return FS->CompareTo(Other) > 0;
}

IU4String* IU4StringHelper::Trimmed() const { return FS == nullptr ? nullptr : FS->Trim(); }

IU4String* IU4StringHelper::Lower() const { return FS == nullptr ? nullptr : U4LowerCase(FS); }

IU4String* IU4StringHelper::Upper() const { return FS == nullptr ? nullptr : U4UpperCase(FS); }

IU4String* IU4StringHelper::Replaced(const IU4String* OldPattern, const IU4String* NewPattern) const {
  return FS == nullptr ? nullptr : FS->Replace(OldPattern, NewPattern);
}

IU4String* IU4StringHelper::Sub(std::uint32_t Start, std::uint32_t Count) const {
  return FS == nullptr ? nullptr : FS->SubString(Start, Count);
}

IU4String* IU4StringHelper::Reversed() const { return FS == nullptr ? nullptr : FS->Reverse(); }

TU4ByteString IU4StringHelper::ToUTF8() const { return U4ToUTF8(FS); }

IU4String* IU4StringHelper::FromUTF8(std::string_view Text) { return U4FromUTF8(Text); }

IU4String* IU4StringHelper::FromChar(UCS4Char C) { return U4FromChar(C); }

}  // namespace u4
