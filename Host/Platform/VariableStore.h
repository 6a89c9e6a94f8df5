// The platform's variable store as SMM code reaches it through
// EFI_SMM_VARIABLE_PROTOCOL: variables by name and vendor GUID, with
// attributes and data of any size. Counts every call and can be told to fail
// the next calls, as a flash part or a busy store would.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

struct Variable {
  UINT32 attributes = 0;
  std::vector<uint8_t> data;

  bool operator==(const Variable& other) const { return attributes == other.attributes && data == other.data; }
};

// How many SmmGetVariable and SmmSetVariable calls reached the store, failed
// ones included.
struct VariableTraffic {
  unsigned gets = 0;
  unsigned sets = 0;

  VariableTraffic operator-(const VariableTraffic& earlier) const { return {gets - earlier.gets, sets - earlier.sets}; }
  bool operator==(const VariableTraffic& other) const { return gets == other.gets && sets == other.sets; }
};

// One SmmSetVariable call as the store saw it.
struct VariableWrite {
  std::u16string name;
  EFI_GUID guid{};
  UINT32 attributes = 0;
  std::vector<uint8_t> data;
  EFI_STATUS status = EFI_SUCCESS;
};

enum class VariableOperation { kGet, kSet };

class VariableStore {
 public:
  VariableStore();
  ~VariableStore();
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  // The protocol interface to publish in the SMM protocol database.
  EFI_SMM_VARIABLE_PROTOCOL* Protocol() { return &protocol_; }

  // Direct access, as another platform component or the test bench has it;
  // none of these count as traffic.
  void Put(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<uint8_t> data);
  void Erase(std::u16string_view name, const EFI_GUID& guid);
  std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const;
  // The name and vendor GUID of every variable held, in name order.
  std::vector<std::pair<std::u16string, EFI_GUID>> Keys() const;

  // The next `count` calls of `operation`, once `after` calls of it have
  // succeeded, fail with EFI_DEVICE_ERROR. A new plan replaces the old one.
  void FailNext(VariableOperation operation, unsigned count, unsigned after = 0);
  void ClearFaults();

  VariableTraffic Traffic() const { return traffic_; }
  const std::vector<VariableWrite>& Writes() const { return writes_; }
  // Forgets the writes seen so far, for a user that runs for long and has
  // read what it needs of them.
  void ClearWrites() { writes_.clear(); }

 private:
  struct Key {
    std::u16string name;
    EFI_GUID guid;
    bool operator<(const Key& other) const { return std::tie(name, guid) < std::tie(other.name, other.guid); }
  };
  struct FaultPlan {
    unsigned after = 0;
    unsigned count = 0;
  };

  static EFI_STATUS EFIAPI GetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data);
  static EFI_STATUS EFIAPI GetNextVariableNameThunk(UINTN* size, CHAR16* name, EFI_GUID* guid);
  static EFI_STATUS EFIAPI SetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size, VOID* data);
  static EFI_STATUS EFIAPI QueryVariableInfoThunk(UINT32 attributes, UINT64* maximumStorage, UINT64* remainingStorage,
                                                  UINT64* maximumSize);

  EFI_STATUS GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data);
  EFI_STATUS SetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size, const VOID* data);
  // Consumes one call of a fault plan; true when this call is to fail.
  static bool InjectFault(FaultPlan& plan);
  static void Settle(FaultPlan& plan, EFI_STATUS status);

  EFI_SMM_VARIABLE_PROTOCOL protocol_{};
  std::map<Key, Variable> variables_;
  FaultPlan getFaults_;
  FaultPlan setFaults_;
  VariableTraffic traffic_;
  std::vector<VariableWrite> writes_;
};

// Copies a NUL-terminated CHAR16 string; nullopt for NULL.
std::optional<std::u16string> Char16String(const CHAR16* text);

}  // namespace tessaloran
