// The chipset's APM ports (ICH9, as QEMU's q35 has them): a CPU that writes
// the control port 0xB2 raises a software SMI; the status port 0xB3 is a
// scratch byte beside it. SMM code reads both through the SMM CPU I/O
// services. A write from inside SMM raises nothing: the SMI is latched until
// SMM is left, and the platform runs one SMI at a time.
#pragma once

#include <cstddef>
#include <functional>

#include "EdkInterfaces.h"

namespace tessaloran {

class SmmCpuService;

class ApmControlPort {
 public:
  static constexpr UINT16 kControlPort = 0xB2;
  static constexpr UINT16 kStatusPort = 0xB3;

  // Claims both ports in the SMM CPU I/O space.
  void Attach(SmmCpuService& cpus);

  // What the chipset does when the control port is written outside SMM.
  void SetSmiTrigger(std::function<void()> trigger) { trigger_ = std::move(trigger); }

  // A CPU outside SMM executes "out 0xB3, al" / "out 0xB2, al".
  void WriteStatus(UINT8 data) { status_ = data; }
  void WriteControl(size_t cpu, UINT8 command);

  UINT8 Control() const { return control_; }
  UINT8 Status() const { return status_; }

  // The CPU whose write raised the last SMI: the chipset's knowledge that a
  // software SMI dispatcher passes on as SwSmiCpuIndex.
  size_t RaisingCpu() const { return raisingCpu_; }

  // A platform reset.
  void Reset();

 private:
  std::function<void()> trigger_;
  UINT8 control_ = 0;
  UINT8 status_ = 0;
  size_t raisingCpu_ = 0;
  bool inSmi_ = false;
};

}  // namespace tessaloran
