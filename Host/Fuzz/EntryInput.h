// How the fuzzer's bytes choose the way an SMI function call reaches the
// dispatcher: the register values of the calling CPU (its number, AL, the
// ignored high bits of RAX, RBX with or without the signature, a second
// caller in the same SMI) or a communication buffer (where it lies, its
// header GUID, its payload size). Each form spends one byte, and a few more
// for the values it fuzzes; missing bytes read as zero.
#pragma once

#include <cstdint>
#include <functional>

#include "ModelCalls.h"

namespace tessaloran::fuzz {

model::SmiEntry DecodeSmiEntry(const std::function<uint8_t()>& nextByte);

}  // namespace tessaloran::fuzz
