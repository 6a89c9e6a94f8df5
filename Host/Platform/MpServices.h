// The processors as DXE code reaches them: EFI_MP_SERVICES_PROTOCOL as the
// CPU driver serves it (blocking StartupThisAP on an application processor,
// WhoAmI, the processor count), and the host processor interface through
// which the host's stand-ins of architecture-specific routines execute an
// OUT on whichever processor runs them.
#pragma once

#include <cstddef>
#include <functional>

#include "EdkInterfaces.h"

extern "C" {
#include <Protocol/MpService.h>

#include "HostProcessor.h"
}

namespace tessaloran {

inline constexpr EFI_GUID kMpServiceProtocolGuid = EFI_MP_SERVICES_PROTOCOL_GUID;
inline constexpr EFI_GUID kHostProcessorProtocolGuid = HOST_PROCESSOR_PROTOCOL_GUID;

class MpServices {
 public:
  static constexpr size_t kBsp = 0;

  // What an OUT does on the platform: the processor that executes it, the
  // port, and its registers, which the platform may change (an SMI).
  using OutByte = std::function<void(size_t processor, UINT16 port, HOST_PROCESSOR_REGISTERS& registers)>;

  MpServices(std::function<size_t()> processorCount, OutByte outByte);
  MpServices(const MpServices&) = delete;
  MpServices& operator=(const MpServices&) = delete;

  EFI_MP_SERVICES_PROTOCOL* Protocol() { return &mp_.protocol; }
  HOST_PROCESSOR_PROTOCOL* Processor() { return &processor_.protocol; }

  // The processor running DXE code now: the BSP, or the AP that StartupThisAP
  // runs a procedure on.
  size_t ExecutingProcessor() const { return executing_; }

 private:
  struct MpInstance {
    EFI_MP_SERVICES_PROTOCOL protocol;  // first: the interface pointer is the instance
    MpServices* owner;
  };
  struct ProcessorInstance {
    HOST_PROCESSOR_PROTOCOL protocol;  // first: the interface pointer is the instance
    MpServices* owner;
  };

  static MpServices& Owner(EFI_MP_SERVICES_PROTOCOL* self) { return *reinterpret_cast<MpInstance*>(self)->owner; }

  static EFI_STATUS EFIAPI GetNumberOfProcessorsThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN* count, UINTN* enabled);
  static EFI_STATUS EFIAPI GetProcessorInfoThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN processor,
                                                 EFI_PROCESSOR_INFORMATION* info);
  static EFI_STATUS EFIAPI StartupAllApsThunk(EFI_MP_SERVICES_PROTOCOL* self, EFI_AP_PROCEDURE procedure,
                                              BOOLEAN singleThread, EFI_EVENT waitEvent, UINTN timeout, VOID* argument,
                                              UINTN** failedCpuList);
  static EFI_STATUS EFIAPI StartupThisApThunk(EFI_MP_SERVICES_PROTOCOL* self, EFI_AP_PROCEDURE procedure,
                                              UINTN processor, EFI_EVENT waitEvent, UINTN timeout, VOID* argument,
                                              BOOLEAN* finished);
  static EFI_STATUS EFIAPI SwitchBspThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN processor, BOOLEAN enableOldBsp);
  static EFI_STATUS EFIAPI EnableDisableApThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN processor, BOOLEAN enable,
                                                UINT32* healthFlag);
  static EFI_STATUS EFIAPI WhoAmIThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN* processor);
  static VOID EFIAPI OutByteThunk(HOST_PROCESSOR_PROTOCOL* self, UINT16 port, HOST_PROCESSOR_REGISTERS* registers);

  EFI_STATUS StartupThisAp(EFI_AP_PROCEDURE procedure, UINTN processor, EFI_EVENT waitEvent, VOID* argument,
                           BOOLEAN* finished);

  std::function<size_t()> processorCount_;
  OutByte outByte_;
  MpInstance mp_{};
  ProcessorInstance processor_{};
  size_t executing_ = kBsp;
};

}  // namespace tessaloran
