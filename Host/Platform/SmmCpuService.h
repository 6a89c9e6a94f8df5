// The SMM CPU driver of the simulated platform, as PiSmmCpuDxeSmm serves it:
// the CPUs with their save states behind EFI_SMM_CPU_PROTOCOL, the SMM entry
// context (every SMI is broadcast; the BSP runs the handlers and is
// gSmst->CurrentlyExecutingCpu whichever CPU raised it), and the CPU I/O
// services of the SMM services table, which reach the platform's I/O ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

class SmmCore;

// The general registers the save state holds for software to read and
// write: what the CPU held when it entered SMM, and holds again after RSM.
struct CpuRegisters {
  UINT64 rax = 0;
  UINT64 rbx = 0;
  UINT64 rcx = 0;
  UINT64 rdx = 0;

  bool operator==(const CpuRegisters& other) const {
    return rax == other.rax && rbx == other.rbx && rcx == other.rcx && rdx == other.rdx;
  }
};

// One byte-wide I/O port as the SMM CPU I/O services reach it: a read
// returns the byte the device keeps at `value`, a write goes to the device,
// `write(device, byte)`, or is dropped when the device ignores writes. The
// write is in the firmware's convention, as the CPU I/O service that calls
// it, which then saves no registers for it.
struct IoPort {
  const UINT8* value = nullptr;
  void(EFIAPI* write)(void* device, UINT8 byte) = nullptr;
  void* device = nullptr;
};

class SmmCpuService {
 public:
  static constexpr size_t kBsp = 0;

  explicit SmmCpuService(size_t cpuCount = 1);
  SmmCpuService(const SmmCpuService&) = delete;
  SmmCpuService& operator=(const SmmCpuService&) = delete;

  // The number of CPUs; all registers of every CPU start at zero.
  void SetCpuCount(size_t cpuCount);
  size_t CpuCount() const { return saveStates_.size(); }

  // A CPU's registers, outside SMM and in its save state alike. Throws
  // std::out_of_range for a CPU the platform does not have.
  CpuRegisters& Registers(size_t cpu) { return saveStates_.at(cpu); }
  const CpuRegisters& Registers(size_t cpu) const { return saveStates_.at(cpu); }

  // Publishes EFI_SMM_CPU_PROTOCOL in the core's SMM protocol database and
  // the CPU I/O services in its SMM services table, as the SMM CPU driver
  // does before any SMM driver loads.
  void Install(SmmCore& core);

  // The SMM entry context of an SMI, written into the services table.
  void EnterSmm(EFI_SMM_SYSTEM_TABLE2& smst) const {
    smst.NumberOfCpus = saveStates_.size();
    smst.CurrentlyExecutingCpu = kBsp;
  }

  // I/O ports that the SMM CPU I/O services reach; unclaimed ports read 0xFF
  // and ignore writes, as on the bus.
  void ClaimIoPort(UINT16 port, IoPort handlers);

  EFI_SMM_CPU_PROTOCOL* Protocol() { return &instance_.protocol; }

  // Whether the processors keep the save state's I/O record, which names
  // the I/O instruction that raised the SMI on a CPU. QEMU's do not (the
  // default): reading it is EFI_NOT_FOUND on every CPU.
  void SetIoRecordsSaved(bool saved) { ioRecordsSaved_ = saved; }

  // The I/O records of an SMM entry: `writer` executed the one-byte OUT of
  // `data` to `port` that raised this SMI; std::nullopt when no CPU's
  // instruction raised it.
  void RecordSmiIo(std::optional<size_t> writer, UINT16 port, UINT8 data) {
    ioWriter_.reset();
    if (ioRecordsSaved_ && writer) RecordIo(*writer, port, data);
  }

  // Save-state calls with a width or register the SMM CPU driver refuses,
  // counted so that tests can see a caller that relies on them.
  unsigned RefusedSaveStateCalls() const { return refusedCalls_; }

 private:
  struct Instance {
    EFI_SMM_CPU_PROTOCOL protocol;  // first: the interface pointer is the instance
    SmmCpuService* owner;
  };

  // The save-state calls and the port accesses run several times in every
  // SMI, called from the firmware's convention: each is one function in
  // that convention, the general registers' path first, so that nothing on
  // the way saves and restores the registers the host's convention does not
  // keep, and the rarer registers and widths go to the functions below.
  static EFI_STATUS EFIAPI ReadSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                              EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer);
  static EFI_STATUS EFIAPI WriteSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                               EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, const VOID* buffer);
  static EFI_STATUS EFIAPI IoReadThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                       UINTN count, VOID* buffer);
  static EFI_STATUS EFIAPI IoWriteThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                        UINTN count, VOID* buffer);
  // Every access but one byte's, and the refusals.
  [[gnu::noinline]] static EFI_STATUS EFIAPI IoReadPorts(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width,
                                                         UINT64 address, UINTN count, VOID* buffer);
  [[gnu::noinline]] static EFI_STATUS EFIAPI IoWritePorts(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width,
                                                          UINT64 address, UINTN count, VOID* buffer);
  static EFI_STATUS EFIAPI MemAccessThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                          UINTN count, VOID* buffer);

  void RecordIo(size_t writer, UINT16 port, UINT8 data);
  // The registers other than the general ones: the processor ID, the I/O
  // record, and those the platform does not keep.
  [[gnu::noinline]] EFI_STATUS EFIAPI ReadOtherRegister(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu,
                                                        VOID* buffer);
  // A call the SMM CPU driver refuses: counted, EFI_INVALID_PARAMETER.
  [[gnu::noinline]] EFI_STATUS EFIAPI Refuse();
  // The low `width` bytes of `from` at `to`, for the widths other than a
  // whole register, and EFI_SUCCESS; never inlined, so that its call to the
  // host's memcpy stays out of the functions above, which end in it.
  [[gnu::noinline]] static EFI_STATUS EFIAPI CopyLowBytes(VOID* to, const VOID* from, UINTN width);
  // The claimed port, or nullptr for one that nothing claims.
  const IoPort* FindIoPort(UINT16 port) const {
    for (size_t index = 0; index < ioPortNumbers_.size(); ++index) {
      if (ioPortNumbers_[index] == port) return &ioPorts_[index];
    }
    return nullptr;
  }
  // A byte as a port gives it: what its device keeps, or the floating bus.
  UINT8 ReadIoPort(UINT16 port) const {
    constexpr UINT8 kFloatingBus = 0xFF;
    const IoPort* claimed = FindIoPort(port);
    return claimed == nullptr ? kFloatingBus : *claimed->value;
  }
  void WriteIoPort(UINT16 port, UINT8 byte) const {
    const IoPort* claimed = FindIoPort(port);
    if (claimed != nullptr && claimed->write != nullptr) claimed->write(claimed->device, byte);
  }

  Instance instance_{};
  std::vector<CpuRegisters> saveStates_;
  // A handful of ports, searched on every access the SMM code makes in an
  // SMI: a short list of their numbers, kept in the order they were
  // claimed, beside what each reaches.
  std::vector<UINT16> ioPortNumbers_;
  std::vector<IoPort> ioPorts_;
  bool ioRecordsSaved_ = false;
  std::optional<size_t> ioWriter_;
  EFI_SMM_SAVE_STATE_IO_INFO ioRecord_{};
  unsigned refusedCalls_ = 0;
};

}  // namespace tessaloran
