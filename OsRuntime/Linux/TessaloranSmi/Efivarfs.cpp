#include "Efivarfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessaloran::os {
namespace {

// Larger than any variable a firmware store of today holds beside ours; a
// file longer than this is reported, not read to its end.
constexpr size_t kMaximumFileSize = 4 + 64 * 1024;

}  // namespace

std::string EfivarfsFileName(const std::string& name, const EFI_GUID& guid) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return name + "-" + text;
}

std::string VariableNameText(const wchar_t* name) {
  std::string text;
  for (; *name != L'\0'; ++name) text += static_cast<char>(*name);
  return text;
}

bool EfivarfsPresent(const std::filesystem::path& root) {
  std::error_code error;
  return std::filesystem::is_directory(root, error);
}

EfivarfsVariable ReadEfivarfsVariable(const std::filesystem::path& root, const std::string& fileName) {
  EfivarfsVariable variable;
  std::filesystem::path path = root / fileName;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      variable.found = EfivarfsVariable::Found::kUnreadable;
      variable.error = path.string() + ": " + std::strerror(errno);
    }
    return variable;
  }
  // efivarfs hands out the whole variable in one read when the buffer is
  // large enough; a short read is continued all the same.
  std::vector<uint8_t> bytes(kMaximumFileSize + 1);
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      variable.found = EfivarfsVariable::Found::kUnreadable;
      variable.error = path.string() + ": " + std::strerror(errno);
      close(fd);
      return variable;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  close(fd);
  // A variable deleted since the directory was listed reads empty.
  if (filled == 0) return variable;
  if (filled < 4 || filled > kMaximumFileSize) {
    variable.found = EfivarfsVariable::Found::kUnreadable;
    variable.error = path.string() + ": " + std::to_string(filled) +
                     (filled < 4 ? " bytes, fewer than the four attribute bytes" : " bytes or more, too long");
    return variable;
  }
  variable.found = EfivarfsVariable::Found::kRead;
  variable.attributes = static_cast<UINT32>(bytes[0]) | static_cast<UINT32>(bytes[1]) << 8 |
                        static_cast<UINT32>(bytes[2]) << 16 | static_cast<UINT32>(bytes[3]) << 24;
  variable.data.assign(bytes.begin() + 4, bytes.begin() + static_cast<std::ptrdiff_t>(filled));
  return variable;
}

}  // namespace tessaloran::os
