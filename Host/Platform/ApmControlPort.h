// The chipset's APM ports (ICH9, as QEMU's q35 has them): a write to the
// control port 0xB2 raises a software SMI; the status port 0xB3 is a
// scratch byte beside it. The control port keeps the last byte written, and
// raises an SMI for a write from SMM code too: that SMI is latched and
// taken once the current one has ended, as QEMU takes it after RSM. SMM
// code reads and writes both ports through the SMM CPU I/O services.
#pragma once

#include <cstddef>
#include <optional>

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
  // trigger(platform, writer), naming the CPU that wrote it from outside SMM
  // (std::nullopt: SMM code wrote it).
  using SmiTrigger = void (*)(void* platform, std::optional<size_t> writer);
  void SetSmiTrigger(SmiTrigger trigger, void* platform) {
    trigger_ = trigger;
    platform_ = platform;
  }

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
  static void WriteControlFromSmm(void* port, UINT8 command);
  static void WriteStatusFromSmm(void* port, UINT8 data);
  void Trigger(std::optional<size_t> writer) const {
    if (trigger_ != nullptr) trigger_(platform_, writer);
  }

  SmiTrigger trigger_ = nullptr;
  void* platform_ = nullptr;
  UINT8 control_ = 0;
  UINT8 status_ = 0;
  size_t raisingCpu_ = 0;
};

}  // namespace tessaloran
