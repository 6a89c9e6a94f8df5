#include "VariableStorage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tessaloran {

const Variable* MemoryVariableStorage::Held(std::u16string_view name, const EFI_GUID& guid) const {
  // The volatile storage, asked first on every lookup, is empty on most
  // platforms.
  if (entries_.empty()) return nullptr;
  // The names compared as bytes: char16_t's character traits compare them
  // one code unit at a time.
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    const std::u16string& held = entry.first.name;
    return entry.first.guid == guid && held.size() == name.size() &&
           std::memcmp(held.data(), name.data(), name.size() * sizeof(char16_t)) == 0;
  });
  return found == entries_.end() ? nullptr : &found->second;
}

std::optional<Variable> MemoryVariableStorage::Find(std::u16string_view name, const EFI_GUID& guid) const {
  const Variable* held = Held(name, guid);
  if (held == nullptr) return std::nullopt;
  return *held;
}

bool MemoryVariableStorage::FindInto(std::u16string_view name, const EFI_GUID& guid, Variable& into) const {
  const Variable* held = Held(name, guid);
  if (held == nullptr) return false;
  into.attributes = held->attributes;
  into.data.assign(held->data.begin(), held->data.end());
  return true;
}

EFI_STATUS MemoryVariableStorage::Write(const VariableKey& key, const Variable& variable, Reclaim) {
  // A rewrite moves the entry to the end and refills it there, keeping its
  // name's and data's buffers: the driver rewrites its record often.
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
  if (found == entries_.end()) {
    entries_.emplace_back(key, variable);
    return EFI_SUCCESS;
  }
  std::rotate(found, found + 1, entries_.end());
  Variable& held = entries_.back().second;
  held.attributes = variable.attributes;
  held.data.assign(variable.data.begin(), variable.data.end());
  return EFI_SUCCESS;
}

EFI_STATUS MemoryVariableStorage::Erase(const VariableKey& key) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
  if (found == entries_.end()) return EFI_NOT_FOUND;
  entries_.erase(found);
  return EFI_SUCCESS;
}

std::vector<VariableKey> MemoryVariableStorage::Keys() const {
  std::vector<VariableKey> keys;
  keys.reserve(entries_.size());
  std::transform(entries_.begin(), entries_.end(), std::back_inserter(keys),
                 [](const auto& entry) { return entry.first; });
  return keys;
}

}  // namespace tessaloran
