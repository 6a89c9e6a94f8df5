// Numbers on tessaloran-smi's command line and in a key: decimal digits, or
// hex digits after 0x, no sign, as the package's other tools read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaloran::os {

// nullopt when `text` is not such a number or is larger than `maximum`.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum);

}  // namespace tessaloran::os
