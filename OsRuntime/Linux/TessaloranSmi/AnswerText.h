// The answer of one call on one line, in the form of the package's UEFI
// Shell tool with the status by its EFI name:
//
//   Function 0x88 Result 0x40000000 LOCKED Status EFI_SUCCESS
#pragma once

#include <string>

#include "PackageHeaders.h"

namespace tessaloran::os {

// "EFI_NOT_FOUND", or the value in hex for a status the UEFI specification
// does not name.
std::string EfiStatusName(EFI_STATUS status);

// Result bits by name, joined by '|'; bits without a name as one hex word;
// NONE for 0.
std::string ResultBitsText(UINT32 result);

std::string AnswerLine(UINT64 function, UINT32 result, EFI_STATUS status);

}  // namespace tessaloran::os
