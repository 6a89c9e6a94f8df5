#include "ApmControlPort.h"

#include "SmmCpuService.h"

namespace tessaloran {

void ApmControlPort::Attach(SmmCpuService& cpus) {
  cpus.ClaimIoPort(kControlPort, IoPort{[this] { return control_; }, [this](UINT8 value) { control_ = value; }});
  cpus.ClaimIoPort(kStatusPort, IoPort{[this] { return status_; }, [this](UINT8 value) { status_ = value; }});
}

void ApmControlPort::WriteControl(size_t cpu, UINT8 command) {
  control_ = command;
  if (inSmi_) return;
  raisingCpu_ = cpu;
  if (!trigger_) return;
  inSmi_ = true;
  trigger_();
  inSmi_ = false;
}

void ApmControlPort::Reset() {
  control_ = 0;
  status_ = 0;
  raisingCpu_ = 0;
}

}  // namespace tessaloran
