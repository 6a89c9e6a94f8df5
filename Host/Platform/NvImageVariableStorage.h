// The platform's flash variable store: the non-volatile storage of the
// simulated variable service kept in an EDK II NV variable-store image (such
// as a copy of OVMF_VARS_4M.fd), written as upstream's variable driver
// writes its flash. A full store is reclaimed during boot and answers
// EFI_OUT_OF_RESOURCES at OS runtime; at the two points of a boot where
// upstream reclaims on its own, so does this storage:
//   - when the variable driver starts (VariableWriteServiceInitialize), a
//     free space that is not erased, as a write cut short leaves it;
//   - at ReadyToBoot, before the OS runs (ReclaimForOS), a store with less
//     free space than the largest variable it takes.
// Upstream's RecordVarErrorFlag, which marks a runtime write that found the
// store full in the "VarErrorFlag" variable, is left out: it changes no
// variable the driver reads.
#pragma once

#include "NvStoreImage.h"
#include "VariableRules.h"
#include "VariableStorage.h"

namespace tessaloran {

class NvImageVariableStorage final : public VariableStorage {
 public:
  // The image stays the caller's and must outlive this storage: it is the
  // store file's content, written back after the run.
  explicit NvImageVariableStorage(storage::NvStoreImage& image) : image_(image) {}

  using VariableStorage::Find;
  std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const override;
  EFI_STATUS Write(const VariableKey& key, const Variable& variable, Reclaim reclaim) override;
  EFI_STATUS Erase(const VariableKey& key) override;
  std::vector<VariableKey> Keys() const override;
  void AtVariableDriverStart() override;
  void AtReadyToBoot() override;

 private:
  storage::NvStoreImage& image_;
};

// The variable service's size limits for a platform whose store this image
// is (OVMF's PcdMaxVariableSize and PcdMaxAuthVariableSize for its size).
VariableServiceSettings SettingsForImage(const storage::NvStoreImage& image);

}  // namespace tessaloran
