/*
 * Carries variables from a list into the simulated store and back out to a store document.
 * LoadStore puts the list into the store, CaptureStore later reads the store into a new list, and
 * UpdateStore applies the differences to the document. CaptureStore and UpdateStore need the same
 * loaded list: the first takes its order from it, the second finds deletions by it.
 */
#include "StoreSnapshot.h"

#include <algorithm>

#include "SimulatedPlatform.h"

namespace tessaloran::sim {
namespace {

using storage::StoredVariable;

struct VariableKey {
  std::u16string name;
  EFI_GUID guid{};
};

// The first occurrence fixes a key's place and later ones are dropped, so CaptureStore emits no
// variable twice.
void AddKey(std::vector<VariableKey>& keys, std::u16string name, const EFI_GUID& guid) {
  if (std::any_of(keys.begin(), keys.end(),
                  [&](const VariableKey& key) { return key.name == name && key.guid == guid; })) {
    return;
  }
  keys.push_back({std::move(name), guid});
}

bool Holds(const std::vector<StoredVariable>& variables, const StoredVariable& wanted) {
  return std::any_of(variables.begin(), variables.end(),
                     [&](const StoredVariable& variable) { return variable.SameKey(wanted); });
}

}  // namespace

void LoadStore(VariableService& store, const std::vector<StoredVariable>& variables) {
  for (const StoredVariable& stored : variables) store.Put(stored.name, stored.guid, stored.attributes, stored.data);
}

std::vector<StoredVariable> CaptureStore(const VariableService& store, const std::vector<StoredVariable>& loaded) {
  std::vector<VariableKey> keys;
  for (const StoredVariable& stored : loaded) AddKey(keys, stored.name, stored.guid);
  AddKey(keys, std::u16string(kSecurityStatusVariableName), kSecurityStatusVariableGuid);
  AddKey(keys, std::u16string(kFpConfigVariableName), kFpConfigVariableGuid);
  for (auto& [name, guid] : store.Keys()) AddKey(keys, std::move(name), guid);

  std::vector<StoredVariable> variables;
  for (VariableKey& key : keys) {
    // Loaded keys and the driver's two may be absent from the store. Skipping them here is what
    // lets UpdateStore see a deletion.
    if (std::optional<Variable> found = store.Find(key.name, key.guid)) {
      variables.push_back({std::move(key.name), key.guid, found->attributes, std::move(found->data)});
    }
  }
  return variables;
}

void UpdateStore(storage::VariableStoreDocument& document, const std::vector<StoredVariable>& captured,
                 const std::vector<StoredVariable>& loaded) {
  for (const StoredVariable& variable : loaded) {
    if (!Holds(captured, variable)) document.Erase(variable.name, variable.guid);
  }
  for (const StoredVariable& variable : captured) {
    // Compares with the document's current content, not with loaded.
    if (document.Find(variable.name, variable.guid) != variable) document.Put(variable);
  }
}

}  // namespace tessaloran::sim
