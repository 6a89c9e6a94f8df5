/*
 * Keeps the last byte written to each port and passes a control port write on to the trigger, by
 * fromCpu for a CPU outside SMM and by fromSmm for SMM code.
 */
#include "ApmControlPort.h"

#include "SmmCpuService.h"

namespace tessaloran {

void ApmControlPort::Attach(SmmCpuService& cpus) {
  cpus.ClaimIoPort(kControlPort, IoPort{&control_, &WriteControlFromSmm, this});
  cpus.ClaimIoPort(kStatusPort, IoPort{&status_, &WriteStatusFromSmm, this});
}

void EFIAPI ApmControlPort::WriteControlFromSmm(void* port, UINT8 command) {
  auto& apm = *static_cast<ApmControlPort*>(port);
  apm.control_ = command;
  // raisingCpu_ stays as it was, still naming the last CPU outside SMM.
  if (apm.trigger_.fromSmm != nullptr) apm.trigger_.fromSmm(apm.trigger_.platform);
}

void EFIAPI ApmControlPort::WriteStatusFromSmm(void* port, UINT8 data) {
  static_cast<ApmControlPort*>(port)->status_ = data;
}

void ApmControlPort::WriteControl(size_t cpu, UINT8 command) {
  control_ = command;
  // Set before the trigger runs, so that the SMI it raises already sees this command and CPU.
  raisingCpu_ = cpu;
  if (trigger_.fromCpu != nullptr) trigger_.fromCpu(trigger_.platform, cpu);
}

void ApmControlPort::Reset() {
  control_ = 0;
  status_ = 0;
  raisingCpu_ = 0;
}

}  // namespace tessaloran
