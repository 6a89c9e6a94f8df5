/*
 * Carries a caller's message to the SMM handlers and the answer back. Communicate posts the buffer
 * and writes the APM control port; during that SMI, ServeBuffer checks the buffer and calls the
 * handlers. The two share posted_ and returnStatus_, which Communicate sets before the write and
 * reads after it.
 */
#include "MmCommunication.h"

#include <cstdint>
#include <cstring>

#include "ApmControlPort.h"
#include "SmmCore.h"
#include "UefiMemoryMap.h"

namespace tessaloran {
namespace {

bool MemoryTypeReachesSmm(EFI_MEMORY_TYPE type) {
  return type == EfiReservedMemoryType || type == EfiRuntimeServicesCode || type == EfiRuntimeServicesData ||
         type == EfiACPIMemoryNVS;
}

}  // namespace

MmCommunication::MmCommunication(SmmCore& core, UefiMemoryMap& memory, ApmControlPort& apm)
    : core_(core), memory_(memory), apm_(apm) {
  instance_.protocol.Communicate = &CommunicateThunk;
  instance_.owner = this;
  fixedBuffer_ = memory_.AllocatePool(EfiReservedMemoryType, SmmCore::kCommunicationCopySize);
}

bool MmCommunication::BufferValid(const void* buffer, size_t length) const {
  auto start = reinterpret_cast<uintptr_t>(buffer);
  // Subtracting keeps the test itself from overflowing: with length 16, a start of UINTPTR_MAX -
  // 15 passes and the next address fails.
  if (length != 0 && start > UINTPTR_MAX - (length - 1)) return false;
  auto smramStart = reinterpret_cast<uintptr_t>(core_.SmramBase());
  size_t smramSize = core_.SmramSize();
  // Either the buffer starts inside SMRAM or SMRAM starts inside the buffer. With SMRAM at 0x1000,
  // a buffer at 0xF00 of length 0x100 only touches it and passes this test; 0x101 overlaps.
  bool overlapsSmram =
      (start >= smramStart && start < smramStart + smramSize) || (smramStart >= start && smramStart - start < length);
  if (overlapsSmram) return false;
  if (!readyToLock_) return true;
  std::optional<EFI_MEMORY_TYPE> type = memory_.TypeOf(buffer, length);
  return type && MemoryTypeReachesSmm(*type);
}

EFI_STATUS MmCommunication::Communicate(void* buffer, UINTN* commSize) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (standalone_) return CommunicateThroughFixedBuffer(buffer, commSize);
  size_t size = 0;
  if (commSize == nullptr) {
    UINTN messageLength = 0;
    std::memcpy(&messageLength, static_cast<uint8_t*>(buffer) + OFFSET_OF(EFI_MM_COMMUNICATE_HEADER, MessageLength),
                sizeof messageLength);
    size = kHeaderSize + messageLength;
  } else {
    if (*commSize < kHeaderSize) return EFI_INVALID_PARAMETER;
    size = *commSize;
  }

  posted_ = PostedBuffer{buffer, size};
  // This stays the answer if the SMI ends without the buffer being served.
  returnStatus_ = EFI_NOT_FOUND;
  apm_.WriteStatus(0);
  apm_.WriteControl(callingCpu_, 0);
  if (commSize != nullptr && posted_) *commSize = posted_->size;
  posted_.reset();
  return returnStatus_;
}

void MmCommunication::ServeBuffer() {
  if (standalone_) {
    ServeFixedBuffer();
    return;
  }
  if (!posted_ || posted_->buffer == nullptr) return;
  void* buffer = posted_->buffer;
  size_t size = posted_->size;
  if (!BufferValid(buffer, size) || size < kHeaderSize) {
    // A null buffer marks the post as served, while its size remains for Communicate to report.
    posted_->buffer = nullptr;
    returnStatus_ = EFI_ACCESS_DENIED;
    return;
  }
  auto* header = static_cast<EFI_MM_COMMUNICATE_HEADER*>(buffer);
  // Cannot wrap, since sizes below the header's were turned away above.
  UINTN dataSize = size - kHeaderSize;
  EFI_STATUS status = core_.Smst()->SmiManage(&header->HeaderGuid, nullptr, header->Data, &dataSize);
  posted_->size = dataSize + kHeaderSize;
  posted_->buffer = nullptr;
  returnStatus_ = status == EFI_SUCCESS ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI MmCommunication::CommunicateThunk(const EFI_MM_COMMUNICATION2_PROTOCOL* self, VOID* physical, VOID*,
                                                    UINTN* commSize) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<const Instance*>(self)->owner->Communicate(physical, commSize);
}

}  // namespace tessaloran
