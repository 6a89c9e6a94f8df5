// A driver image as the SMM core loads it: a private copy of the module's
// shared object, opened so that nothing else shares its globals. Reload()
// lays the image's data and zero-initialised sections down anew, as a fresh
// load at the next boot would, so every module global is back to its
// load-time value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

using ImageEntryPoint = EFI_STATUS(EFIAPI*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);

class DriverImage {
 public:
  // Throws std::runtime_error naming the file when it cannot be loaded.
  explicit DriverImage(const std::filesystem::path& imageFile);
  ~DriverImage();
  DriverImage(const DriverImage&) = delete;
  DriverImage& operator=(const DriverImage&) = delete;

  void Reload();

  ImageEntryPoint EntryPoint() const { return entryPoint_; }

  // A global of the image by its symbol name; throws when it is missing.
  void* Symbol(const char* name) const;
  template <typename T>
  T& Global(const char* name) const {
    return *static_cast<T*>(Symbol(name));
  }

 private:
  struct Section {
    uint8_t* address = nullptr;
    std::vector<uint8_t> pristine;  // empty content for a zero-initialised section
    size_t size = 0;
  };

  std::filesystem::path privateCopy_;
  void* handle_ = nullptr;
  ImageEntryPoint entryPoint_ = nullptr;
  std::vector<Section> sections_;
};

// The image the build produced, or $TESSALORAN_IMAGE when set.
std::filesystem::path DefaultDriverImagePath();

}  // namespace tessaloran
