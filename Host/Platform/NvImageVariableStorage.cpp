/*
 * Adapts an NV variable-store image to the storage interface of the variable service, translating
 * between the two sets of types and passing the image's status back unchanged. Reclaiming is left
 * to the image; this code only decides when it is permitted during a write and when the two boot
 * hooks ask for it.
 */
#include "NvImageVariableStorage.h"

#include <algorithm>

namespace tessaloran {

std::optional<Variable> NvImageVariableStorage::Find(std::u16string_view name, const EFI_GUID& guid) const {
  std::optional<storage::StoredVariable> found = image_.Find(name, guid);
  if (!found) return std::nullopt;
  return Variable{found->attributes, std::move(found->data)};
}

EFI_STATUS NvImageVariableStorage::Write(const VariableKey& key, const Variable& variable, Reclaim reclaim) {
  storage::SpacePolicy policy =
      reclaim == Reclaim::kAllowed ? storage::SpacePolicy::kReclaimWhenFull : storage::SpacePolicy::kFailWhenFull;
  return image_.Write({key.name, key.guid, variable.attributes, variable.data}, policy);
}

EFI_STATUS NvImageVariableStorage::Erase(const VariableKey& key) { return image_.Delete(key.name, key.guid); }

std::vector<VariableKey> NvImageVariableStorage::Keys() const {
  std::vector<storage::StoredVariable> variables = image_.Variables();
  std::vector<VariableKey> keys(variables.size());
  // The names are moved out of the local vector, which is dropped afterwards; the GUIDs are
  // copied.
  std::transform(variables.begin(), variables.end(), keys.begin(), [](storage::StoredVariable& variable) {
    return VariableKey{std::move(variable.name), variable.guid};
  });
  return keys;
}

void NvImageVariableStorage::AtVariableDriverStart() {
  // Upstream stops the boot's variable writes when this fails (the live
  // variables alone overfill the store); the image then stays as found.
  if (!image_.FreeSpaceErased()) image_.Reclaim();
}

void NvImageVariableStorage::AtReadyToBoot() {
  const storage::NvStoreLimits& limits = image_.Limits();
  // The larger limit decides: with limits of 0x2000 and 0x2800 bytes, 0x2400 free bytes lead to a
  // reclaim, while exactly 0x2800 do not.
  if (image_.Space().freeBytes < std::max(limits.maxVariableSize, limits.maxAuthenticatedVariableSize)) {
    image_.Reclaim();
  }
}

VariableServiceSettings SettingsForImage(const storage::NvStoreImage& image) {
  VariableServiceSettings settings;
  settings.maxVariableSize = static_cast<UINT32>(image.Limits().maxVariableSize);
  settings.maxAuthVariableSize = static_cast<UINT32>(image.Limits().maxAuthenticatedVariableSize);
  settings.authenticatedFormat = true;
  return settings;
}

}  // namespace tessaloran
