#include "SmmCpuService.h"

#include <cstring>
#include <utility>

#include "SmmCore.h"

namespace tessaloran {
namespace {

// The CPU I/O services carry no context: the service behind them is the
// one installed last.
SmmCpuService* gInstalledService = nullptr;

constexpr UINTN kRegisterWidth = sizeof(UINT64);
constexpr UINT8 kFloatingBus = 0xFF;

}  // namespace

SmmCpuService::SmmCpuService(size_t cpuCount) : saveStates_(cpuCount) {
  instance_.protocol.ReadSaveState = &ReadSaveStateThunk;
  instance_.protocol.WriteSaveState = &WriteSaveStateThunk;
  instance_.owner = this;
}

void SmmCpuService::SetCpuCount(size_t cpuCount) {
  saveStates_.assign(cpuCount, CpuRegisters{});
  ioWriter_.reset();
}

void SmmCpuService::ClaimIoPort(UINT16 port, IoPort handlers) {
  for (auto& [claimed, existing] : ioPorts_) {
    if (claimed == port) {
      existing = std::move(handlers);
      return;
    }
  }
  ioPorts_.emplace_back(port, std::move(handlers));
}

const IoPort* EFIAPI SmmCpuService::FindIoPort(UINT16 port) const {
  for (const auto& [claimed, handlers] : ioPorts_) {
    if (claimed == port) return &handlers;
  }
  return nullptr;
}

void SmmCpuService::RecordSmiIo(std::optional<size_t> writer, UINT16 port, UINT8 data) {
  ioWriter_.reset();
  if (!ioRecordsSaved_ || !writer) return;
  ioWriter_ = writer;
  ioRecord_ = EFI_SMM_SAVE_STATE_IO_INFO{};
  ioRecord_.IoData = data;
  ioRecord_.IoPort = port;
  ioRecord_.IoWidth = EFI_SMM_SAVE_STATE_IO_WIDTH_UINT8;
  ioRecord_.IoType = EFI_SMM_SAVE_STATE_IO_TYPE_OUTPUT;
}

void SmmCpuService::Install(SmmCore& core) {
  gInstalledService = this;
  core.InstallSmmProtocol(kSmmCpuProtocolGuid, Protocol());
  EFI_SMM_SYSTEM_TABLE2& smst = *core.Smst();
  smst.SmmIo.Io.Read = &IoReadThunk;
  smst.SmmIo.Io.Write = &IoWriteThunk;
  smst.SmmIo.Mem.Read = &MemAccessThunk;
  smst.SmmIo.Mem.Write = &MemAccessThunk;
  EnterSmm(smst);
}

void SmmCpuService::EnterSmm(EFI_SMM_SYSTEM_TABLE2& smst) const {
  smst.NumberOfCpus = saveStates_.size();
  smst.CurrentlyExecutingCpu = kBsp;
}

UINT64* SmmCpuService::GeneralRegister(EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu) {
  CpuRegisters& registers = saveStates_[cpu];
  switch (reg) {
    case EFI_SMM_SAVE_STATE_REGISTER_RAX:
      return &registers.rax;
    case EFI_SMM_SAVE_STATE_REGISTER_RBX:
      return &registers.rbx;
    case EFI_SMM_SAVE_STATE_REGISTER_RCX:
      return &registers.rcx;
    case EFI_SMM_SAVE_STATE_REGISTER_RDX:
      return &registers.rdx;
    default:
      return nullptr;
  }
}

// As the SMM CPU driver reads a save state: an index past the CPUs or no
// buffer is refused; a width up to the register's reads its low bytes. The
// I/O pseudo-register is not found on a CPU without a record (every CPU on
// QEMU), and needs a buffer of the whole EFI_SMM_SAVE_STATE_IO_INFO.
EFI_STATUS EFIAPI SmmCpuService::ReadSaveState(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer) {
  if (cpu >= saveStates_.size() || buffer == nullptr) {
    ++refusedCalls_;
    return EFI_INVALID_PARAMETER;
  }
  if (reg == EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID) {
    if (width != kRegisterWidth) {
      ++refusedCalls_;
      return EFI_INVALID_PARAMETER;
    }
    UINT64 apicId = cpu;
    std::memcpy(buffer, &apicId, sizeof apicId);
    return EFI_SUCCESS;
  }
  if (reg == EFI_SMM_SAVE_STATE_REGISTER_IO) {
    if (ioWriter_ != cpu) return EFI_NOT_FOUND;
    if (width < sizeof ioRecord_) {
      ++refusedCalls_;
      return EFI_INVALID_PARAMETER;
    }
    std::memcpy(buffer, &ioRecord_, sizeof ioRecord_);
    return EFI_SUCCESS;
  }
  UINT64* value = GeneralRegister(reg, cpu);
  if (value == nullptr) return EFI_NOT_FOUND;
  if (width > kRegisterWidth) {
    ++refusedCalls_;
    return EFI_INVALID_PARAMETER;
  }
  if (width == kRegisterWidth) {
    std::memcpy(buffer, value, kRegisterWidth);
  } else {
    CopyLowBytes(buffer, value, width);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCpuService::WriteSaveState(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu,
                                                const VOID* buffer) {
  if (cpu >= saveStates_.size() || buffer == nullptr) {
    ++refusedCalls_;
    return EFI_INVALID_PARAMETER;
  }
  if (reg == EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID) return EFI_SUCCESS;
  UINT64* value = GeneralRegister(reg, cpu);
  if (value == nullptr) return EFI_NOT_FOUND;
  if (width > kRegisterWidth) {
    ++refusedCalls_;
    return EFI_INVALID_PARAMETER;
  }
  if (width == kRegisterWidth) {
    std::memcpy(value, buffer, kRegisterWidth);
  } else {
    CopyLowBytes(value, buffer, width);
  }
  return EFI_SUCCESS;
}

void EFIAPI SmmCpuService::CopyLowBytes(VOID* to, const VOID* from, UINTN width) { std::memcpy(to, from, width); }

EFI_STATUS EFIAPI SmmCpuService::ReadSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                                    EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<const Instance*>(self)->owner->ReadSaveState(width, reg, cpu, buffer);
}

EFI_STATUS EFIAPI SmmCpuService::WriteSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                                     EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, const VOID* buffer) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<const Instance*>(self)->owner->WriteSaveState(width, reg, cpu, buffer);
}

