#include "Efivarfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "NumberText.h"

namespace tessaloran::os {

using number_text::HexDigits;
namespace {

// Larger than any variable a firmware store of today holds beside ours; a
// file longer than this is reported, not read to its end.
constexpr size_t kMaximumFileSize = 4 + 64 * 1024;

}  // namespace

std::string EfivarfsFileName(const std::string& name, const EFI_GUID& guid) {
  std::string text = HexDigits(guid.Data1, 8) + "-" + HexDigits(guid.Data2, 4) + "-" + HexDigits(guid.Data3, 4) + "-";
  for (size_t index = 0; index < sizeof guid.Data4; ++index) {
    if (index == 2) text += "-";
    text += HexDigits(guid.Data4[index], 2);
  }
  // efivarfs spells the GUID in lower case.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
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
