#include "DriverImage.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string_view>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#include "InstalledFiles.h"

namespace tessaloran {
namespace {

struct SectionExtent {
  uintptr_t offset = 0;  // from the load base
  size_t size = 0;
  bool zeroFilled = false;
};

// What the loader needs to know of an image before it maps it: where its
// writable globals lie (.data and .bss, from the section headers: the
// module's globals live there and nowhere else), and the extent of its
// loadable segments and of the executable ones among them.
struct SegmentExtent {
  uintptr_t offset = 0;  // from the load base
  size_t size = 0;
  int protection = 0;  // PROT_*
};

struct ImageLayout {
  std::vector<SectionExtent> writable;
  std::vector<SegmentExtent> segments;  // loadable, then the read-only-after-relocation one

  SegmentExtent relro;  // size 0 when there is none
  // What the process keeps reading of an image after an unload: its program
  // headers (whoever walks the loaded objects reads them: the unwinder, the
  // sanitizers' and the fuzzing engine's module lists) and the coverage
  // counters and tables of an instrumented build, which the fuzzing engine
  // reads and writes between inputs.
  std::vector<ImageRange> keptOpen;
  bool coverageCounters = false;  // an instrumented build's counters are among them
  ImageRange code;                // offsets from the load base
  ImageRange whole;               // offsets from the load base
};

ImageLayout ReadLayout(const std::vector<uint8_t>& bytes, const std::filesystem::path& file) {
  auto fail = [&](const char* why) { return std::runtime_error(file.string() + ": " + why); };
  if (bytes.size() < sizeof(Elf64_Ehdr)) throw fail("not an ELF image");
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    throw fail("not a 64-bit ELF image");
  }
  if (header.e_shoff + size_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size() ||
      header.e_shstrndx >= header.e_shnum) {
    throw fail("truncated section headers");
  }
  if (header.e_phoff + size_t{header.e_phnum} * sizeof(Elf64_Phdr) > bytes.size()) {
    throw fail("truncated program headers");
  }

  ImageLayout layout;
  layout.code.begin = layout.whole.begin = UINTPTR_MAX;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  std::memcpy(segments.data(), bytes.data() + header.e_phoff, segments.size() * sizeof(Elf64_Phdr));
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_GNU_RELRO) layout.relro = {segment.p_vaddr, segment.p_memsz, PROT_READ};
    if (segment.p_type != PT_LOAD) continue;
    int protection = ((segment.p_flags & PF_R) != 0 ? PROT_READ : 0) |
                     ((segment.p_flags & PF_W) != 0 ? PROT_WRITE : 0) | ((segment.p_flags & PF_X) != 0 ? PROT_EXEC : 0);
    layout.segments.push_back({segment.p_vaddr, segment.p_memsz, protection});
    uint64_t headers = header.e_phoff;
    if (headers >= segment.p_offset && headers - segment.p_offset < segment.p_filesz) {
      uintptr_t begin = segment.p_vaddr + (headers - segment.p_offset);
      layout.keptOpen.push_back({begin, begin + size_t{header.e_phnum} * sizeof(Elf64_Phdr)});
    }
    layout.whole.begin = std::min<uintptr_t>(layout.whole.begin, segment.p_vaddr);
    layout.whole.end = std::max<uintptr_t>(layout.whole.end, segment.p_vaddr + segment.p_memsz);
    if ((segment.p_flags & PF_X) != 0) {
      layout.code.begin = std::min<uintptr_t>(layout.code.begin, segment.p_vaddr);
      layout.code.end = std::max<uintptr_t>(layout.code.end, segment.p_vaddr + segment.p_memsz);
    }
  }
  if (layout.code.end == 0) throw fail("no executable segment");

  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_offset + names.sh_size > bytes.size()) throw fail("truncated section names");
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size) continue;
    const char* name = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + section.sh_name);
    std::string_view sectionName(name, strnlen(name, names.sh_size - section.sh_name));
    if ((sectionName == ".data" || sectionName == ".bss") && section.sh_size > 0) {
      layout.writable.push_back({section.sh_addr, section.sh_size, section.sh_type == SHT_NOBITS});
    }
    if (sectionName.rfind("__sancov", 0) == 0 && (section.sh_flags & SHF_ALLOC) != 0 && section.sh_size > 0) {
      layout.keptOpen.push_back({section.sh_addr, section.sh_addr + section.sh_size});
      layout.coverageCounters = true;
    }
  }
  return layout;
}

// The reason is named: a missing file, a directory, a file the user may not
// read.
std::vector<uint8_t> ReadImageFile(const std::filesystem::path& file) {
  auto refuse = [&](int error) {
    return std::runtime_error("cannot read driver image " + file.string() + ": " + std::strerror(error));
  };
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) throw refuse(EISDIR);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw refuse(errno != 0 ? errno : ENOENT);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw refuse(EIO);
  return bytes;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// The dynamic loader shares one copy of a library per file, so every image
