// efivarfs as Linux serves it from the simulated platform's variable store
// once the firmware has handed over (after ExitBootServices): one file a
// variable with runtime access, named "Name-guid" with the GUID in lower
// case, holding the four attribute bytes (little-endian) and then the data.
// Variables without runtime access are not there, as GetVariable no longer
// finds them.
#pragma once

#include <filesystem>
#include <string>

#include "VariableService.h"

namespace tessaloran::os_sim {

// "Name-guid" for a variable.
std::string EfivarfsFileName(std::u16string_view name, const EFI_GUID& guid);

// Writes the view of `store` into the empty directory `root`.
void WriteEfivarfsView(const VariableService& store, const std::filesystem::path& root);

}  // namespace tessaloran::os_sim
