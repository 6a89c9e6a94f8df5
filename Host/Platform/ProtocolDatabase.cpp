/*
 * Keeps handles and the interfaces on them in two lists: handles_ owns one record per live handle,
 * and interfaces_ refers to those records by address. Install() makes a handle when asked for one,
 * and Uninstall() retires it once its last interface is gone. Lookups scan interfaces_ from the
 * front, so its order decides which interface Locate() finds.
 */
#include "ProtocolDatabase.h"

#include <algorithm>
#include <iterator>

namespace tessaloran {

// Records move to freed_ instead of being destroyed, so an old handle value fails IsHandle() until
// its record is handed out again.
void ProtocolDatabase::Clear() {
  interfaces_.clear();
  std::move(handles_.begin(), handles_.end(), std::back_inserter(freed_));
  handles_.clear();
}

// Compares addresses without dereferencing the argument, so even a stale or arbitrary value can be
// tested.
bool ProtocolDatabase::IsHandle(EFI_HANDLE handle) const {
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const std::unique_ptr<HandleRecord>& record) { return record.get() == handle; });
}

EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE* handle, const EFI_GUID& protocol, void* interface,
                                     const DriverImage* installer) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  if (*handle != nullptr) {
    if (!IsHandle(*handle)) return EFI_INVALID_PARAMETER;
    void* existing = nullptr;
    // HandleProtocol() doubles as the duplicate test: success means the handle already has this
    // protocol, whatever the interface pointer.
    if (HandleProtocol(*handle, protocol, &existing) == EFI_SUCCESS) return EFI_INVALID_PARAMETER;
  } else {
    if (freed_.empty()) {
      handles_.push_back(std::make_unique<HandleRecord>());
    } else {
      // The record freed last is reused first, so a new handle can have the same value as a
      // recently freed one.
      handles_.push_back(std::move(freed_.back()));
      freed_.pop_back();
    }
    *handle = handles_.back().get();
  }
  interfaces_.push_back({*handle, protocol, interface, installer});
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID& protocol, const void* interface) {
  auto found = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const InstalledInterface& installed) {
    return installed.handle == handle && installed.protocol == protocol && installed.interface == interface;
  });
  if (found == interfaces_.end()) return EFI_NOT_FOUND;
  interfaces_.erase(found);
  FreeHandleIfEmpty(handle);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID& protocol, void** interface) const {
  if (interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  if (!IsHandle(handle)) return EFI_INVALID_PARAMETER;
  auto found = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const InstalledInterface& installed) {
    return installed.handle == handle && installed.protocol == protocol;
  });
  if (found == interfaces_.end()) return EFI_UNSUPPORTED;
  *interface = found->interface;
  return EFI_SUCCESS;
}

void* ProtocolDatabase::Locate(const EFI_GUID& protocol) const {
  // Interfaces are kept in the order they were installed.
  auto found = std::find_if(interfaces_.begin(), interfaces_.end(),
                            [&](const InstalledInterface& installed) { return installed.protocol == protocol; });
  return found != interfaces_.end() ? found->interface : nullptr;
}

std::vector<InstalledInterface> ProtocolDatabase::RemoveInstalledBy(const DriverImage* installer) {
  std::vector<InstalledInterface> removed;
  // Collected before anything is removed, because Uninstall() erases from interfaces_ and would
  // invalidate iterators into it.
  std::copy_if(interfaces_.begin(), interfaces_.end(), std::back_inserter(removed),
               [&](const InstalledInterface& installed) { return installed.installer == installer; });
  for (const InstalledInterface& installed : removed) {
    Uninstall(installed.handle, installed.protocol, installed.interface);
  }
  return removed;
}

void ProtocolDatabase::FreeHandleIfEmpty(EFI_HANDLE handle) {
  bool held = std::any_of(interfaces_.begin(), interfaces_.end(),
                          [&](const InstalledInterface& installed) { return installed.handle == handle; });
  if (held) return;
  auto record = std::find_if(handles_.begin(), handles_.end(),
                             [&](const std::unique_ptr<HandleRecord>& held) { return held.get() == handle; });
  // Nothing to free when the value is not a live handle, so no record is moved twice.
  if (record == handles_.end()) return;
  freed_.push_back(std::move(*record));
  handles_.erase(record);
}

}  // namespace tessaloran
