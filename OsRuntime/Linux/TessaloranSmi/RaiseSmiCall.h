// The one routine that touches the hardware: it raises a software SMI by the
// dispatcher's register convention. RaiseSmiCall.S is the only source of
// it that runs on a target; a workstation's tests link their own version,
// which reaches a simulated platform instead of the APM port.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The four registers of one call: loaded before "out %al, $0xb2", stored
// back once the SMI has returned. The layout is fixed: the routine is
// written in assembly.
struct SmiRegisters {
  uint64_t rax;
  uint64_t rbx;
  uint64_t rcx;
  uint64_t rdx;
};

static_assert(offsetof(SmiRegisters, rax) == 0x00, "RaiseSmiCall.S loads RAX from offset 0x00");
static_assert(offsetof(SmiRegisters, rbx) == 0x08, "RaiseSmiCall.S loads RBX from offset 0x08");
static_assert(offsetof(SmiRegisters, rcx) == 0x10, "RaiseSmiCall.S loads RCX from offset 0x10");
static_assert(offsetof(SmiRegisters, rdx) == 0x18, "RaiseSmiCall.S loads RDX from offset 0x18");

// Loads RAX, RBX, RCX and RDX from `registers`, writes AL to I/O port 0xB2
// and stores the four registers back. The caller must hold access to the
// port (ioperm or iopl); without it the OUT raises SIGSEGV.
void RaiseSmiCall(SmiRegisters* registers);
}
