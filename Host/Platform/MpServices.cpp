/*
 * Simulates the MP services protocol and a processor's byte output to a port. Each thunk finds its
 * MpServices object from the interface pointer. The state they share is executing_, the number of
 * the processor taken to be running: StartupThisAp changes it around a procedure, and WhoAmI and
 * OutByte report it. No threads are started; an AP's procedure runs as a plain call inside
 * StartupThisAP.
 */
#include "MpServices.h"

namespace tessaloran {

// The count is a callback that is asked on each query, so a changed processor count shows up in
// the next call.
MpServices::MpServices(std::function<size_t()> processorCount, OutByte outByte)
    : processorCount_(std::move(processorCount)), outByte_(std::move(outByte)) {
  mp_.protocol.GetNumberOfProcessors = GetNumberOfProcessorsThunk;
  mp_.protocol.GetProcessorInfo = GetProcessorInfoThunk;
  mp_.protocol.StartupAllAPs = StartupAllApsThunk;
  mp_.protocol.StartupThisAP = StartupThisApThunk;
  mp_.protocol.SwitchBSP = SwitchBspThunk;
  mp_.protocol.EnableDisableAP = EnableDisableApThunk;
  mp_.protocol.WhoAmI = WhoAmIThunk;
  mp_.owner = this;
  processor_.protocol.OutByte = OutByteThunk;
  processor_.owner = this;
}

EFI_STATUS EFIAPI MpServices::GetNumberOfProcessorsThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN* count, UINTN* enabled) {
  // Both outputs are required; they receive the same number because no processor can be disabled
  // here.
  if (count == nullptr || enabled == nullptr) return EFI_INVALID_PARAMETER;
  *count = Owner(self).processorCount_();
  *enabled = *count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MpServices::GetProcessorInfoThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN processor,
                                                    EFI_PROCESSOR_INFORMATION* info) {
  if (info == nullptr) return EFI_INVALID_PARAMETER;
  // Valid numbers run from 0 to the count less one: with 4 processors, 3 is described and 4 is not
  // found.
  if (processor >= Owner(self).processorCount_()) return EFI_NOT_FOUND;
  *info = {};
  info->ProcessorId = processor;
  info->StatusFlag =
      PROCESSOR_ENABLED_BIT | PROCESSOR_HEALTH_STATUS_BIT | (processor == kBsp ? PROCESSOR_AS_BSP_BIT : 0);
  // Each processor is placed in a package of its own; the other location fields stay zero from the
  // reset above.
  info->Location.Package = static_cast<UINT32>(processor);
  return EFI_SUCCESS;
}

// Running every AP, switching the BSP and disabling APs are not simulated.
EFI_STATUS EFIAPI MpServices::StartupAllApsThunk(EFI_MP_SERVICES_PROTOCOL*, EFI_AP_PROCEDURE, BOOLEAN, EFI_EVENT, UINTN,
                                                 VOID*, UINTN**) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI MpServices::SwitchBspThunk(EFI_MP_SERVICES_PROTOCOL*, UINTN, BOOLEAN) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI MpServices::EnableDisableApThunk(EFI_MP_SERVICES_PROTOCOL*, UINTN, BOOLEAN, UINT32*) {
  return EFI_UNSUPPORTED;
}

// The timeout stays unnamed because it has no use: the procedure has run to its end before the
// call returns.
EFI_STATUS EFIAPI MpServices::StartupThisApThunk(EFI_MP_SERVICES_PROTOCOL* self, EFI_AP_PROCEDURE procedure,
                                                 UINTN processor, EFI_EVENT waitEvent, UINTN, VOID* argument,
                                                 BOOLEAN* finished) {
  return Owner(self).StartupThisAp(procedure, processor, waitEvent, argument, finished);
}

EFI_STATUS EFIAPI MpServices::WhoAmIThunk(EFI_MP_SERVICES_PROTOCOL* self, UINTN* processor) {
  if (processor == nullptr) return EFI_INVALID_PARAMETER;
  *processor = Owner(self).executing_;
  return EFI_SUCCESS;
}

VOID EFIAPI MpServices::OutByteThunk(HOST_PROCESSOR_PROTOCOL* self, UINT16 port, HOST_PROCESSOR_REGISTERS* registers) {
  MpServices& owner = *reinterpret_cast<ProcessorInstance*>(self)->owner;
  // Passing executing_ attributes the write to the processor whose procedure is running, or to the
  // BSP outside one. `registers` must not be null.
  owner.outByte_(owner.executing_, port, *registers);
}

// The statuses of the PI specification, in its order of checks: only the BSP
// may call, the BSP is no target, a processor the platform lacks is not
// found. Blocking mode only: the procedure has returned when the call does.
// EFI_EVENT is the protocol's own type for the wait event.
// cppcheck-suppress constParameter
EFI_STATUS MpServices::StartupThisAp(EFI_AP_PROCEDURE procedure, UINTN processor, EFI_EVENT waitEvent, VOID* argument,
                                     BOOLEAN* finished) {
  // This also turns away nested starts: while a procedure runs, executing_ holds the AP's number,
  // so a call from inside it gets EFI_DEVICE_ERROR.
  if (executing_ != kBsp) return EFI_DEVICE_ERROR;
  if (procedure == nullptr) return EFI_INVALID_PARAMETER;
  if (processor >= processorCount_()) return EFI_NOT_FOUND;
  if (processor == kBsp) return EFI_INVALID_PARAMETER;
  // A wait event asks for a non-blocking start.
  if (waitEvent != nullptr) return EFI_UNSUPPORTED;
  executing_ = processor;
  procedure(argument);
  // Must follow the procedure; if executing_ kept the AP's number, every later start would fail
  // the first check.
  executing_ = kBsp;
  if (finished != nullptr) *finished = TRUE;
  return EFI_SUCCESS;
}

}  // namespace tessaloran
