#include "ApmControlPort.h"

#include "SmmCpuService.h"

namespace tessaloran {

void ApmControlPort::Attach(SmmCpuService& cpus) {
  cpus.ClaimIoPort(kControlPort, IoPort{&control_, [this](UINT8 value) {
                                          control_ = value;
                                          if (trigger_) trigger_(std::nullopt);
                                        }});
  cpus.ClaimIoPort(kStatusPort, IoPort{&status_, [this](UINT8 value) { status_ = value; }});
}

void ApmControlPort::WriteControl(size_t cpu, UINT8 command) {
  control_ = command;
  raisingCpu_ = cpu;
  if (trigger_) trigger_(cpu);
}

void ApmControlPort::Reset() {
  control_ = 0;
  status_ = 0;
  raisingCpu_ = 0;
}

}  // namespace tessaloran
