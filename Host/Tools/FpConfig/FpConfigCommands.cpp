#include "FpConfigCommands.h"

#include <functional>
#include <limits>
#include <stdexcept>

#include "DisplayText.h"
#include "FpConfigRecord.h"
#include "GuidText.h"
#include "HexData.h"
#include "HexText.h"
#include "InputError.h"
#include "JsonText.h"
#include "RecordText.h"
#include "StoreFile.h"
#include "Utf16Text.h"
#include "VariableListing.h"

namespace tessaloran::fpconfig {
namespace {

using storage::StoredVariable;
using storage::StoreFile;

// Attribute bits fpconfig writes. Authenticated writes need a signed
// payload, which it does not make; append and hardware-error records are
// not what a provisioning step writes.
constexpr UINT32 kWritableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Names the argument in every message about it.
template <typename Parse>
auto ParseArgument(const std::string& what, Parse parse) {
  try {
    return parse();
  } catch (const InputError& error) {
    throw InputError(what + ": " + error.what());
  }
}

uint8_t ParseByteNumber(const std::string& what, const std::string& text) {
  return ParseArgument(what, [&] { return static_cast<uint8_t>(ParseNumber(text, 0xFF)); });
}

uint8_t ParseEncoding(const std::string& text) {
  if (text == "plain") return FP_CONFIG_ENCODING_PLAIN;
  if (text == "permuted") return FP_CONFIG_ENCODING_PERMUTED;
  try {
    return static_cast<uint8_t>(ParseNumber(text, 0xFF));
  } catch (const InputError&) {
    throw InputError("--encoding: unknown encoding '" + text + "' (plain, permuted, or a number 0 to 255)");
  }
}

std::vector<uint8_t> RecordFromFields(const RecordOptions& options) {
  uint32_t key = ParseArgument("--key", [&] { return ParseKeyWord(options.key); });
  uint8_t flags = ParseByteNumber("--flags", options.flags);
  if (options.locked) flags |= FP_CONFIG_FLAG_LOCKED;
  if (options.secondary) flags |= FP_CONFIG_FLAG_SECONDARY;
  return EncodeRecord(key, flags, ParseEncoding(options.encoding));
}

std::vector<uint8_t> ParseData(const std::string& what, const std::string& text) {
  std::vector<uint8_t> data = ParseArgument(what, [&] { return ParseHexData(text); });
  if (data.empty()) throw InputError(what + ": no bytes (a variable holds at least one)");
  return data;
}

std::vector<uint8_t> DataOf(const VariableOptions& options) {
  if (!options.rawData) return ParseData("HEX", options.data);
  if (options.rawData->empty()) throw InputError("--data-file: no bytes (a variable holds at least one)");
  return *options.rawData;
}

// A store on disk keeps only non-volatile variables: a volatile one would be
// gone at the next boot, and the firmware writes no volatile variable to
// flash, so it is refused rather than written and lost.
UINT32 ParseAttributes(const std::string& text) {
  UINT32 attributes = ParseArgument("--attrs", [&] { return ParseNumber32(text); });
  if ((attributes & ~kWritableAttributes) != 0 || (attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0 ||
      (attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
    throw InputError("--attrs: " + HexWord32(attributes) +
                     " not accepted: variables are written with NV (0x1), BS (0x2) and RT (0x4) only, NV and BS "
                     "always");
  }
  return attributes;
}

std::optional<UINT32> ParseOptionalAttributes(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ParseAttributes(*text);
}

std::u16string ParseName(const std::string& text) {
  std::u16string name = ParseArgument("NAME", [&] { return Utf16FromUtf8(text); });
  if (name.empty() || name.find(u'\0') != std::u16string::npos) throw InputError("NAME: empty, or holds a NUL");
  return name;
}

// The package's two variables need no GUID: fpconfig knows theirs.
EFI_GUID VendorGuid(const std::u16string& name, const std::string& text) {
  if (!text.empty()) return ParseArgument("GUID", [&] { return ParseGuid(text); });
  if (name == FpConfigVariableName()) return kFpConfigVariableGuid;
  if (name == SecurityStatusVariableName()) return kSecurityStatusVariableGuid;
  throw InputError("GUID: needed for a variable other than OrvaneSecurityStatus and OrvaneTessaloranFpConfig");
}

std::string Describe(const std::u16string& name, const EFI_GUID& guid) {
  return GuidText(guid) + ":" + Utf8FromUtf16(name);
}

// Changing or deleting an authenticated variable (the Secure Boot keys, for
// one) needs a signed update: the firmware would refuse it, so fpconfig
// does too rather than leave an image the firmware disagrees with.
void RefuseAuthenticated(const storage::VariableStoreDocument& store, const std::u16string& name,
                         const EFI_GUID& guid) {
  std::optional<StoredVariable> existing = store.Find(name, guid);
  if (existing && (existing->attributes & storage::kAuthenticatedAttributes) != 0) {
    throw InputError(Describe(name, guid) + " is an authenticated variable (attrs " + HexWord32(existing->attributes) +
                     "): changing it needs a signed update");
  }
}

// A variable the store does not hold, for get and delete: a status of its
// own, so that a script can tell "not there" from a mistake.
class NoSuchVariable : public InputError {
 public:
  using InputError::InputError;
};

// Output that cannot be written fails the command. A store is written
// before the lines that report it, so a line is never printed for a write
// that did not happen; output that fails after the write says so.
void FlushOutput(std::ostream& out) {
  out.flush();
  if (!out) throw std::runtime_error("cannot write the output");
}

void FlushOutputAfterWrite(std::ostream& out, const StoreFile& store) {
  out.flush();
  if (!out) throw std::runtime_error("cannot write the output (" + store.Path().string() + " was written)");
}

// The attributes a variable is written with: an existing variable keeps
// its own, and --attrs that differ from them are refused, as the
// firmware's SetVariable refuses them (EFI_INVALID_PARAMETER): a variable's
// attributes change only by deleting it and writing it anew.
UINT32 AttributesFor(const storage::VariableStoreDocument& store, const std::u16string& name, const EFI_GUID& guid,
                     std::optional<UINT32> requested) {
  std::optional<StoredVariable> existing = store.Find(name, guid);
  if (!existing) return requested.value_or(kDefaultAttributes);
  if (requested && *requested != existing->attributes) {
    throw InputError(Describe(name, guid) + " exists with attrs " + HexWord32(existing->attributes) + ", not " +
                     HexWord32(*requested) +
                     ": the firmware refuses a change of attributes; delete the variable first");
  }
  return existing->attributes;
}

// Runs one command's body and turns what it throws into one error line and
// the exit status.
int Run(std::ostream& out, std::ostream& err, const std::function<void()>& body) {
  try {
    body();
    FlushOutput(out);
    return kExitSuccess;
  } catch (const LocatedInputError& error) {
    std::string place = error.Source() + (error.Line() ? ":" + std::to_string(*error.Line()) : "");
    err << ErrorLine(place + ": " + error.what()) << '\n';
    return kExitInputError;
  } catch (const NoSuchVariable& error) {
    err << ErrorLine(error.what()) << '\n';
    return kExitNoSuchVariable;
  } catch (const InputError& error) {
    err << ErrorLine(error.what()) << '\n';
    return kExitInputError;
  } catch (const storage::StoreBusyError& error) {
    err << ErrorLine(error.what()) << '\n';
    return kExitWriteFailure;
  } catch (const storage::StoreUpdateError& error) {
    err << ErrorLine(error.what()) << '\n';
    return kExitInputError;
  } catch (const std::exception& error) {
    err << ErrorLine(error.what()) << '\n';
    return kExitWriteFailure;
  }
}

StoreFile OpenForUpdate(const std::string& path) {
  return StoreFile::Open(path, storage::StoreAccess::kUpdate, storage::MissingStore::kStartEmptyText);
}

StoreFile OpenExisting(const std::string& path, storage::StoreAccess access) {
  return StoreFile::Open(path, access, storage::MissingStore::kRefuse);
}

}  // namespace

std::string ErrorLine(const std::string& message) { return "fpconfig: " + DisplayText(message); }

int EncodeCommand(const RecordOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] { out << HexBytes(RecordFromFields(options)) << '\n'; });
}

int DecodeCommand(const DecodeOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    std::vector<uint8_t> bytes;
    if (!options.store.empty()) {
      StoreFile store = OpenExisting(options.store, storage::StoreAccess::kRead);
      std::optional<StoredVariable> record = store.Store().Find(FpConfigVariableName(), kFpConfigVariableGuid);
      if (!record) {
        throw NoSuchVariable(options.store + ": no variable " +
                             Describe(FpConfigVariableName(), kFpConfigVariableGuid));
      }
      bytes = record->data;
    } else {
      bytes = ParseArgument("HEX", [&] { return ParseHexData(options.hex); });
    }
    if (options.json) {
      out << DecodedRecordJson(bytes, DecodeRecord(bytes)) << '\n';
      return;
    }
    for (const std::string& line : DecodedRecordLines(bytes, DecodeRecord(bytes))) out << line << '\n';
  });
}

