// The two variables of the SMI services decoded, one line each, as the
// package's UEFI Shell tool prints them:
//
//   OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED
//   OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 PERMUTED LockKey HIDDEN
//
// The lock key is a secret: the key and the record's bytes are shown only
// when asked for. This is the one place that decodes a stored key, with the
// package's record library. A record the driver cannot read (shorter than
// FP_CONFIG_RECORD_MINIMUM_SIZE or longer than the record) ends its line
// with UNREADABLE, as the shell tool's does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackageHeaders.h"

namespace tessaloran::os {

std::string SecurityStatusLine(UINT32 attributes, const std::vector<uint8_t>& data);
std::string RecordLine(UINT32 attributes, const std::vector<uint8_t>& data, bool showKey);

}  // namespace tessaloran::os
