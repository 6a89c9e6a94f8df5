// UEFI variables as Linux serves them in efivarfs: one file a variable,
// named "Name-guid" (the GUID in lower case), holding the four attribute
// bytes (little-endian) and then the data. Only variables with runtime
// access are there: the others are gone once the firmware has handed over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PackageHeaders.h"

namespace tessaloran::os {

// "Name-guid", as efivarfs names the file of the variable.
std::string EfivarfsFileName(const std::string& name, const EFI_GUID& guid);

// A variable name of the package headers (an L"" literal of ASCII letters).
std::string VariableNameText(const wchar_t* name);

struct EfivarfsVariable {
  enum class Found { kRead, kMissing, kUnreadable };
  Found found = Found::kMissing;
  UINT32 attributes = 0;
  std::vector<uint8_t> data;
  std::string error;  // kUnreadable: why, as one phrase
};

// Whether `root` looks like a mounted efivarfs (a directory we can list).
bool EfivarfsPresent(const std::filesystem::path& root);

// Reads one variable's file under `root`.
EfivarfsVariable ReadEfivarfsVariable(const std::filesystem::path& root, const std::string& fileName);

}  // namespace tessaloran::os
