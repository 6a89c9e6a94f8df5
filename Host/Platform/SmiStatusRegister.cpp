#include "SmiStatusRegister.h"

#include "SmmCpuService.h"

namespace tessaloran {

void SmiStatusRegister::Attach(SmmCpuService& cpus) {
  constexpr unsigned kBitsPerByte = 8;
  for (size_t byte = 0; byte < sizeof value_; ++byte) {
    unsigned shift = byte * kBitsPerByte;
    cpus.ClaimIoPort(static_cast<UINT16>(kSmiStatusPort + byte),
                     IoPort{[this, shift] { return static_cast<UINT8>(value_ >> shift); },
                            [this, shift](UINT8 written) { Clear(UINT32{written} << shift); }});
  }
}

void SmiStatusRegister::RecordApmWrite() {
  if (sourcesRecorded_) value_ |= kApmStatus;
}

void SmiStatusRegister::Record(SmiSource source) {
  switch (source) {
    case SmiSource::kTcoTimeout:
      value_ |= kTcoStatus;
      break;
    case SmiSource::kPeriodicTimer:
      value_ |= kPeriodicStatus;
      break;
    case SmiSource::kSoftwareSmiTimer:
      value_ |= kSoftwareSmiTimerStatus;
      break;
    case SmiSource::kSmiIpi:
      break;
  }
}

}  // namespace tessaloran
