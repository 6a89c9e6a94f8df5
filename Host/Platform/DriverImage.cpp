#include "DriverImage.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tessaloran {
namespace {

struct SectionExtent {
  uintptr_t offset = 0;  // from the load base
  size_t size = 0;
  bool zeroFilled = false;
};

// The image's .data and .bss, from its section headers: the module's
// writable globals live there and nowhere else.
std::vector<SectionExtent> WritableGlobalSections(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = sections[header.e_shstrndx];

  std::vector<SectionExtent> result;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size) continue;
    std::string name(bytes.data() + names.sh_offset + section.sh_name);
    if ((name == ".data" || name == ".bss") && section.sh_size > 0) {
      result.push_back({section.sh_addr, section.sh_size, section.sh_type == SHT_NOBITS});
    }
  }
  return result;
}

// Section copies span the redzones AddressSanitizer places between
// instrumented globals; they are plain bytes to the loader, so the copy must
// not be checked like an access of the program's own.
__attribute__((no_sanitize("address"))) void CopySectionBytes(uint8_t* destination, const uint8_t* source,
                                                              size_t size) {
  volatile uint8_t* out = destination;
  for (size_t index = 0; index < size; ++index) out[index] = source != nullptr ? source[index] : 0;
}

}  // namespace

std::filesystem::path DefaultDriverImagePath() {
  if (const char* path = std::getenv("TESSALORAN_IMAGE"); path != nullptr && *path != 0) return path;
  return TESSALORAN_DEFAULT_IMAGE;
}

DriverImage::DriverImage(const std::filesystem::path& imageFile) {
  // The dynamic loader shares one copy of a library per path, so each image
  // gets a file of its own.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaloran-image-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a private copy of " + imageFile.string());
  close(fd);
  privateCopy_ = pattern;
  std::error_code error;
  std::filesystem::copy_file(imageFile, privateCopy_, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    std::filesystem::remove(privateCopy_);
    throw std::runtime_error("cannot read driver image " + imageFile.string() + ": " + error.message());
  }

  handle_ = dlopen(privateCopy_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    std::string why = dlerror();
    std::filesystem::remove(privateCopy_);
    throw std::runtime_error("cannot load driver image " + imageFile.string() + ": " + why);
  }
  entryPoint_ = reinterpret_cast<ImageEntryPoint>(Symbol("_ModuleEntryPoint"));

  link_map* map = nullptr;
  dlinfo(handle_, RTLD_DI_LINKMAP, &map);
  for (const SectionExtent& extent : WritableGlobalSections(privateCopy_)) {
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

// The copy stays while the image is loaded: sanitizer reports symbolize the
// image's frames from the file.
DriverImage::~DriverImage() {
  if (handle_ != nullptr) dlclose(handle_);
  std::error_code ignored;
  std::filesystem::remove(privateCopy_, ignored);
}

void DriverImage::Reload() {
  for (Section& section : sections_) {
    CopySectionBytes(section.address, section.pristine.empty() ? nullptr : section.pristine.data(), section.size);
  }
}

void* DriverImage::Symbol(const char* name) const {
  void* address = dlsym(handle_, name);
  if (address == nullptr) throw std::runtime_error(std::string("driver image has no symbol ") + name);
  return address;
}

}  // namespace tessaloran
