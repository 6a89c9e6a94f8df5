// A tap on the variable store's protocol: every SmmGetVariable and
// SmmSetVariable call the driver makes passes through to the store as
// before, and the tap keeps what went in and what came back. The invariant
// checks read it to see each write beside the read it followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VariableService.h"

namespace tessaloran::lockstep {

struct TappedCall {
  VariableOperation operation = VariableOperation::kGet;
  std::u16string name;
  EFI_GUID guid{};
  EFI_STATUS status = EFI_SUCCESS;
  // Get: the size and attributes the store answered, and the bytes it
  // delivered (only on success). Set: what the driver passed.
  UINTN size = 0;
  UINT32 attributes = 0;
  std::vector<uint8_t> data;
};

class VariableTap {
 public:
  explicit VariableTap(VariableService& store);
  ~VariableTap();
  VariableTap(const VariableTap&) = delete;
  VariableTap& operator=(const VariableTap&) = delete;

  const std::vector<TappedCall>& Calls() const { return calls_; }
  // The calls taken so far go aside with their buffers, for the next calls
  // to refill: a soak taps a read or two at every step.
  void Clear();

 private:
  static EFI_STATUS EFIAPI GetThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data);
  static EFI_STATUS EFIAPI SetThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size, VOID* data);
  // A call with every field at its default but the name's and the data's
  // buffers, which a spare call lends.
  TappedCall Blank(VariableOperation operation, const CHAR16* name, const EFI_GUID* guid);

  EFI_SMM_VARIABLE_PROTOCOL* protocol_;
  EFI_GET_VARIABLE storeGet_;
  EFI_SET_VARIABLE storeSet_;
  std::vector<TappedCall> calls_;
  std::vector<TappedCall> spare_;
};

}  // namespace tessaloran::lockstep
