// SMRAM of the simulated SMM core, and the SMM pool in it that serves
// gSmst->SmmAllocatePool and SmmFreePool (upstream's PiSmmCore/Pool.c): a
// fixed arena holding the pool, a bump allocator emptied at each reset, and
// after it a part the core keeps for itself. Bytes outside live buffers are
// poisoned for AddressSanitizer and no-access for memcheck, and a new buffer
// is undefined, as real pool memory is. Unlike upstream's, freed memory is
// never reused: a driver sees pool semantics (alignment, distinct buffers,
// frees checked) but not upstream's reuse pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

struct PoolCounters {
  unsigned smmAllocations = 0;  // SmmAllocatePool calls that succeeded
  unsigned smmFrees = 0;        // SmmFreePool calls that freed a live buffer
  unsigned badSmmFrees = 0;     // SmmFreePool calls on anything else
  unsigned bootFrees = 0;       // boot services FreePool calls
  size_t smmBytesLive = 0;      // SMM pool bytes allocated and not freed
};

class SmramPool {
 public:
  // `poolSize` bytes of pool, then `reservedSize` bytes of the core's own.
  SmramPool(size_t poolSize, size_t reservedSize);
  ~SmramPool();
  SmramPool(const SmramPool&) = delete;
  SmramPool& operator=(const SmramPool&) = delete;

  // A platform reset: no live buffer, the counters at zero.
  void Reset();

  // SmmAllocatePool and SmmFreePool, with their statuses.
  EFI_STATUS Allocate(UINTN size, VOID** buffer);
  EFI_STATUS Free(VOID* buffer);

  // The boot services' FreePool is counted beside the pool's own calls.
  void CountBootFree() { ++counters_.bootFrees; }
  const PoolCounters& Counters() const { return counters_; }

  // The whole arena, pool and reserved part.
  bool Contains(const void* address) const;
  const uint8_t* Base() const { return smram_.data(); }
  size_t Size() const { return smram_.size(); }
  uint8_t* Reserved() { return smram_.data() + poolSize_; }

 private:
  size_t poolSize_;
  std::vector<uint8_t> smram_;
  size_t used_ = 0;
  std::map<const void*, size_t> liveBuffers_;
  PoolCounters counters_;
};

}  // namespace tessaloran