// gets a private copy; that copy lives in memory only, so no way of ending
// the process can leave it behind.
int MemoryCopy(const std::vector<uint8_t>& bytes) {
  int fd = memfd_create("tessaloran-image", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (!WriteAll(fd, bytes)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Where the loader finds the copy. Sanitizer reports name the image's
// functions by reading the file the loader was given, from a symbolizer
// that runs as a process of its own: the path names this process, not
// "self".
std::string LoaderPath(int fd) { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd); }

// memcheck reads an image's symbols when the image is mapped, from the
// mapped file's name, which an in-memory copy does not have. Under valgrind
// the copy is a named file for as long as the loader maps it, and every
// signal that could end the process is held off until the name is gone
// again.
void* OpenNamedCopy(const std::vector<uint8_t>& bytes, int& fd) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::string name = (std::filesystem::temp_directory_path() / "tessaloran-image-XXXXXX").string();
  void* handle = nullptr;
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    if (WriteAll(fd, bytes)) handle = dlopen(LoaderPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    unlink(name.c_str());
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return handle;
}

// Section copies span the redzones AddressSanitizer places between
// instrumented globals; they are plain bytes to the loader, so the copy must
// not be checked like an access of the program's own. Every boot copies the
// sections of every image, so the copy is not traced for the fuzzing engine
// either (it decides nothing), and goes a word at a time. Without the
// sanitizer the sections are plain memory to the program as well, and the
// C library copies them.
#if defined(__clang__)
#define TESSALORAN_UNCHECKED_COPY __attribute__((no_sanitize("address", "coverage")))
#else
#define TESSALORAN_UNCHECKED_COPY __attribute__((no_sanitize("address")))
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSALORAN_REDZONES_BETWEEN_GLOBALS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALORAN_REDZONES_BETWEEN_GLOBALS 1
#endif
#endif
TESSALORAN_UNCHECKED_COPY void CopySectionBytes(uint8_t* destination, const uint8_t* source, size_t size) {
#if !defined(TESSALORAN_REDZONES_BETWEEN_GLOBALS)
  if (source == nullptr) {
    std::memset(destination, 0, size);
  } else {
    std::memcpy(destination, source, size);
  }
#else
  size_t index = 0;
  if (reinterpret_cast<uintptr_t>(destination) % sizeof(uint64_t) == 0 &&
      (source == nullptr || reinterpret_cast<uintptr_t>(source) % sizeof(uint64_t) == 0)) {
    volatile uint64_t* words = reinterpret_cast<uint64_t*>(destination);
    const uint64_t* from = reinterpret_cast<const uint64_t*>(source);
    for (; index + sizeof(uint64_t) <= size; index += sizeof(uint64_t)) {
      words[index / sizeof(uint64_t)] = from != nullptr ? from[index / sizeof(uint64_t)] : 0;
    }
  }
  volatile uint8_t* out = destination;
  for (; index < size; ++index) out[index] = source != nullptr ? source[index] : 0;
#endif
}
#undef TESSALORAN_UNCHECKED_COPY

bool ProtectPages(uintptr_t begin, uintptr_t end, int flags) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the ranges are addresses of the mapped image.
  return begin >= end || mprotect(reinterpret_cast<void*>(begin), end - begin, flags) == 0;
}

}  // namespace

std::filesystem::path DefaultDriverImagePath() {
  if (const char* path = std::getenv("TESSALORAN_IMAGE"); path != nullptr && *path != 0) return path;
  return InstalledImage(TESSALORAN_DEFAULT_IMAGE);
}

