// Where the variable service keeps its variables, apart from the rules by
// which it changes them (VariableRules). Upstream keeps non-volatile
// variables in a firmware NV store and volatile ones in a RAM store; the
// simulated service does the same through this interface, so that an NV
// store image (NvImageVariableStorage) can take the place of the in-memory
// storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

struct Variable {
  UINT32 attributes = 0;
  std::vector<uint8_t> data;

  bool operator==(const Variable& other) const { return attributes == other.attributes && data == other.data; }
};

struct VariableKey {
  std::u16string name;
  EFI_GUID guid{};

  bool operator==(const VariableKey& other) const { return name == other.name && guid == other.guid; }
  bool operator<(const VariableKey& other) const { return std::tie(name, guid) < std::tie(other.name, other.guid); }
};

// Whether a write that finds the storage full may compact it first. Upstream
// reclaims during boot; after ExitBootServices a full store answers
// EFI_OUT_OF_RESOURCES.
enum class Reclaim { kAllowed, kForbidden };

class VariableStorage {
 public:
  virtual ~VariableStorage() = default;

  // Looked up by a view of the name: the variable service finds a variable
  // on every GetVariable, and builds no key to do it.
  virtual std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const = 0;
  std::optional<Variable> Find(const VariableKey& key) const { return Find(key.name, key.guid); }
  // The same into a variable the caller keeps, whose buffer a storage that
  // holds its variables in memory refills in place: the soak reads both of
  // the driver's variables several times a step. False, and `into` as it
  // was, when there is no such variable.
  virtual bool FindInto(std::u16string_view name, const EFI_GUID& guid, Variable& into) const {
    std::optional<Variable> found = Find(name, guid);
    if (found) into = std::move(*found);
    return found.has_value();
  }

  // Stores `variable` in place of any earlier copy: EFI_SUCCESS, or the
  // storage's own failure (EFI_OUT_OF_RESOURCES when it is full).
  virtual EFI_STATUS Write(const VariableKey& key, const Variable& variable, Reclaim reclaim) = 0;

  // EFI_SUCCESS, or EFI_NOT_FOUND when there is no such variable.
  virtual EFI_STATUS Erase(const VariableKey& key) = 0;

  // Every variable held, in store order.
  virtual std::vector<VariableKey> Keys() const = 0;

  // The two points of every boot at which upstream's variable driver may
  // compact its flash store on its own: when it starts, and at ReadyToBoot,
  // just before the OS. Storage without a capacity has nothing to do.
  virtual void AtVariableDriverStart() {}
  virtual void AtReadyToBoot() {}
};

// Storage without a capacity, in store order as a log-structured store
// keeps it: a rewritten variable moves to the end.
class MemoryVariableStorage final : public VariableStorage {
 public:
  using VariableStorage::Find;
  std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const override;
  bool FindInto(std::u16string_view name, const EFI_GUID& guid, Variable& into) const override;
  EFI_STATUS Write(const VariableKey& key, const Variable& variable, Reclaim reclaim) override;
  EFI_STATUS Erase(const VariableKey& key) override;
  std::vector<VariableKey> Keys() const override;

  void Clear() { entries_.clear(); }
  bool Holds(const VariableKey& key) const { return Held(key.name, key.guid) != nullptr; }

 private:
  const Variable* Held(std::u16string_view name, const EFI_GUID& guid) const;

  std::vector<std::pair<VariableKey, Variable>> entries_;
};

}  // namespace tessaloran
