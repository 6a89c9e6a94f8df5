#include "StoreSnapshot.h"

#include <algorithm>

#include "SimulatedPlatform.h"

namespace tessaloran::sim {
namespace {

struct VariableKey {
  std::u16string name;
  EFI_GUID guid{};
};

void AddKey(std::vector<VariableKey>& keys, std::u16string name, const EFI_GUID& guid) {
  if (std::any_of(keys.begin(), keys.end(),
                  [&](const VariableKey& key) { return key.name == name && key.guid == guid; })) {
    return;
  }
  keys.push_back({std::move(name), guid});
}

}  // namespace

void LoadStore(VariableStore& store, const std::vector<StoredVariable>& variables) {
  for (const StoredVariable& stored : variables) {
    store.Put(stored.name, stored.guid, stored.variable.attributes, stored.variable.data);
  }
}

std::vector<StoredVariable> CaptureStore(const VariableStore& store, const std::vector<StoredVariable>& loaded) {
  std::vector<VariableKey> keys;
  for (const StoredVariable& stored : loaded) AddKey(keys, stored.name, stored.guid);
  AddKey(keys, std::u16string(kSecurityStatusVariableName), kSecurityStatusVariableGuid);
  AddKey(keys, std::u16string(kFpConfigVariableName), kFpConfigVariableGuid);
  for (auto& [name, guid] : store.Keys()) AddKey(keys, std::move(name), guid);

  std::vector<StoredVariable> variables;
  for (VariableKey& key : keys) {
    if (std::optional<Variable> found = store.Find(key.name, key.guid)) {
      variables.push_back({std::move(key.name), key.guid, std::move(*found)});
    }
  }
  return variables;
}

}  // namespace tessaloran::sim
