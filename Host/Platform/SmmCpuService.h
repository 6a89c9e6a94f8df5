// The SMM CPU driver of the simulated platform, as PiSmmCpuDxeSmm serves it:
// the CPUs with their save states behind EFI_SMM_CPU_PROTOCOL, the SMM entry
// context (every SMI is broadcast; the BSP runs the handlers and is
// gSmst->CurrentlyExecutingCpu whichever CPU raised it), and the CPU I/O
// services of the SMM services table, which reach the platform's I/O ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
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
// returns the byte the device keeps at `value`, a write goes to the device.
struct IoPort {
  const UINT8* value = nullptr;
  std::function<void(UINT8)> write;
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
  void EnterSmm(EFI_SMM_SYSTEM_TABLE2& smst) const;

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
  void RecordSmiIo(std::optional<size_t> writer, UINT16 port, UINT8 data);

  // Save-state calls with a width or register the SMM CPU driver refuses,
  // counted so that tests can see a caller that relies on them.
  unsigned RefusedSaveStateCalls() const { return refusedCalls_; }

 private:
  struct Instance {
    EFI_SMM_CPU_PROTOCOL protocol;  // first: the interface pointer is the instance
    SmmCpuService* owner;
  };

  static EFI_STATUS EFIAPI ReadSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                              EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer);
  static EFI_STATUS EFIAPI WriteSaveStateThunk(const EFI_SMM_CPU_PROTOCOL* self, UINTN width,
                                               EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, const VOID* buffer);
  static EFI_STATUS EFIAPI IoReadThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                       UINTN count, VOID* buffer);
  static EFI_STATUS EFIAPI IoWriteThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                        UINTN count, VOID* buffer);
  static EFI_STATUS EFIAPI MemAccessThunk(const EFI_SMM_CPU_IO2_PROTOCOL* self, EFI_SMM_IO_WIDTH width, UINT64 address,
                                          UINTN count, VOID* buffer);

  // The save-state calls and the port reads run several times in every SMI,
  // between two calls in the firmware's convention: in that convention
  // too, so that no call on their way saves and restores the ten vector
  // registers that the host's convention does not keep.
  EFI_STATUS EFIAPI ReadSaveState(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, VOID* buffer);
  EFI_STATUS EFIAPI WriteSaveState(UINTN width, EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu, const VOID* buffer);
  // The low `width` bytes of `from` at `to`, for the widths other than a
  // whole register; never inlined, so that its call to the host's memcpy
  // stays out of the functions above.
  [[gnu::noinline]] static void EFIAPI CopyLowBytes(VOID* to, const VOID* from, UINTN width);
  UINT64* GeneralRegister(EFI_SMM_SAVE_STATE_REGISTER reg, UINTN cpu);
  // The claimed port, or nullptr for one that nothing claims.
  const IoPort* EFIAPI FindIoPort(UINT16 port) const;

  Instance instance_{};
  std::vector<CpuRegisters> saveStates_;
  // A handful of ports, searched on every access the SMM code makes in an
  // SMI: a short list, kept in the order they were claimed.
  std::vector<std::pair<UINT16, IoPort>> ioPorts_;
  bool ioRecordsSaved_ = false;
  std::optional<size_t> ioWriter_;
  EFI_SMM_SAVE_STATE_IO_INFO ioRecord_{};
  unsigned refusedCalls_ = 0;
};

}  // namespace tessaloran
