// What the SMM core knows of a module from its .inf, as the EDK II build
// would have put it into the module's firmware file: its name, its module
// type (the file type), its FILE_GUID, and its SMM dependency expression (the module's [Depex] joined
// with those of the library instances linked into its image), with every
// GUID C name resolved through the packages the .inf lists.
//
// A package of this workspace is found by walking up from the .inf to the
// folder that holds its .dec; MdePkg and MdeModulePkg are not here, so the
// GUIDs of theirs that our modules name come from a small host table (their
// values are the PI and UEFI specifications').
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

// A module as the platform holds it: its loadable image, its .inf, and the
// [Depex] of each library instance its image links, in link order.
struct ModuleFile {
  std::filesystem::path image;
  std::filesystem::path inf;
  std::vector<std::string> libraryDepex;
};

struct ModuleDescription {
  std::string baseName;
  std::string moduleType;  // MODULE_TYPE: which MM core discovers its file
  EFI_GUID fileGuid{};
  std::string depexExpression;                // as the build joins it
  std::vector<uint8_t> depex;                 // the compiled section; empty when there is none
  std::map<EFI_GUID, std::string> guidNames;  // every GUID the expression names, by value
};

// Throws std::runtime_error naming the file (and line) on an unreadable
// file, a malformed section or a GUID name that no listed package declares.
ModuleDescription ReadModuleDescription(const ModuleFile& module);

// The MdePkg and MdeModulePkg GUIDs the host knows by name.
std::optional<EFI_GUID> KnownPackageGuid(const std::string& name);

// "gName" for a GUID the description names, else the GUID in registry form.
std::string GuidDisplayName(const ModuleDescription& module, const EFI_GUID& guid);

}  // namespace tessaloran
