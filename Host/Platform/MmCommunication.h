// MM communication as the SMM IPL and the SMM core serve it: a UEFI caller
// hands a buffer headed by EFI_MM_COMMUNICATE_HEADER to
// EFI_MM_COMMUNICATION2_PROTOCOL.Communicate, which raises a software SMI
// (command 0 on the APM control port, as OVMF's SMM control driver writes);
// at the SMM entry the core checks the buffer (outside SMRAM, at least a
// header, and after SMM ready-to-lock in memory SMM may reach), then calls
// the GUID-keyed handlers the header names through SmiManage.
//
// Under a Standalone MM core it is served as MmCommunicationDxe and the
// Standalone MM core serve it instead: Communicate checks the size (the
// header's, which CommSize must equal, and the fixed communication buffer's)
// and copies the caller's buffer into the fixed buffer, wherever the
// caller's lies; at the MM entry the core copies the fixed buffer into its
// own buffer in MMRAM, hands the handlers that copy, and copies the answer
// back; Communicate then copies it to the caller (StandaloneMmCommunication.cpp).
#pragma once

#include <cstddef>
#include <optional>

#include "EdkInterfaces.h"

namespace tessaloran {

class ApmControlPort;
class SmmCore;
class UefiMemoryMap;

class MmCommunication {
 public:
  static constexpr size_t kHeaderSize = OFFSET_OF(EFI_MM_COMMUNICATE_HEADER, Data);

  MmCommunication(SmmCore& core, UefiMemoryMap& memory, ApmControlPort& apm);
  MmCommunication(const MmCommunication&) = delete;
  MmCommunication& operator=(const MmCommunication&) = delete;

  // From SMM ready-to-lock on, a buffer must lie in reserved, runtime or ACPI
  // NVS memory; boot-services data is refused. Before it, anything outside
  // SMRAM passes.
  void SetReadyToLock(bool locked) { readyToLock_ = locked; }

  // Served as under a Standalone MM core, from the next Communicate on.
  void SetStandaloneMm(bool standalone) { standalone_ = standalone; }

  // The CPU that calls Communicate, and so writes the APM control port.
  void SetCallingCpu(size_t cpu) { callingCpu_ = cpu; }

  // EFI_MM_COMMUNICATION2_PROTOCOL.Communicate (the physical address is the
  // one used: the platform does not run virtual).
  EFI_STATUS Communicate(void* buffer, UINTN* commSize);
  EFI_MM_COMMUNICATION2_PROTOCOL* Protocol() { return &instance_.protocol; }

  // The SMM core's part of an SMI: serves the buffer Communicate posted, if
  // any. Inline for the SMIs that have none, nearly all of them.
  void ServePostedBuffer() {
    if (standalone_ || (posted_ && posted_->buffer != nullptr)) ServeBuffer();
  }

  // SmmIsBufferOutsideSmmValid as the SMM core's library answers it.
  bool BufferValid(const void* buffer, size_t length) const;

 private:
  struct Instance {
    EFI_MM_COMMUNICATION2_PROTOCOL protocol;  // first: the interface pointer is the instance
    MmCommunication* owner;
  };
  struct PostedBuffer {
    void* buffer = nullptr;
    size_t size = 0;
  };

  static EFI_STATUS EFIAPI CommunicateThunk(const EFI_MM_COMMUNICATION2_PROTOCOL* self, VOID* physical,
                                            VOID* virtualAddress, UINTN* commSize);

  void ServeBuffer();
  EFI_STATUS CommunicateThroughFixedBuffer(void* buffer, UINTN* commSize);
  void ServeFixedBuffer();

  SmmCore& core_;
  UefiMemoryMap& memory_;
  ApmControlPort& apm_;
  Instance instance_{};
  bool readyToLock_ = false;
  size_t callingCpu_ = 0;
  std::optional<PostedBuffer> posted_;
  EFI_STATUS returnStatus_ = EFI_SUCCESS;

  // The Standalone MM route: the fixed communication buffer (reserved
  // memory outside MMRAM) and its status, as MM_COMM_BUFFER_STATUS holds it.
  bool standalone_ = false;
  void* fixedBuffer_ = nullptr;
  bool fixedBufferValid_ = false;
  size_t returnBufferSize_ = 0;
};

}  // namespace tessaloran
