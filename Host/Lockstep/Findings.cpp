/*
 * Turns values into the text used in finding lines, leaving the digits and status names to the
 * shared helpers.
 */
#include "Findings.h"

#include "EfiStatusText.h"
#include "HexText.h"

namespace tessaloran::lockstep {

std::string HexWord(uint32_t value) { return tessaloran::HexWord32(value); }

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  // Empty data gets a visible word, so the line does not end in a blank.
  return bytes.empty() ? "(none)" : tessaloran::HexBytes(bytes);
}

std::string StatusText(EFI_STATUS status) { return EfiStatusName(status); }

std::string VariableText(const std::optional<model::StoredVariable>& variable) {
  if (!variable) return "missing";
  return "attrs " + tessaloran::HexNumber(variable->attributes, 1) + " bytes " + HexBytes(variable->bytes);
}

}  // namespace tessaloran::lockstep
