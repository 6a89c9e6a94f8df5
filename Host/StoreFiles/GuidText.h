// GUIDs in registry form, 8-4-4-4-12 hex digits, as the store file holds
// them: read in either case, written in upper case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "EfiGuid.h"

namespace tessaloran {

// Throws InputError for anything but a registry-form GUID.
EFI_GUID ParseGuid(std::string_view text);
// The same, with nothing for anything but a registry-form GUID.
std::optional<EFI_GUID> FindGuid(std::string_view text);
std::string GuidText(const EFI_GUID& guid);

}  // namespace tessaloran
