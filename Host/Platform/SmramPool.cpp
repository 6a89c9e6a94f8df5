/*
 * Serves pool buffers by moving one offset forward through a single byte vector, and tells the
 * memory checkers which bytes a driver may touch. Allocate records the requested size under the
 * buffer's start address; Free uses that record to check the pointer, lower the live byte count
 * and close the bytes again. Only Reset moves the offset back, so freed space still counts against
 * the pool until then.
 */
#include "SmramPool.h"

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif
#ifndef VALGRIND_MAKE_MEM_NOACCESS
#define VALGRIND_MAKE_MEM_NOACCESS(address, size) ((void)(address), (void)(size))
#define VALGRIND_MAKE_MEM_UNDEFINED(address, size) ((void)(address), (void)(size))
#endif

namespace tessaloran {
namespace {

constexpr size_t kPoolAlignment = 16;

// Sizes 1 to 16 give 16 and 17 gives 32. Zero also gives 16, so that an empty request still gets
// an address of its own.
size_t RoundedPoolSize(size_t size) {
  size_t rounded = (size + kPoolAlignment - 1) / kPoolAlignment * kPoolAlignment;
  return rounded == 0 ? kPoolAlignment : rounded;
}

// SMRAM that no live buffer covers: a driver that reads or writes it has run
// off the end of a buffer or kept one past its free.
void MarkSmramUnowned(const uint8_t* address, size_t size) {
  ASAN_POISON_MEMORY_REGION(address, size);
  VALGRIND_MAKE_MEM_NOACCESS(address, size);
}

// A new pool buffer holds whatever SMRAM held before.
void MarkSmramAllocated(const uint8_t* address, size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(address, size);
  VALGRIND_MAKE_MEM_UNDEFINED(address, size);
}
}  // namespace

SmramPool::SmramPool(size_t poolSize, size_t reservedSize) : poolSize_(poolSize), smram_(poolSize + reservedSize) {
  // Only the pool part is closed; the reserved part behind it stays open to the core.
  MarkSmramUnowned(smram_.data(), poolSize_);
}

SmramPool::~SmramPool() {
  // The arena goes back to the heap as ordinary memory.
  MarkSmramAllocated(smram_.data(), smram_.size());
}

void SmramPool::Reset() {
  liveBuffers_.clear();
  used_ = 0;
  counters_ = {};
  MarkSmramUnowned(smram_.data(), poolSize_);
}

bool SmramPool::Contains(const void* address) const {
  const auto* byte = static_cast<const uint8_t*>(address);
  return byte >= smram_.data() && byte < smram_.data() + smram_.size();
}

EFI_STATUS SmramPool::Allocate(UINTN size, VOID** buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  size_t rounded = RoundedPoolSize(size);
  // `size` is tested by itself because rounding can wrap: the largest size_t rounds to 16 and
  // would pass the second test. `used_` never exceeds `poolSize_`, so the subtraction cannot wrap.
  if (size > poolSize_ || rounded > poolSize_ - used_) return EFI_OUT_OF_RESOURCES;
  uint8_t* start = smram_.data() + used_;
  // Opens the requested bytes, not the rounded ones: a 20-byte buffer takes up 32, and its last 12
  // stay closed to catch a short overrun.
  MarkSmramAllocated(start, size);
  *buffer = start;
  used_ += rounded;
  liveBuffers_[*buffer] = size;
  counters_.smmBytesLive += size;
  ++counters_.smmAllocations;
  return EFI_SUCCESS;
}

EFI_STATUS SmramPool::Free(VOID* buffer) {
  auto found = liveBuffers_.find(buffer);
  // A second free, a null pointer and an address inside a buffer all end here, since only exact
  // start addresses are keys.
  if (found == liveBuffers_.end()) {
    ++counters_.badSmmFrees;
    return EFI_INVALID_PARAMETER;
  }
  counters_.smmBytesLive -= found->second;
  // The recorded size is read here and in the line above, so the erase has to come after both.
  MarkSmramUnowned(static_cast<uint8_t*>(buffer), RoundedPoolSize(found->second));
  liveBuffers_.erase(found);
  ++counters_.smmFrees;
  return EFI_SUCCESS;
}

}  // namespace tessaloran
