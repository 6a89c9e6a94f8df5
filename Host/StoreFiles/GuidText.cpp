/*
 * Converts GUIDs between registry-form text and EFI_GUID. FindGuid checks the shape of the whole
 * text before it reads fields at fixed offsets, and ParseGuid turns its empty result into an
 * InputError. GuidText writes the same layout back, each field padded to full width so the offsets
 * hold.
 */
#include "GuidText.h"

#include <charconv>

#include "HexText.h"
#include "InputError.h"

namespace tessaloran {
namespace {

constexpr size_t kGuidTextLength = 36;
// Indexes that follow from the groups: 8 digits, then 4 after each dash, so 8, 13, 18, 23; the
// last 12 digits end at 36.
constexpr size_t kDashPositions[] = {8, 13, 18, 23};

bool HasRegistryShape(std::string_view text) {
  if (text.size() != kGuidTextLength) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = false;
    for (size_t position : kDashPositions) dash = dash || i == position;
    if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

// Only after HasRegistryShape: the field is hex digits alone.
uint64_t HexField(std::string_view text, size_t offset, size_t digits) {
  // Callers ask for at most eight digits, so the value cannot overflow and the result code needs
  // no look.
  uint64_t value = 0;
  std::from_chars(text.data() + offset, text.data() + offset + digits, value, 16);
  return value;
}

}  // namespace

EFI_GUID ParseGuid(std::string_view text) {
  std::optional<EFI_GUID> guid = FindGuid(text);
  if (!guid) throw InputError("bad GUID '" + std::string(text) + "'");
  return *guid;
}

std::optional<EFI_GUID> FindGuid(std::string_view text) {
  if (!HasRegistryShape(text)) return std::nullopt;
  EFI_GUID guid{};
  guid.Data1 = static_cast<UINT32>(HexField(text, 0, 8));
  guid.Data2 = static_cast<UINT16>(HexField(text, 9, 4));
  guid.Data3 = static_cast<UINT16>(HexField(text, 14, 4));
  // Data4 is read byte by byte in text order. Its first two bytes stand before the dash at 23, the
  // other six from 24 on.
  guid.Data4[0] = static_cast<UINT8>(HexField(text, 19, 2));
  guid.Data4[1] = static_cast<UINT8>(HexField(text, 21, 2));
  for (size_t i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<UINT8>(HexField(text, 24 + 2 * i, 2));
  return guid;
}

std::string GuidText(const EFI_GUID& guid) {
  std::string text = HexDigits(guid.Data1, 8) + "-" + HexDigits(guid.Data2, 4) + "-" + HexDigits(guid.Data3, 4) + "-";
  for (size_t i = 0; i < 8; ++i) {
    if (i == 2) text += '-';
    text += HexDigits(guid.Data4[i], 2);
  }
  return text;
}

}  // namespace tessaloran
