/*
 * Builds a module's description from its .inf: names, type, file GUID and compiled dependency
 * expression. SectionLines does the reading for both .inf and .dec files, giving cleaned lines
 * with their numbers. ReadModuleDescription first collects the GUIDs of the listed packages, then
 * joins the dependency expressions and compiles the result, resolving each name against those
 * GUIDs and then the built-in table. Failures surface as std::runtime_error with the file in the
 * text.
 */
#include "ModuleInf.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Depex.h"
#include "GuidText.h"

namespace tessaloran {
namespace {

// One value can stand under two names, an Smm and an Mm spelling, so the table is searched by name
// and not by value.
struct NamedGuid {
  const char* name;
  EFI_GUID value;
};

// MdePkg.dec and MdeModulePkg.dec declare these; our modules and their
// library instances name them.
const NamedGuid kKnownPackageGuids[] = {
    {"gEfiSmmBase2ProtocolGuid", EFI_SMM_BASE2_PROTOCOL_GUID},
    {"gEfiMmBaseProtocolGuid", EFI_SMM_BASE2_PROTOCOL_GUID},
    {"gEfiSmmAccess2ProtocolGuid", EFI_SMM_ACCESS2_PROTOCOL_GUID},
    {"gEfiMmAccessProtocolGuid", EFI_SMM_ACCESS2_PROTOCOL_GUID},
    {"gEfiSmmVariableProtocolGuid", EFI_SMM_VARIABLE_PROTOCOL_GUID},
    {"gEdkiiSmmVarCheckProtocolGuid", EDKII_SMM_VAR_CHECK_PROTOCOL_GUID},
    {"gEfiSmmCpuProtocolGuid", {0xeb346b97, 0x975f, 0x4a9f, {0x8b, 0x22, 0xf8, 0xe9, 0x2b, 0xb3, 0xd5, 0x69}}},
    {"gEfiMmCpuProtocolGuid", {0xeb346b97, 0x975f, 0x4a9f, {0x8b, 0x22, 0xf8, 0xe9, 0x2b, 0xb3, 0xd5, 0x69}}},
    {"gEfiSmmSwDispatch2ProtocolGuid", {0x18a3c6dc, 0x5eea, 0x48c8, {0xa1, 0xc1, 0xb5, 0x33, 0x89, 0xf9, 0x89, 0x99}}},
    {"gEfiMmSwDispatchProtocolGuid", {0x18a3c6dc, 0x5eea, 0x48c8, {0xa1, 0xc1, 0xb5, 0x33, 0x89, 0xf9, 0x89, 0x99}}},
    {"gEfiSmmCpuIo2ProtocolGuid", {0x3242a9d8, 0xce70, 0x4aa0, {0x95, 0x5d, 0x5e, 0x7b, 0x14, 0x0d, 0xe4, 0xd2}}},
    {"gEfiMmCpuIoProtocolGuid", {0x3242a9d8, 0xce70, 0x4aa0, {0x95, 0x5d, 0x5e, 0x7b, 0x14, 0x0d, 0xe4, 0xd2}}},
    {"gEfiSmmReadyToLockProtocolGuid", {0x47b7fa8c, 0xf4bd, 0x4af6, {0x82, 0x00, 0x33, 0x30, 0x86, 0xf0, 0xd2, 0xc8}}},
    {"gEfiSmmEndOfDxeProtocolGuid", {0x24e70042, 0xd5c5, 0x4260, {0x8c, 0x39, 0x0a, 0xd3, 0xaa, 0x32, 0xe9, 0x3d}}},
    {"gEfiSmmCommunicationProtocolGuid",
     {0xc68ed8e2, 0x9dc6, 0x4cbd, {0x9d, 0x94, 0xdb, 0x65, 0xac, 0xc5, 0xc3, 0x32}}},
    {"gEfiMmCommunication2ProtocolGuid",
     {0x378daedc, 0xf06b, 0x4446, {0x83, 0x14, 0x40, 0xab, 0x93, 0x3c, 0x87, 0xa3}}},
};

// `number` counts from 1 over all lines of the file, blank and comment lines included, so that
// error messages point at the right place.
struct Line {
  size_t number;
  std::string text;
};

// Cuts the comment before trimming, so the blanks in front of it go too: "BASE_NAME = Foo  # x"
// becomes "BASE_NAME = Foo". A '#' ends the text wherever it stands, even inside quotes.
std::string Trimmed(std::string text) {
  size_t comment = text.find('#');
  if (comment != std::string::npos) text.erase(comment);
  // Taking unsigned char matters: std::isspace is undefined for negative char values.
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
  return text;
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The lines of the sections whose name (before any ".arch.type" qualifier)
// is `section`, for the architectures an X64 build reads.
std::vector<Line> SectionLines(const std::filesystem::path& file, const std::string& section) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<Line> lines;
  bool inSection = false;
  std::string text;
  for (size_t number = 1; std::getline(in, text); ++number) {
    std::string line = Trimmed(text);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Each header starts afresh, so lines of a section that does not match are never added to
      // the one before it.
      inSection = false;
      std::string names = line.substr(1, line.find(']') - 1);
      size_t start = 0;
      // A header may name several sections, separated by commas; one match is enough to read the
      // lines below it.
      while (start <= names.size()) {
        size_t comma = names.find(',', start);
        std::string name = Lowered(Trimmed(names.substr(start, comma - start)));
        std::string base = name.substr(0, name.find('.'));
        std::string arch = name.find('.') == std::string::npos ? "" : name.substr(name.find('.') + 1);
        // Drops the module type after the architecture. "Depex.common.DXE_SMM_DRIVER" has by now
        // given base "depex" and arch "common.dxe_smm_driver", which is cut to "common". Without a
        // second dot, find returns npos and the length stays as it is.
        arch.resize(std::min(arch.size(), arch.find('.')));
        if (base == Lowered(section) && (arch.empty() || arch == "common" || arch == "x64")) inSection = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      continue;
    }
    if (inSection) lines.push_back({number, line});
  }
  return lines;
}

std::string Where(const std::filesystem::path& file, size_t line) { return file.string() + ":" + std::to_string(line); }

// The GUID declarations of a .dec: "Name = { ... }" in [Guids], [Protocols]
// and [Ppis].
std::map<std::string, EFI_GUID> DecGuids(const std::filesystem::path& dec) {
  std::map<std::string, EFI_GUID> guids;
  for (const char* section : {"Guids", "Protocols", "Ppis"}) {
    for (const Line& line : SectionLines(dec, section)) {
      size_t equals = line.text.find('=');
      if (equals == std::string::npos) continue;
      std::string name = Trimmed(line.text.substr(0, equals));
      std::vector<uint8_t> bytes;
      try {
        // A GUID initialiser is also a valid operand for the dependency compiler, so that parser
        // is reused. The resolver knows no names, which leaves only literal values.
        bytes = CompileDepex(line.text.substr(equals + 1), [](std::string_view) { return std::nullopt; });
      } catch (const DepexError& error) {
        throw std::runtime_error(Where(dec, line.number) + ": " + error.what());
      }
      // The value compiles to PUSH, the GUID, END.
      if (bytes.size() != 2 + sizeof(EFI_GUID)) throw std::runtime_error(Where(dec, line.number) + ": not a GUID");
      EFI_GUID guid;
      std::copy(bytes.begin() + 1, bytes.begin() + 1 + sizeof guid, reinterpret_cast<uint8_t*>(&guid));
      // Within one .dec, a later declaration of the same name replaces the earlier one.
      guids[name] = guid;
    }
  }
  return guids;
}

// "TessaloranPkg/TessaloranPkg.dec": the folder above the .inf that holds
// a file of that name.
std::optional<std::filesystem::path> FindPackage(const std::filesystem::path& inf, const std::string& entry) {
  // Only the file name of the entry counts; its folder part is not compared.
  std::string name = std::filesystem::path(entry).filename().string();
  for (std::filesystem::path folder = std::filesystem::absolute(inf).parent_path(); !folder.empty();
       folder = folder.parent_path()) {
    if (std::filesystem::exists(folder / name)) return folder / name;
    // The parent of the root is the root itself, so without this test the walk would never end.
    if (folder == folder.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<EFI_GUID> KnownPackageGuid(const std::string& name) {
  auto known = std::find_if(std::begin(kKnownPackageGuids), std::end(kKnownPackageGuids),
                            [&](const NamedGuid& entry) { return name == entry.name; });
  if (known == std::end(kKnownPackageGuids)) return std::nullopt;
  return known->value;
}

// The order matters: the package GUIDs must be in `declared` before CompileDepex runs, because it
// calls `resolve` for the names it meets.
ModuleDescription ReadModuleDescription(const ModuleFile& module) {
  const std::filesystem::path& inf = module.inf;
  ModuleDescription description;
  for (const Line& line : SectionLines(inf, "Defines")) {
    size_t equals = line.text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = Trimmed(line.text.substr(0, equals));
    std::string value = Trimmed(line.text.substr(equals + 1));
    // Keys are matched with exact case, and a key given twice keeps its last value.
    if (key == "BASE_NAME") description.baseName = value;
    if (key == "MODULE_TYPE") description.moduleType = value;
    if (key == "FILE_GUID") {
      std::optional<EFI_GUID> guid = FindGuid(value);  // "04A5BDE9-45B2-45B7-9FC3-6F5602A9143E"
      if (!guid) throw std::runtime_error(Where(inf, line.number) + ": FILE_GUID is not a GUID");
      description.fileGuid = *guid;
    }
  }
  // Only BASE_NAME is required; a missing MODULE_TYPE or FILE_GUID leaves an empty string or a
  // zero GUID.
  if (description.baseName.empty()) throw std::runtime_error(inf.string() + ": no BASE_NAME in [Defines]");

  std::map<std::string, EFI_GUID> declared;
  for (const Line& line : SectionLines(inf, "Packages")) {
    // A package that is not found is passed over without an error, and its names are left to the
    // built-in table.
    if (std::optional<std::filesystem::path> dec = FindPackage(inf, line.text)) {
      std::map<std::string, EFI_GUID> guids = DecGuids(*dec);
      // insert keeps entries already present, so the package listed first wins when two declare
      // the same name.
      declared.insert(guids.begin(), guids.end());
    }
  }

  std::string own;
  // The space keeps the last word of one line from running into the first word of the next when an
  // expression spans lines.
  for (const Line& line : SectionLines(inf, "Depex")) own += (own.empty() ? "" : " ") + line.text;
  std::vector<std::string> parts = {own};
  parts.insert(parts.end(), module.libraryDepex.begin(), module.libraryDepex.end());
  description.depexExpression = CombineDepex(parts);

  auto resolve = [&](std::string_view name) -> std::optional<EFI_GUID> {
    std::string key(name);
    std::optional<EFI_GUID> guid;
    // Declarations from the listed packages take precedence over the built-in table.
    if (auto found = declared.find(key); found != declared.end()) guid = found->second;
    if (!guid) guid = KnownPackageGuid(key);
    // Records names as a side effect of compiling. When two names share a value, as
    // gEfiSmmBase2ProtocolGuid and gEfiMmBaseProtocolGuid do, the one resolved last is kept for
    // display.
    if (guid) description.guidNames[*guid] = key;
    return guid;
  };
  try {
    description.depex = CompileDepex(description.depexExpression, resolve);
  } catch (const DepexError& error) {
    // The expression is joined from several lines and libraries, so the message names the file but
    // no line.
    throw std::runtime_error(inf.string() + ": [Depex]: " + error.what());
  }
  return description;
}

std::string GuidDisplayName(const ModuleDescription& module, const EFI_GUID& guid) {
  if (auto found = module.guidNames.find(guid); found != module.guidNames.end()) return found->second;
  return GuidText(guid);
}

}  // namespace tessaloran
