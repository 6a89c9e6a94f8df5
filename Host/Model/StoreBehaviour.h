// The platform's variable store as the model sees it: what a read or a write
// of one variable answers, and how the store's fault plans count calls. Each
// function takes the store by value and hands back the store afterwards.
//
// The store answers as the variable service of upstream EDK II does in SMM
// on a platform with Secure Boot support (authenticated store format,
// AuthVariableLib), with upstream's default size limit: its statuses are
// written out here from that service's documented rules, case by case.
#pragma once

#include <cstdint>
#include <vector>

#include "ModelTypes.h"

namespace tessaloran::model {

enum class WhichVariable { kSecurityStatus, kRecord };

struct ReadAnswer {
  StoreModel store;
  Status status = kSuccess;
  // On success: the bytes the read delivered and the attributes; otherwise
  // empty and 0.
  std::vector<uint8_t> bytes;
  uint32_t attributes = 0;
};

struct WriteAnswer {
  StoreModel store;
  Status status = kSuccess;
  bool flashWritten = false;  // whether the non-volatile store changed
};

// A read into a buffer of `capacity` bytes.
ReadAnswer ReadVariable(StoreModel store, WhichVariable which, size_t capacity);

// The same read on a store that stays where it is, into `buffer`, which
// holds `capacity` bytes: the status, with `size` and `attributes` set as
// ReadAnswer's bytes and attributes are (0 and 0 on failure). For a caller
// that reads at every call and keeps no bytes of its own.
Status ReadVariableInPlace(StoreModel& store, WhichVariable which, size_t capacity, uint8_t* buffer, size_t& size,
                           uint32_t& attributes);

// Who writes: through EFI_SMM_VARIABLE_PROTOCOL (the driver), or through
// the runtime services (everyone else), which VarCheckLib does not trust.
enum class Writer { kTrusted, kUntrusted };

// A write of `bytes` with `attributes`, by upstream's rules.
WriteAnswer WriteVariable(StoreModel store, WhichVariable which, uint32_t attributes, std::vector<uint8_t> bytes,
                          Writer writer = Writer::kTrusted);

// A platform reset: volatile variables are lost, and the store is back in
// its boot-services phase.
StoreModel ResetStore(StoreModel store);

}  // namespace tessaloran::model