int TableCommand(std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    for (const std::string& line : KeyBitTableLines()) out << line << '\n';
  });
}

int ProvisionCommand(const ProvisionOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    // Every argument is checked before the store is opened.
    StoredVariable status{
        SecurityStatusVariableName(), kSecurityStatusVariableGuid, 0, {ParseByteNumber("--status", options.status)}};
    StoredVariable record{FpConfigVariableName(), kFpConfigVariableGuid, 0, {}};
    record.data = options.record ? ParseData("--record", *options.record) : RecordFromFields(*options.fields);
    std::optional<UINT32> attributes = ParseOptionalAttributes(options.attributes);

    StoreFile store = OpenForUpdate(options.store);
    for (StoredVariable* variable : {&status, &record}) {
      RefuseAuthenticated(store.Store(), variable->name, variable->guid);
      if (!options.force && store.Store().Find(variable->name, variable->guid)) {
        throw InputError(options.store + ": " + Describe(variable->name, variable->guid) +
                         " exists already; --force replaces it");
      }
      variable->attributes = AttributesFor(store.Store(), variable->name, variable->guid, attributes);
    }
    for (const StoredVariable& variable : {status, record}) store.Store().Put(variable);
    store.Save();
    for (const StoredVariable& variable : {status, record}) out << storage::VariableLine(variable) << '\n';
    FlushOutputAfterWrite(out, store);
  });
}

