// The chipset's APM ports (ICH9, as QEMU's q35 has them): a write to the
// control port 0xB2 raises a software SMI; the status port 0xB3 is a
// scratch byte beside it. The control port keeps the last byte written, and
// raises an SMI for a write from SMM code too: that SMI is latched and
// taken once the current one has ended, as QEMU takes it after RSM. SMM
// code reads and writes both ports through the SMM CPU I/O services.
#pragma once

#include <cstddef>

#include "EdkInterfaces.h"

namespace tessaloran {

class SmmCpuService;

class ApmControlPort {
 public:
  static constexpr UINT16 kControlPort = 0xB2;
  static constexpr UINT16 kStatusPort = 0xB3;

  // Claims both ports in the SMM CPU I/O space.
  void Attach(SmmCpuService& cpus);

  // What the chipset does when the control port is written: raise an SMI,
  // naming the CPU that wrote it from outside SMM, or none when SMM code
  // wrote it. The two ways in come from code of two conventions, the host's
  // and the firmware's, and each is called in its own, so that neither
  // saves registers for the other.
  struct SmiTrigger {
    void (*fromCpu)(void* platform, size_t cpu) = nullptr;
    void(EFIAPI* fromSmm)(void* platform) = nullptr;
    void* platform = nullptr;
  };
  void SetSmiTrigger(const SmiTrigger& trigger) { trigger_ = trigger; }

  // A CPU outside SMM executes "out 0xB3, al" / "out 0xB2, al".
  void WriteStatus(UINT8 data) { status_ = data; }
  void WriteControl(size_t cpu, UINT8 command);

  UINT8 Control() const { return control_; }
  UINT8 Status() const { return status_; }

  // The CPU whose write raised the last SMI from outside SMM: the chipset's
  // knowledge that a software SMI dispatcher passes on as SwSmiCpuIndex.
  size_t RaisingCpu() const { return raisingCpu_; }

  // A platform reset.
  void Reset();

 private:
  // The writes SMM code makes through the SMM CPU I/O services.
  static void EFIAPI WriteControlFromSmm(void* port, UINT8 command);
  static void EFIAPI WriteStatusFromSmm(void* port, UINT8 data);

  SmiTrigger trigger_;
  UINT8 control_ = 0;
  UINT8 status_ = 0;
  size_t raisingCpu_ = 0;
};

}  // namespace tessaloran
