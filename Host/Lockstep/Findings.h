// Disagreements found after one call, one readable line each, and the
// formatting the lines share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EdkInterfaces.h"
#include "ModelTypes.h"

namespace tessaloran::lockstep {

using Findings = std::vector<std::string>;

std::string HexWord(uint32_t value);
std::string HexBytes(const std::vector<uint8_t>& bytes);
std::string StatusText(EFI_STATUS status);
// "missing" or "attrs 0x7 bytes 0102..."
std::string VariableText(const std::optional<model::StoredVariable>& variable);

}  // namespace tessaloran::lockstep
