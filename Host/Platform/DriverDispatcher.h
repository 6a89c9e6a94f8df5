// The SMM driver dispatcher, as PiSmmCore's Dispatcher.c runs it: every
// module the platform holds is discovered at boot; the dispatcher schedules
// each one whose dependency expression holds (drivers with BEFORE or AFTER
// go in just before or after the driver they name), loads and starts the
// scheduled images in order, and looks again, until a pass schedules
// nothing. A module whose depex never holds is never loaded; an image whose
// entry point fails is unloaded on the spot.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Depex.h"
#include "DriverImage.h"
#include "EdkInterfaces.h"
#include "ModuleInf.h"
#include "ProtocolDatabase.h"

namespace tessaloran {

struct SmmModule {
  ModuleFile file;
  ModuleDescription description;

  // Kept mapped across boots; a boot lays its data down anew (and gives back
  // the pages of an unloaded image) before it starts it, which is what a
  // fresh load would give.
  std::unique_ptr<DriverImage> image;

  // In the firmware volume; a module taken out is not discovered at the
  // next boot, as if the platform's FDF did not list it.
  bool present = true;

  // This boot.
  std::vector<uint8_t> depex;  // the core's working copy, PUSHes found TRUE rewritten
  DepexOrdering ordering;
  bool dependent = true;
  bool scheduled = false;
  bool initialized = false;
  bool started = false;  // its entry point ran this boot
  EFI_STATUS entryStatus = EFI_SUCCESS;
  EFI_HANDLE imageHandle = nullptr;
  std::vector<InstalledInterface> removedAtUnload;  // what its failed entry left installed

  // Loaded and started this boot, and not unloaded since.
  bool Running() const { return started && image != nullptr && image->Loaded(); }
};

// What the dispatcher needs of the SMM core.
class DispatchServices {
 public:
  virtual ~DispatchServices() = default;
  // PUSH: in the SMM protocol database, or failing that the boot services'.
  virtual bool ProtocolInstalled(const EFI_GUID& protocol) = 0;
  // Runs the loaded image's entry point.
  virtual EFI_STATUS StartImage(SmmModule& module) = 0;
  // Takes away what an image whose entry point failed installed.
  virtual void UnloadImage(SmmModule& module) = 0;
};

class DriverDispatcher {
 public:
  // The module's description is read and its image loaded here; throws
  // std::runtime_error when the .inf cannot be read, its depex cannot be
  // compiled or the image cannot be loaded. Returns the module's index.
  size_t Add(ModuleFile file);

  // Every module is discovered anew, as at a platform reset. An MM core
  // discovers only the firmware files of its own type: DXE_SMM_DRIVER for
  // the traditional SMM core, MM_STANDALONE for a Standalone MM core.
  void Reset();
  void SetDiscoveredModuleType(std::string moduleType) { discoveredType_ = std::move(moduleType); }

  // SmmDispatcher: returns when no further module can be scheduled.
  void Dispatch(DispatchServices& services);

  // What a platform that loads one module whatever its depex says does:
  // its depex counts as TRUE, so it is scheduled in the first pass, in the
  // order the platform holds the modules, beside every other module whose
  // depex holds then; the dispatch goes on as usual.
  void DispatchIgnoringDepexOf(size_t index, DispatchServices& services);

  SmmModule& Module(size_t index) { return *modules_.at(index); }
  const SmmModule& Module(size_t index) const { return *modules_.at(index); }
  size_t ModuleCount() const { return modules_.size(); }

  // The modules in the order their entry points ran this boot.
  const std::vector<size_t>& StartOrder() const { return startOrder_; }

 private:
  void Schedule(size_t index);

  std::vector<std::unique_ptr<SmmModule>> modules_;
  std::vector<size_t> scheduledQueue_;
  std::vector<size_t> startOrder_;
  std::string discoveredType_ = "DXE_SMM_DRIVER";
};

}  // namespace tessaloran
