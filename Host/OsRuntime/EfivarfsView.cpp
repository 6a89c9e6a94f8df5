/*
 * Turns a store's variables into files, one for each that is still found and has runtime access,
 * with the attributes ahead of the data.
 */
#include "EfivarfsView.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

#include "GuidText.h"
#include "Utf16Text.h"

namespace tessaloran::os_sim {

std::string EfivarfsFileName(std::u16string_view name, const EFI_GUID& guid) {
  std::string text = GuidText(guid);
  // tolower is undefined for a negative char, hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Utf8FromUtf16(name) + "-" + text;
}

void WriteEfivarfsView(const VariableService& store, const std::filesystem::path& root) {
  for (const VariableKey& key : store.KeysInStoreOrder()) {
    std::optional<Variable> variable = store.Find(key.name, key.guid);
    if (!variable || (variable->attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) continue;
    std::filesystem::path file = root / EfivarfsFileName(key.name, key.guid);
    std::ofstream out(file, std::ios::binary);
    // Shifts of 0, 8, 16 and 24 put the low byte first whatever the host's byte order: attributes
    // 7 become 07 00 00 00.
    for (unsigned shift = 0; shift < 32; shift += 8) out.put(static_cast<char>(variable->attributes >> shift & 0xFF));
    out.write(reinterpret_cast<const char*>(variable->data.data()),
              static_cast<std::streamsize>(variable->data.size()));
    if (!out) throw std::runtime_error("cannot write the efivarfs view's " + file.string());
  }
}

}  // namespace tessaloran::os_sim
