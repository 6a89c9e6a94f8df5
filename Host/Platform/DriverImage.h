// A module image as the SMM core loads it: the module's shared object,
// opened from a private in-memory copy so that nothing else shares its
// globals and nothing is left on disk whatever ends the process. Reload()
// lays the image's data and zero-initialised sections down anew, as a fresh
// load at the next boot would, so every module global is back to its
// load-time value. Destroying the object unloads the image: its pages are
// unmapped, so nothing of it can be called afterwards (except in a coverage
// build, whose counters the fuzzing engine reads until the process ends).
//
// Any number of images can be loaded at once (the driver, the SMI function
// dispatcher, a UEFI application), several of them from the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

using ImageEntryPoint = EFI_STATUS(EFIAPI*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);
// The same symbol in an MM_STANDALONE image, which takes the MM system table.
using MmImageEntryPoint = EFI_STATUS(EFIAPI*)(EFI_HANDLE, EFI_MM_SYSTEM_TABLE*);

// An address range [begin, end) of a loaded image.
struct ImageRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;

  bool Contains(const void* address) const {
    auto value = reinterpret_cast<uintptr_t>(address);
    return value >= begin && value < end;
  }
};

class DriverImage {
 public:
  // Throws std::runtime_error naming the file when it cannot be loaded,
  // including an image without a _ModuleEntryPoint.
  explicit DriverImage(const std::filesystem::path& imageFile);
  ~DriverImage();
  DriverImage(const DriverImage&) = delete;
  DriverImage& operator=(const DriverImage&) = delete;

  // Lays the image's data down as a fresh load would, opening its pages
  // again after an unload.
  void Reload();
  // Takes every page of the image away from the process, as upstream's
  // unload frees them: a call into it, or a read of it, faults. The mapping
  // itself stays, so that a sanitizer report still names its functions, and
  // so do the pages the process itself keeps reading: those of the program
  // headers (the unwinder and the sanitizers walk every loaded object's) and
  // of a coverage build's counters (the fuzzing engine writes them between
  // inputs).
  void Unload();
  bool Loaded() const { return loaded_; }

  ImageEntryPoint EntryPoint() const { return entryPoint_; }
  MmImageEntryPoint MmEntryPoint() const { return reinterpret_cast<MmImageEntryPoint>(entryPoint_); }
  const std::filesystem::path& File() const { return file_; }

  // Where the image's code and the whole image lie while it is loaded.
  ImageRange Code() const { return code_; }
  ImageRange Whole() const { return whole_; }

  // A global of the image by its symbol name; throws std::runtime_error
  // when it is missing, std::logic_error when the image is unloaded.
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

  std::filesystem::path file_;
  int copy_ = -1;  // the private copy, open for as long as the image is loaded
  void* handle_ = nullptr;
  ImageEntryPoint entryPoint_ = nullptr;
  struct Protection {
    uintptr_t begin = 0;  // page-aligned
    uintptr_t end = 0;
    int flags = 0;  // PROT_*
  };

  // Opens the image's pages as the loader left them, or closes them all
  // but those an unload leaves open.
  bool Protect(bool accessible);
  void ProtectOrThrow(bool accessible);
  void PlanProtections(const std::vector<Protection>& loaded, const std::vector<ImageRange>& keptOpen, uintptr_t page);

  std::vector<Section> sections_;
  std::vector<Protection> openRuns_;    // the pages an unload closes, as the loader left them
  std::vector<Protection> closedRuns_;  // the same pages, closed
  // The symbols looked up so far: the simulator asks for the same few
  // globals on every SMI, and the image's symbols stay where they are for
  // as long as it is open. Callers name them with literals, so the address
  // of the name a caller passed finds its entry with one comparison of
  // text, not one for every symbol known.
  struct KnownSymbol {
    std::string name;
    const char* askedAs;
    void* address;
  };
  mutable std::vector<KnownSymbol> symbols_;
  ImageRange code_;
  ImageRange whole_;
  bool loaded_ = true;
  bool coverageCounters_ = false;  // a coverage build's: destroying the object leaves it mapped
};

// The image the build produced, or $TESSALORAN_IMAGE when set.
std::filesystem::path DefaultDriverImagePath();

}  // namespace tessaloran