int VarsCommand(const VarsOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& path = options.store;
  bool json = options.json;
  return Run(out, err, [&] {
    StoreFile store = OpenExisting(path, storage::StoreAccess::kRead);
    if (json) {
      // The damage is part of the document; the status still says it.
      out << VariablesJson(path, store.Store().Variables(), store.Damage()) << '\n';
    } else {
      for (const StoredVariable& variable : store.Store().Variables()) out << storage::VariableLine(variable) << '\n';
    }
    // The variables before the damage are listed; the run still fails, so
    // that an empty or short listing is never taken for the store's content.
    if (store.Damage()) {
      FlushOutput(out);
      throw LocatedInputError(path, std::nullopt, *store.Damage());
    }
  });
}

int GetCommand(const VariableOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    std::u16string name = ParseName(options.name);
    EFI_GUID guid = VendorGuid(name, options.guid);
    StoreFile store = OpenExisting(options.store, storage::StoreAccess::kRead);
    std::optional<StoredVariable> found = store.Store().Find(name, guid);
    if (!found) throw NoSuchVariable(options.store + ": no variable " + Describe(name, guid));
    if (options.json) {
      out << VariableJson(*found) << '\n';
      return;
    }
    out << storage::VariableLine(*found) << '\n' << "data " << HexBytes(found->data) << '\n';
  });
}

