// What `fpconfig vars`, `get` and `decode` print with --json: one JSON
// document each, for scripts that would otherwise parse the lines. Names are
// UTF-8, with what is not UTF-8 replaced; numbers that are bit fields or
// keys are strings in the form the lines give them ("0x00000007").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FpConfigRecord.h"
#include "StoredVariable.h"

namespace tessaloran::fpconfig {

// {"store": PATH, "variables": [VARIABLE...], "damage": null | MESSAGE}
// with each VARIABLE {"guid", "name", "attributes", "size"}.
std::string VariablesJson(const std::string& store, const std::vector<storage::StoredVariable>& variables,
                          const std::optional<std::string>& damage);

// VARIABLE with "data": the bytes as contiguous hex.
std::string VariableJson(const storage::StoredVariable& variable);

// {"bytes", "size", "length": "exact"|"short"|"long", "storedKey",
// "plainKey", "flags", "locked", "secondary", "otherFlags", "encoding",
// "encodingName", "driver": {"readFails", "lock", "secondary", "key"}}
std::string DecodedRecordJson(const std::vector<uint8_t>& bytes, const DecodedRecord& record);

}  // namespace tessaloran::fpconfig
