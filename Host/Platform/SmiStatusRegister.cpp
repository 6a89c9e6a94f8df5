#include "SmiStatusRegister.h"

#include "SmmCpuService.h"

namespace tessaloran {

void SmiStatusRegister::Attach(SmmCpuService& cpus) {
  constexpr unsigned kBitsPerByte = 8;
  // An x86 register's bytes lie in memory low byte first, as the ports
  // from kSmiStatusPort up reach them.
  // A write reaches the byte it names through the byte's own entry in
  // clearers_, which knows its place in the register.
  const auto* bytes = reinterpret_cast<const UINT8*>(&value_);
  for (size_t byte = 0; byte < sizeof value_; ++byte) {
    clearers_[byte] = ByteClearer{this, static_cast<unsigned>(byte * kBitsPerByte)};
    cpus.ClaimIoPort(static_cast<UINT16>(kSmiStatusPort + byte), IoPort{bytes + byte, &ClearFromSmm, &clearers_[byte]});
  }
}

void EFIAPI SmiStatusRegister::ClearFromSmm(void* clearer, UINT8 written) {
  const auto& byte = *static_cast<const ByteClearer*>(clearer);
  byte.smiStatus->Clear(UINT32{written} << byte.shift);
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