int SetCommand(const VariableOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    std::u16string name = ParseName(options.name);
    StoredVariable variable{name, VendorGuid(name, options.guid), 0, DataOf(options)};
    std::optional<UINT32> attributes = ParseOptionalAttributes(options.attributes);
    StoreFile store = OpenForUpdate(options.store);
    RefuseAuthenticated(store.Store(), variable.name, variable.guid);
    variable.attributes = AttributesFor(store.Store(), variable.name, variable.guid, attributes);
    store.Store().Put(variable);
    store.Save();
    out << storage::VariableLine(variable) << '\n';
    FlushOutputAfterWrite(out, store);
  });
}

int DeleteCommand(const VariableOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    std::u16string name = ParseName(options.name);
    EFI_GUID guid = VendorGuid(name, options.guid);
    StoreFile store = OpenExisting(options.store, storage::StoreAccess::kUpdate);
    RefuseAuthenticated(store.Store(), name, guid);
    if (!store.Store().Erase(name, guid)) {
      throw NoSuchVariable(options.store + ": no variable " + Describe(name, guid));
    }
    store.Save();
  });
}

// The record changes as the driver's services make them: the lock flag set
// with a new key, or cleared with the key left in place; the secondary flag
// set or cleared. The key keeps the record's encoding, the variable its
// attributes, and the other flag bits stay.
int UpdateRecordCommand(const RecordUpdateOptions& options, std::ostream& out, std::ostream& err) {
  return Run(out, err, [&] {
    std::optional<uint32_t> key;
    if (options.lockKey) key = ParseArgument("--lock", [&] { return ParseKeyWord(*options.lockKey); });
    if (key && options.unlock) throw InputError("--lock and --unlock exclude each other");
    if (!key && !options.unlock && !options.secondary) {
      throw InputError("nothing to change: give --lock KEY, --unlock, --secondary or --no-secondary");
    }
    StoreFile store = OpenExisting(options.store, storage::StoreAccess::kUpdate);
    std::optional<StoredVariable> record = store.Store().Find(FpConfigVariableName(), kFpConfigVariableGuid);
    if (!record) {
      throw NoSuchVariable(options.store + ": no variable " + Describe(FpConfigVariableName(), kFpConfigVariableGuid));
    }
    RefuseAuthenticated(store.Store(), record->name, record->guid);
    if (record->data.size() != kRecordSize) {
      throw InputError(options.store + ": the record is " + std::to_string(record->data.size()) + " bytes, not " +
                       std::to_string(kRecordSize) + ": the driver does not use it as a record (fpconfig decode " +
                       "--store shows it)");
    }
    DecodedRecord decoded = DecodeRecord(record->data);
    uint8_t flags = decoded.flags;
    uint32_t plainKey = decoded.plainKey;
    if (key) {
      flags |= FP_CONFIG_FLAG_LOCKED;
      plainKey = *key;
    }
    if (options.unlock) flags &= static_cast<uint8_t>(~FP_CONFIG_FLAG_LOCKED);
    if (options.secondary) {
      flags = *options.secondary ? static_cast<uint8_t>(flags | FP_CONFIG_FLAG_SECONDARY)
                                 : static_cast<uint8_t>(flags & ~FP_CONFIG_FLAG_SECONDARY);
    }
    record->data = EncodeRecord(plainKey, flags, decoded.encoding);
    store.Store().Put(*record);
    store.Save();
    out << storage::VariableLine(*record) << '\n';
    for (const std::string& line : DecodedRecordLines(record->data, DecodeRecord(record->data))) {
      if (line.rfind("flags ", 0) == 0) out << line << '\n';
    }
    FlushOutputAfterWrite(out, store);
  });
}

}  // namespace tessaloran::fpconfig
