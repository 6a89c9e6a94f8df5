// The SMI status register of the chipset's ACPI power-management I/O block
// (SMI_STS at PMBASE + 0x34 on ICH-family chipsets, QEMU's Q35 among
// them): one bit for each source that raised an SMI, set by the chipset and
// cleared by SMM code writing 1 to it.
//
// Whether a chipset sets them differs: an ICH-family chipset sets APM_STS
// for a write to the APM control port and the bit of each other source;
// QEMU's Q35 (7.2, as Debian ships it) sets none, so SMI_STS reads 0
// whatever raised the SMI. A raise from a source without a bit (an SMI IPI)
// sets nothing anywhere.
#pragma once

#include "EdkInterfaces.h"

namespace tessaloran {

class SmmCpuService;

// The sources of an SMI other than a CPU's write to the APM control port.
enum class SmiSource { kTcoTimeout, kPeriodicTimer, kSoftwareSmiTimer, kSmiIpi };

class SmiStatusRegister {
 public:
  static constexpr UINT16 kPmBase = 0x600;  // where OVMF places the Q35 PM block
  static constexpr UINT16 kSmiStatusPort = kPmBase + 0x34;
  static constexpr UINT32 kApmStatus = 1u << 5;
  static constexpr UINT32 kSoftwareSmiTimerStatus = 1u << 6;
  static constexpr UINT32 kTcoStatus = 1u << 13;
  static constexpr UINT32 kPeriodicStatus = 1u << 14;

  // Claims the register's four bytes in the SMM CPU I/O space: reads give
  // the bits, a write clears the bits written as 1.
  void Attach(SmmCpuService& cpus);

  // Whether the chipset sets the bits: an ICH-family chipset does; QEMU's
  // Q35 (the default) does not.
  void SetSourcesRecorded(bool recorded) { sourcesRecorded_ = recorded; }
  bool SourcesRecorded() const { return sourcesRecorded_; }

  // The chipset's part of an SMI: the bit of its source, where it has one.
  void RecordApmWrite() {
    if (sourcesRecorded_) value_ |= kApmStatus;
  }
  void Record(SmiSource source);

  UINT32 Value() const { return value_; }
  void Clear(UINT32 bits) { value_ &= ~bits; }

  // A platform reset: no bit set.
  void Reset() { value_ = 0; }

 private:
  // One byte of the register as a write from SMM code reaches it.
  struct ByteClearer {
    SmiStatusRegister* smiStatus = nullptr;
    unsigned shift = 0;
  };
  static void EFIAPI ClearFromSmm(void* clearer, UINT8 written);

  UINT32 value_ = 0;
  ByteClearer clearers_[sizeof(UINT32)] = {};
  bool sourcesRecorded_ = false;
};

}  // namespace tessaloran
