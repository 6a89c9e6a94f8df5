// MM communication under a Standalone MM core: StandaloneMmPkg's
// MmCommunicationDxe, which copies a caller's buffer into the fixed
// communication buffer and raises the SMI, and the part of the Standalone MM
// core's MmEntryPoint that copies the fixed buffer into MMRAM, hands the copy
// to the GUID-keyed handlers and copies their answer back. The traditional
// route is MmCommunication.cpp's.
#include <cstdint>
#include <cstring>

#include "ApmControlPort.h"
#include "MmCommunication.h"
#include "SmmCore.h"

namespace tessaloran {

// MmCommunicationDxe's ProcessCommunicationBuffer, for the legacy header.
EFI_STATUS MmCommunication::CommunicateThroughFixedBuffer(void* buffer, UINTN* commSize) {
  UINTN messageLength = 0;
  std::memcpy(&messageLength, static_cast<uint8_t*>(buffer) + OFFSET_OF(EFI_MM_COMMUNICATE_HEADER, MessageLength),
              sizeof messageLength);
  if (messageLength > SmmCore::kCommunicationCopySize - kHeaderSize) return EFI_INVALID_PARAMETER;
  size_t size = kHeaderSize + messageLength;
  if (commSize != nullptr && *commSize != size) return EFI_INVALID_PARAMETER;

  std::memcpy(fixedBuffer_, buffer, size);
  fixedBufferValid_ = true;
  returnBufferSize_ = 0;
  returnStatus_ = EFI_SUCCESS;
  apm_.WriteStatus(0);
  apm_.WriteControl(callingCpu_, 0);

  std::memcpy(buffer, fixedBuffer_, returnBufferSize_);
  if (commSize != nullptr) *commSize = returnBufferSize_;
  fixedBufferValid_ = false;
  return returnStatus_;
}

// StandaloneMmCore's MmEntryPoint: the handlers see the core's copy in
// MMRAM, never the fixed buffer, which software outside MM can change.
void MmCommunication::ServeFixedBuffer() {
  if (!fixedBufferValid_) return;
  auto* fixed = static_cast<const EFI_MM_COMMUNICATE_HEADER*>(fixedBuffer_);
  UINTN messageLength = 0;
  std::memcpy(&messageLength, &fixed->MessageLength, sizeof messageLength);
  if (messageLength > SmmCore::kCommunicationCopySize - kHeaderSize) return;  // upstream asserts
  size_t size = kHeaderSize + messageLength;

  uint8_t* copy = core_.CommunicationCopy();
  std::memcpy(copy, fixedBuffer_, size);
  std::memset(copy + size, 0, SmmCore::kCommunicationCopySize - size);
  auto* header = reinterpret_cast<EFI_MM_COMMUNICATE_HEADER*>(copy);
  UINTN dataSize = messageLength;
  EFI_STATUS status = core_.Mmst()->MmiManage(&header->HeaderGuid, nullptr, header->Data, &dataSize);
  size_t returned = dataSize + kHeaderSize;
  if (dataSize > SmmCore::kCommunicationCopySize - kHeaderSize) return;  // upstream asserts
  std::memcpy(fixedBuffer_, copy, returned);
  fixedBufferValid_ = false;
  returnBufferSize_ = returned;
  returnStatus_ = status == EFI_SUCCESS ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace tessaloran
