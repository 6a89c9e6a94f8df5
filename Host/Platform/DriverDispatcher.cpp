#include "DriverDispatcher.h"

#include <algorithm>

namespace tessaloran {

size_t DriverDispatcher::Add(ModuleFile file) {
  auto module = std::make_unique<SmmModule>();
  module->description = ReadModuleDescription(file);
  // A file that is no image is refused when the platform is put together.
  module->image = std::make_unique<DriverImage>(file.image);
  module->file = std::move(file);
  modules_.push_back(std::move(module));
  Reset();
  return modules_.size() - 1;
}

void DriverDispatcher::Reset() {
  for (const std::unique_ptr<SmmModule>& module : modules_) {
    module->depex = module->description.depex;
    module->ordering = ReadDepexOrdering(module->depex);
    module->dependent = module->present && module->description.moduleType == discoveredType_;
    module->scheduled = false;
    module->initialized = false;
    module->started = false;
    module->entryStatus = EFI_SUCCESS;
    module->imageHandle = nullptr;
    module->removedAtUnload.clear();
  }
  scheduledQueue_.clear();
  startOrder_.clear();
}

// SmmInsertOnScheduledQueueWhileProcessingBeforeAndAfter: the drivers that
// must run BEFORE this one go first, those that run AFTER it follow. The
// recursion follows chains of BEFORE and AFTER names; a chain cannot loop,
// since it starts at a module that has neither.
// NOLINTNEXTLINE(misc-no-recursion)
void DriverDispatcher::Schedule(size_t index) {
  SmmModule& inserted = *modules_[index];
  for (size_t other = 0; other < modules_.size(); ++other) {
    const SmmModule& module = *modules_[other];
    if (other != index && module.dependent && module.ordering.before &&
        module.ordering.file == inserted.description.fileGuid) {
      Schedule(other);
    }
  }
  inserted.dependent = false;
  inserted.scheduled = true;
  scheduledQueue_.push_back(index);
  for (size_t other = 0; other < modules_.size(); ++other) {
    const SmmModule& module = *modules_[other];
    if (other != index && module.dependent && module.ordering.after &&
        module.ordering.file == inserted.description.fileGuid) {
      Schedule(other);
    }
  }
}

// The module's depex reads TRUE: it is scheduled in the first pass, in the
// platform's order beside the other modules that pass finds ready, so a
// module ahead of it in the firmware volume whose depex holds (the SMI
// function dispatcher) still starts before it.
void DriverDispatcher::DispatchIgnoringDepexOf(size_t index, DispatchServices& services) {
  SmmModule& module = *modules_.at(index);
  if (module.dependent) {
    module.depex = {kDepexTrue, kDepexEnd};
    module.ordering = {};
  }
  Dispatch(services);
}

void DriverDispatcher::Dispatch(DispatchServices& services) {
  auto installed = [&](const EFI_GUID& protocol) { return services.ProtocolInstalled(protocol); };
  bool readyToRun = false;
  do {
    while (!scheduledQueue_.empty()) {
      size_t index = scheduledQueue_.front();
      scheduledQueue_.erase(scheduledQueue_.begin());
      SmmModule& module = *modules_[index];
      module.scheduled = false;
      module.initialized = true;
      // SmmLoadImage: a module that cannot be loaded is not tried again.
      try {
        if (module.image == nullptr) {
          module.image = std::make_unique<DriverImage>(module.file.image);
        } else {
          module.image->Reload();
        }
      } catch (const std::runtime_error&) {
        continue;
      }
      module.started = true;
      startOrder_.push_back(index);
      module.entryStatus = services.StartImage(module);
      if (EFI_ERROR(module.entryStatus)) services.UnloadImage(module);
    }

    readyToRun = false;
    for (size_t index = 0; index < modules_.size(); ++index) {
      SmmModule& module = *modules_[index];
      if (!module.dependent || module.ordering.before || module.ordering.after) continue;
      if (!module.depex.empty() && DepexHolds(module.depex, installed)) {
        Schedule(index);
        readyToRun = true;
      }
    }
  } while (readyToRun);
}

}  // namespace tessaloran
