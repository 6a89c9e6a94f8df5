// The SMIs the benchmarks measure: each of the driver's five functions in
// every state that decides what it does, with the platform set up for it and
// the variable traffic the behaviour needs at the least, raised through the
// dispatcher module; a few cases again by its other ways in. One table feeds
// the time benchmark, the instruction count under callgrind, and the test
// that keeps each case in the state it claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran::bench {

// An SMI raised by the bench, outside the measurement.
struct SmiStep {
  UINTN function = 0;
  UINT32 argument = 0;
};

// How the measured SMI reaches the dispatcher module.
enum class SmiRoute {
  kApmRootHandler,    // registers and the APM control port; no software SMI dispatcher (as on OVMF)
  kSoftwareDispatch,  // the same, through the board's EFI_SMM_SW_DISPATCH2_PROTOCOL
  kCommunication,     // an MM communication buffer in the communication region
};

struct SmiCase {
  std::string id;                // short name for files and tools: "85-clear"
  std::string function;          // "0x85"
  std::string state;             // what the case stands for: "clear lock"
  bool enabled = true;           // the security status the platform boots with
  std::vector<SmiStep> prepare;  // after the boot, to reach the state
  SmiStep measured;              // the SMI that is measured
  std::vector<SmiStep> restore;  // after the measured SMI, back to the state
  UINT32 expectedResult = 0;
  VariableTraffic leastTraffic;  // what the behaviour needs, and no more
  SmiRoute route = SmiRoute::kApmRootHandler;
  size_t cpus = 1;         // the CPUs of the platform; the call comes from the BSP
  bool ioRecords = false;  // whether the save states keep the I/O record (QEMU's do not)
};

// Every case, in table order.
const std::vector<SmiCase>& SmiCases();

// Boots `platform` with the services enabled or disabled and an unlocked
// record whose key is stored permuted, then raises the case's preparation.
// Throws std::runtime_error when the boot or a step does not answer as the
// case expects.
void PrepareCase(SimulatedPlatform& platform, const SmiCase& smiCase);

// Raises the case's restore steps, so that the measured SMI may run again.
void RestoreCase(SimulatedPlatform& platform, const SmiCase& smiCase);

// One raise of a case's measured SMI, in three parts so that a measurement
// holds the SMI alone: the constructor does the caller's set-up (registers
// or buffer), Raise() is the SMI, Answer() reads what came back.
class MeasuredSmi {
 public:
  MeasuredSmi(SimulatedPlatform& platform, const SmiCase& smiCase);

  void Raise();
  SmiReport Answer() const;

 private:
  SimulatedPlatform& platform_;
  const SmiCase& case_;
  CpuRegisters registers_;
  UINTN commSize_ = 0;
  VariableTraffic before_;
};

// Raises the measured SMI.
inline SmiReport RaiseMeasured(SimulatedPlatform& platform, const SmiCase& smiCase) {
  MeasuredSmi smi(platform, smiCase);
  smi.Raise();
  return smi.Answer();
}

}  // namespace tessaloran::bench
