/*
 * Formats words, bytes, statuses and variables as text, with VariableText building on HexBytes.
 */
#include "Findings.h"

#include <cstdio>

#include "EfiStatusText.h"

namespace tessaloran::lockstep {

std::string HexWord(uint32_t value) {
  char text[16];
  // Pads to eight digits: 0x85 becomes "0x00000085".
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "(none)";
  std::string text;
  for (uint8_t byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

std::string StatusText(EFI_STATUS status) { return EfiStatusName(status); }

std::string VariableText(const std::optional<model::StoredVariable>& variable) {
  // Absent and empty stay distinct: no variable gives "missing", while one with attributes 7 and
  // no bytes gives "attrs 0x7 bytes (none)".
  if (!variable) return "missing";
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "0x%X", variable->attributes);
  return std::string("attrs ") + attributes + " bytes " + HexBytes(variable->bytes);
}

}  // namespace tessaloran::lockstep
