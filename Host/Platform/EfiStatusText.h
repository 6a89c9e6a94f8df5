// EDK II names of EFI_STATUS values, as the tools print them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "EdkInterfaces.h"

namespace tessaloran {

// "EFI_SUCCESS", "EFI_DEVICE_ERROR", ...; an unnamed value prints as
// "EFI_STATUS(0x8000000000000063)".
std::string EfiStatusName(EFI_STATUS status);
// The name of a named value, without building a string; empty for others.
std::string_view EfiStatusKnownName(EFI_STATUS status);

// The inverse of EfiStatusName for the named values.
std::optional<EFI_STATUS> EfiStatusFromName(std::string_view name);

}  // namespace tessaloran