// The platform's ports are byte-wide; a wider access reaches the ports
// from `address` up, low byte first, as on the bus.
namespace {
size_t IoWidthBytes(EFI_SMM_IO_WIDTH width) {
  switch (width) {
    case SMM_IO_UINT8:
      return 1;
    case SMM_IO_UINT16:
      return 2;
    case SMM_IO_UINT32:
      return 4;
    default:
      return 0;
  }
}
}  // namespace

EFI_STATUS EFIAPI SmmCpuService::IoReadThunk(const EFI_SMM_CPU_IO2_PROTOCOL*, EFI_SMM_IO_WIDTH width, UINT64 address,
                                             UINTN count, VOID* buffer) {
  size_t bytesEach = IoWidthBytes(width);
  if (buffer == nullptr || bytesEach == 0 || address + bytesEach - 1 > 0xFFFF) return EFI_INVALID_PARAMETER;
  auto* bytes = static_cast<UINT8*>(buffer);
  for (UINTN index = 0; index < count; ++index) {
    for (size_t byte = 0; byte < bytesEach; ++byte) {
      const IoPort* port = gInstalledService->FindIoPort(static_cast<UINT16>(address + byte));
      bytes[index * bytesEach + byte] = port == nullptr ? kFloatingBus : *port->value;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCpuService::IoWriteThunk(const EFI_SMM_CPU_IO2_PROTOCOL*, EFI_SMM_IO_WIDTH width, UINT64 address,
                                              UINTN count, VOID* buffer) {
  size_t bytesEach = IoWidthBytes(width);
  if (buffer == nullptr || bytesEach == 0 || address + bytesEach - 1 > 0xFFFF) return EFI_INVALID_PARAMETER;
  const auto* bytes = static_cast<const UINT8*>(buffer);
  for (UINTN index = 0; index < count; ++index) {
    for (size_t byte = 0; byte < bytesEach; ++byte) {
      if (const IoPort* port = gInstalledService->FindIoPort(static_cast<UINT16>(address + byte))) {
        port->write(bytes[index * bytesEach + byte]);
      }
    }
  }
  return EFI_SUCCESS;
}

// No module on the platform reaches memory-mapped I/O.
EFI_STATUS EFIAPI SmmCpuService::MemAccessThunk(const EFI_SMM_CPU_IO2_PROTOCOL*, EFI_SMM_IO_WIDTH, UINT64, UINTN,
                                                VOID*) {
  return EFI_UNSUPPORTED;
}

}  // namespace tessaloran
