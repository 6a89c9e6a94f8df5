// The UEFI base types as the host tools see them: the stand-in headers with C
// linkage, and value semantics for GUIDs so they can be compared and used as
// keys.
#pragma once

extern "C" {
#include <Uefi.h>
}

#include <cstring>

inline bool operator==(const EFI_GUID& a, const EFI_GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool operator!=(const EFI_GUID& a, const EFI_GUID& b) { return !(a == b); }
inline bool operator<(const EFI_GUID& a, const EFI_GUID& b) { return std::memcmp(&a, &b, sizeof a) < 0; }
