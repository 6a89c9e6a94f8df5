#include "SmmCpuService.h"

#include <cstring>
#include <iterator>

#include "SmmCore.h"

namespace tessaloran {
namespace {

// The CPU I/O services carry no context: the service behind them is the
// one installed last.
SmmCpuService* gInstalledService = nullptr;

constexpr UINTN kRegisterWidth = sizeof(UINT64);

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
  for (size_t index = 0; index < ioPortNumbers_.size(); ++index) {
    if (ioPortNumbers_[index] == port) {
      ioPorts_[index] = handlers;
      return;
    }
  }
  ioPortNumbers_.push_back(port);
  ioPorts_.push_back(handlers);
}

void SmmCpuService::RecordIo(size_t writer, UINT16 port, UINT8 data) {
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

namespace {

// The general registers by their save-state numbers, which run RAX, RBX,
// RCX, RDX without a gap: the number less RAX's indexes the table.
constexpr UINT64 CpuRegisters::*kGeneralRegisters[] = {&CpuRegisters::rax, &CpuRegisters::rbx, &CpuRegisters::rcx,
                                                       &CpuRegisters::rdx};
static_assert(EFI_SMM_SAVE_STATE_REGISTER_RBX == EFI_SMM_SAVE_STATE_REGISTER_RAX + 1 &&
              EFI_SMM_SAVE_STATE_REGISTER_RCX == EFI_SMM_SAVE_STATE_REGISTER_RAX + 2 &&
              EFI_SMM_SAVE_STATE_REGISTER_RDX == EFI_SMM_SAVE_STATE_REGISTER_RAX + 3);

// The index of a general register in kGeneralRegisters, or a number past
// its end for any other register.
constexpr UINTN GeneralRegisterIndex(EFI_SMM_SAVE_STATE_REGISTER reg) {
  return static_cast<UINTN>(reg) - static_cast<UINTN>(EFI_SMM_SAVE_STATE_REGISTER_RAX);
}
constexpr UINTN kGeneralRegisterCount = std::size(kGeneralRegisters);
static_assert(GeneralRegisterIndex(EFI_SMM_SAVE_STATE_REGISTER_RDX) == kGeneralRegisterCount - 1);
static_assert(GeneralRegisterIndex(EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID) >= kGeneralRegisterCount &&
              GeneralRegisterIndex(EFI_SMM_SAVE_STATE_REGISTER_IO) >= kGeneralRegisterCount);

}  // namespace

// As the SMM CPU driver reads a save state: an index past the CPUs or no
// buffer is refused; a width up to the register's reads its low bytes. The
// I/O pseudo-register is not found on a CPU without a record (every CPU on
// QEMU), and needs a buffer of the whole EFI_SMM_SAVE_STATE_IO_INFO.
EFI_STATUS EFIAPI SmmCpuService::ReadSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                                    EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  SmmCpuService& service = *reinterpret_cast<const Instance*>(self)->owner;
  if (cpu >= service.saveStates_.size() || buffer == nullptr) return service.Refuse();
  const UINTN general = GeneralRegisterIndex(reg);
  if (general >= kGeneralRegisterCount) return service.ReadOtherRegister(width, reg, cpu, buffer);
  if (width > kRegisterWidth) return service.Refuse();
  const UINT64& value = service.saveStates_[cpu].*kGeneralRegisters[general];
  if (width != kRegisterWidth) return CopyLowBytes(buffer, &value, width);
  std::memcpy(buffer, &value, kRegisterWidth);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCpuService::ReadOtherRegister(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu,
                                                   VOID* buffer) {
  if (reg == EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID) {
    if (width != kRegisterWidth) return Refuse();
    UINT64 apicId = cpu;
    std::memcpy(buffer, &apicId, sizeof apicId);
    return EFI_SUCCESS;
  }
  if (reg == EFI_SMM_SAVE_STATE_REGISTER_IO) {
    if (ioWriter_ != cpu) return EFI_NOT_FOUND;
    if (width < sizeof ioRecord_) return Refuse();
    std::memcpy(buffer, &ioRecord_, sizeof ioRecord_);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// A write to the processor ID is taken and changes nothing; the I/O record
// and the registers the platform does not keep are not found.
EFI_STATUS EFIAPI SmmCpuService::WriteSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                                     EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, const VOID* buffer) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  SmmCpuService& service = *reinterpret_cast<const Instance*>(self)->owner;
  if (cpu >= service.saveStates_.size() || buffer == nullptr) return service.Refuse();
  const UINTN general = GeneralRegisterIndex(reg);
  if (general >= kGeneralRegisterCount) {
    return reg == EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  if (width > kRegisterWidth) return service.Refuse();
  UINT64& value = service.saveStates_[cpu].*kGeneralRegisters[general];
  if (width != kRegisterWidth) return CopyLowBytes(&value, buffer, width);
  std::memcpy(&value, buffer, kRegisterWidth);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCpuService::Refuse() {
  ++refusedCalls_;
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI SmmCpuService::CopyLowBytes(VOID* to, const VOID* from, UINTN width) {
  std::memcpy(to, from, width);
  return EFI_SUCCESS;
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

// The one access of nearly every SMI, IoRead8 or IoWrite8 of a port, is
// served first, without the loops and the registers they need; it checks
// what the loops check of it.
EFI_STATUS EFIAPI SmmCpuService::IoReadThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width,
                                             UINT64 address, UINTN count, VOID* buffer) {
  if (width == SMM_IO_UINT8 && count == 1 && buffer != nullptr && address <= 0xFFFF) {
    *static_cast<UINT8*>(buffer) = gInstalledService->ReadIoPort(static_cast<UINT16>(address));
    return EFI_SUCCESS;
  }
  return IoReadPorts(self, width, address, count, buffer);
}

EFI_STATUS EFIAPI SmmCpuService::IoWriteThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width,
                                              UINT64 address, UINTN count, VOID* buffer) {
  if (width == SMM_IO_UINT8 && count == 1 && buffer != nullptr && address <= 0xFFFF) {
    gInstalledService->WriteIoPort(static_cast<UINT16>(address), *static_cast<const UINT8*>(buffer));
    return EFI_SUCCESS;
  }
  return IoWritePorts(self, width, address, count, buffer);
}

EFI_STATUS EFIAPI SmmCpuService::IoReadPorts(const EFI_SMM_CPU_IO2_PROTOCOL*, EFI_SMM_IO_WIDTH width, UINT64 address,
                                             UINTN count, VOID* buffer) {
  size_t bytesEach = IoWidthBytes(width);
  if (buffer == nullptr || bytesEach == 0 || address + bytesEach - 1 > 0xFFFF) return EFI_INVALID_PARAMETER;
  const SmmCpuService& service = *gInstalledService;
  auto* bytes = static_cast<UINT8*>(buffer);
  for (UINTN index = 0; index < count; ++index) {
    for (size_t byte = 0; byte < bytesEach; ++byte) {
      bytes[index * bytesEach + byte] = service.ReadIoPort(static_cast<UINT16>(address + byte));
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCpuService::IoWritePorts(const EFI_SMM_CPU_IO2_PROTOCOL*, EFI_SMM_IO_WIDTH width, UINT64 address,
                                              UINTN count, VOID* buffer) {
  size_t bytesEach = IoWidthBytes(width);
  if (buffer == nullptr || bytesEach == 0 || address + bytesEach - 1 > 0xFFFF) return EFI_INVALID_PARAMETER;
  const SmmCpuService& service = *gInstalledService;
  const auto* bytes = static_cast<const UINT8*>(buffer);
  for (UINTN index = 0; index < count; ++index) {
    for (size_t byte = 0; byte < bytesEach; ++byte) {
      service.WriteIoPort(static_cast<UINT16>(address + byte), bytes[index * bytesEach + byte]);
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
