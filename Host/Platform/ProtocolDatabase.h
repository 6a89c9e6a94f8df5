// The SMM handle and protocol database, as PiSmmCore's Handle.c and Locate.c
// keep it: an interface sits on a handle, a handle holds at most one
// interface of a protocol, installing with a NULL handle makes a new handle,
// a handle whose last interface goes away is freed, and a search by protocol
// finds the interfaces in the order they were installed.
//
// Each interface remembers the image that installed it (or none, for the
// platform's own), so that the SMM core can take an image's interfaces away
// when it unloads the image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

class DriverImage;

struct InstalledInterface {
  EFI_HANDLE handle = nullptr;
  EFI_GUID protocol{};
  void* interface = nullptr;
  const DriverImage* installer = nullptr;  // nullptr: installed by the platform
};

class ProtocolDatabase {
 public:
  // Every handle and interface gone, as after a platform reset.
  void Clear();

  // SmmInstallProtocolInterface: EFI_INVALID_PARAMETER for a NULL handle
  // pointer, a handle that is not one, or a protocol the handle already
  // holds; a new handle when *handle is NULL.
  EFI_STATUS Install(EFI_HANDLE* handle, const EFI_GUID& protocol, void* interface,
                     const DriverImage* installer = nullptr);

  // SmmUninstallProtocolInterface: EFI_NOT_FOUND unless the handle holds
  // exactly this interface of the protocol.
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID& protocol, const void* interface);

  // SmmHandleProtocol: the handle's interface of the protocol.
  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID& protocol, void** interface) const;

  // SmmLocateProtocol without a registration: the first interface of the
  // protocol that was installed and is still there; nullptr when none is.
  void* Locate(const EFI_GUID& protocol) const;

  // Takes away every interface the image installed; returns them, in the
  // order they were installed.
  std::vector<InstalledInterface> RemoveInstalledBy(const DriverImage* installer);

  bool IsHandle(EFI_HANDLE handle) const;
  const std::vector<InstalledInterface>& Interfaces() const { return interfaces_; }

 private:
  // A handle is the address of one of these.
  struct HandleRecord {};

  void FreeHandleIfEmpty(EFI_HANDLE handle);

  std::vector<std::unique_ptr<HandleRecord>> handles_;
  // Records of freed handles, handed out again as new ones, as the SMM
  // core's pool hands out the memory of a freed handle again: a soak's
  // boots install the same few handles over and over.
  std::vector<std::unique_ptr<HandleRecord>> freed_;
  std::vector<InstalledInterface> interfaces_;  // in installation order
};

}  // namespace tessaloran