DriverImage::DriverImage(const std::filesystem::path& imageFile) : file_(imageFile) {
  std::vector<uint8_t> bytes = ReadImageFile(imageFile);
  ImageLayout layout = ReadLayout(bytes, imageFile);

  if (RUNNING_ON_VALGRIND) {
    handle_ = OpenNamedCopy(bytes, copy_);
  } else {
    copy_ = MemoryCopy(bytes);
    if (copy_ >= 0) handle_ = dlopen(LoaderPath(copy_).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle_ == nullptr) {
    std::string why = copy_ < 0 ? std::string("no private copy: ") + std::strerror(errno) : dlerror();
    if (copy_ >= 0) close(copy_);
    throw std::runtime_error("cannot load driver image " + imageFile.string() + ": " + why);
  }

  try {
    entryPoint_ = reinterpret_cast<ImageEntryPoint>(Symbol("_ModuleEntryPoint"));
  } catch (...) {
    dlclose(handle_);
    close(copy_);
    throw;
  }

  link_map* map = nullptr;
  dlinfo(handle_, RTLD_DI_LINKMAP, &map);
  auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  auto pages = [&](const SegmentExtent& segment) {
    uintptr_t begin = (map->l_addr + segment.offset) & ~(page - 1);
    uintptr_t end = (map->l_addr + segment.offset + segment.size + page - 1) & ~(page - 1);
    return Protection{begin, end, segment.protection};
  };
  std::vector<Protection> loaded;
  std::transform(layout.segments.begin(), layout.segments.end(), std::back_inserter(loaded), pages);
  if (layout.relro.size > 0) loaded.push_back(pages(layout.relro));
  coverageCounters_ = layout.coverageCounters;
  std::vector<ImageRange> keptOpen;
  for (const ImageRange& kept : layout.keptOpen) {
    Protection open = pages({kept.begin, kept.end - kept.begin, 0});
    keptOpen.push_back({open.begin, open.end});
  }
  PlanProtections(loaded, keptOpen, page);
  code_ = {map->l_addr + layout.code.begin, map->l_addr + layout.code.end};
  whole_ = {map->l_addr + layout.whole.begin, map->l_addr + layout.whole.end};
  for (const SectionExtent& extent : layout.writable) {
    Section section;
    // The link map holds the load base as a number.
    section.address = reinterpret_cast<uint8_t*>(map->l_addr + extent.offset);  // NOLINT(performance-no-int-to-ptr)
    section.size = extent.size;
    if (!extent.zeroFilled) {
      section.pristine.resize(section.size);
      CopySectionBytes(section.pristine.data(), section.address, section.size);
    }
    sections_.push_back(std::move(section));
  }
}

DriverImage::~DriverImage() {
  // The loader's own teardown reads the image's dynamic section; should the
  // pages stay closed, leaving the image mapped is the lesser harm.
  if (!loaded_ && !Protect(true)) return;
  close(copy_);
  // An image built for coverage gave its counters to the fuzzing engine when
  // it was loaded, and the engine reads them after every input until the
  // process ends, with no way to be told to stop: such an image stays
  // mapped (and its destructors run at exit, as for any library left open).
  if (coverageCounters_) return;
  dlclose(handle_);
}

// The pages as the loader left them, relocations done: the segments'
// protections in load order, so that the read-only-after-relocation range
// ends up read-only. Pages an unload leaves open keep that protection
// throughout and are never changed. What is left is changed in as few calls
// as give every page its protection: a soak unloads and reloads images at
// many of its boots, and each call is a system call. Closing takes every
// run of pages that meet, whatever their protection; opening, every run of
// pages that meet and share one.
void DriverImage::PlanProtections(const std::vector<Protection>& loaded, const std::vector<ImageRange>& keptOpen,
                                  uintptr_t page) {
  std::map<uintptr_t, int> pageFlags;  // by page address; a page no range covers is never changed
  for (const Protection& range : loaded) {
    for (uintptr_t at = range.begin; at < range.end; at += page) pageFlags[at] = range.flags;
  }
  for (const ImageRange& open : keptOpen) {
    for (uintptr_t at = open.begin; at < open.end; at += page) pageFlags.erase(at);
  }
  for (const auto& [at, flags] : pageFlags) {
    if (openRuns_.empty() || openRuns_.back().end != at || openRuns_.back().flags != flags) {
      openRuns_.push_back({at, at + page, flags});
    } else {
      openRuns_.back().end = at + page;
    }
    if (closedRuns_.empty() || closedRuns_.back().end != at) {
      closedRuns_.push_back({at, at + page, PROT_NONE});
    } else {
      closedRuns_.back().end = at + page;
    }
  }
}

bool DriverImage::Protect(bool accessible) {
  const std::vector<Protection>& runs = accessible ? openRuns_ : closedRuns_;
  if (!std::all_of(runs.begin(), runs.end(),
                   [](const Protection& run) { return ProtectPages(run.begin, run.end, run.flags); })) {
    return false;
  }
  loaded_ = accessible;
  return true;
}

void DriverImage::ProtectOrThrow(bool accessible) {
  if (!Protect(accessible)) {
    throw std::runtime_error(file_.string() + ": cannot change the protection of the image: " + std::strerror(errno));
  }
}

void DriverImage::Unload() {
  if (loaded_) ProtectOrThrow(false);
}

void DriverImage::Reload() {
  if (!loaded_) ProtectOrThrow(true);
  for (Section& section : sections_) {
    CopySectionBytes(section.address, section.pristine.empty() ? nullptr : section.pristine.data(), section.size);
  }
}

void* DriverImage::Symbol(const char* name) const {
  // The symbol table lies in the image's pages too.
  if (!loaded_) throw std::logic_error(file_.string() + ": the image is unloaded");
  // A name built at run time may reuse the address of an earlier one, so
  // the address alone never finds an entry.
  auto asked = std::find_if(symbols_.begin(), symbols_.end(),
                            [&](const KnownSymbol& known) { return known.askedAs == name && known.name == name; });
  if (asked != symbols_.end()) return asked->address;
  auto named = std::find_if(symbols_.begin(), symbols_.end(),
                            [&](const KnownSymbol& known) { return std::strcmp(known.name.c_str(), name) == 0; });
  if (named != symbols_.end()) return named->address;
  void* address = dlsym(handle_, name);
  if (address == nullptr) throw std::runtime_error(file_.string() + ": the image has no symbol " + name);
  symbols_.push_back(KnownSymbol{name, name, address});
  return address;
}

}  // namespace tessaloran
