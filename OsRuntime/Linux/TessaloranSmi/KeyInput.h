// The lock key of lock and unlock: a secret, so it is read from standard
// input or from a file, never from the command line (every user can read a
// process's command line in /proc). Errors never repeat what was read.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace tessaloran::os {

// Reads one key: a number from 0 to 0xFFFFFFFF (decimal or 0x hex) on the
// first line, blanks around it allowed. `source` names the input in the
// error ("standard input", "the key file /root/key").
std::optional<uint32_t> ReadKey(std::istream& in, const std::string& source, std::string& error);

}  // namespace tessaloran::os
