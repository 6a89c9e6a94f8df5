// fpconfig: the FP configuration record tool. Encodes and decodes the record
// with the driver's own definitions, and provisions and edits the variables
// of a store: a tessaloran-sim text store or an EDK II NV variable-store
// image such as OVMF_VARS.fd. The command line lives here; what the
// subcommands do is in FpConfigCommands.
#include <CLI/CLI.hpp>
#include <iostream>

#include "CommandLine.h"
#include "FpConfigCommands.h"

namespace {

using namespace tessaloran::fpconfig;

constexpr const char* kToolFooter = R"(
Stores: a store is a tessaloran-sim text store (one variable a line, NAME GUID
ATTRS HEX) or an EDK II NV variable-store firmware volume such as Debian's
/usr/share/OVMF/OVMF_VARS_4M.fd; fpconfig tells them apart by content. An
image is changed as the firmware's variable driver changes it: the old copy of
a variable is marked deleted and the new one appended, and a full store is
compacted. A command that writes a store (provision, set, delete) refuses a
store it could not write back before it changes anything, follows a symbolic
link to its file, and replaces the file through a temporary file and a rename;
provision and set create a missing store as a text store. "-" is no store.
An empty file is neither format, and a store holding a variable no firmware
store holds (no data, attributes 0, the append bit 0x40) is refused, in either
format.

Exit status: 0 success; 1 the store or the output could not be written (the
store is then as it was); 2 bad input: an argument, a store's content or
format, a change the store cannot take (one line "fpconfig: message" on
standard error; no store is changed).

Example:
  cp /usr/share/OVMF/OVMF_VARS_4M.fd vars.fd
  fpconfig provision vars.fd --status 1 --key 0x12345678 --locked
  fpconfig vars vars.fd
)";

// Adds the record-field options of encode and provision.
void AddRecordOptions(CLI::App* command, RecordOptions& options, CLI::Option** key) {
  *key = command->add_option("--key", options.key, "The plain 32-bit lock key (decimal or 0x hex)")->type_name("KEY");
  command->add_flag("--locked", options.locked, "Set FP_CONFIG_FLAG_LOCKED (Flags bit 0)")->needs(*key);
  command->add_flag("--secondary", options.secondary, "Set FP_CONFIG_FLAG_SECONDARY (Flags bit 1)")->needs(*key);
  command
      ->add_option("--flags", options.flags,
                   "Flags byte to start from (0-0xFF); --locked and --secondary add their bits; bits 2-7 mean "
                   "nothing to the driver and are kept by it")
      ->capture_default_str()
      ->type_name("N")
      ->needs(*key);
  command
      ->add_option("--encoding", options.encoding,
                   "Encoding byte: plain (0, the key stored as is), permuted (1, each key byte bit-permuted by "
                   "the key bit table) or a number 0-255 (others store the key unchanged)")
      ->capture_default_str()
      ->type_name("ENC")
      ->needs(*key);
}

int RunCommandLine(int argc, char** argv) {
  CLI::App app{
      "The FP configuration record tool: encodes and decodes the record the Tessaloran SMI services "
      "driver keeps, and provisions and edits the variables of a store.",
      "fpconfig"};
  app.footer(kToolFooter);
  app.require_subcommand(1);
  tessaloran::command_line::AddVersionFlag(app);

  RecordOptions encode;
  CLI::App* encodeCommand = app.add_subcommand("encode",
                                               "Print the six record bytes as hex, as a platform "
                                               "component must write them");
  CLI::Option* encodeKey = nullptr;
  AddRecordOptions(encodeCommand, encode, &encodeKey);
  encodeKey->required();
  encodeCommand->footer("\nExample:\n  $ fpconfig encode --key 0x12345678 --locked\n  87E2A4C00101\n");

  std::string decodeHex;
  CLI::App* decodeCommand =
      app.add_subcommand("decode", "Print every field of a record and what the driver loads from it");
  decodeCommand->add_option("HEX", decodeHex, "The record bytes, two hex digits each (any length)")->required();
  decodeCommand->footer(
      "\nExample:\n  $ fpconfig decode 87E2A4C00101\n  record 87E2A4C00101 (6 bytes)\n"
      "  key stored=0xC0A4E287 plain=0x12345678\n  flags 0x01 locked=1 secondary=0 other=0x00\n"
      "  encoding 0x01 permuted\n  driver lock=1 secondary=0 key=0x12345678\n");

  CLI::App* tableCommand = app.add_subcommand("table", "Print the key bit table and check that it is its own inverse");
  tableCommand->footer(
      "\nExample:\n  $ fpconfig table\n  stored bit 7 = plain bit 4\n  ...\n"
      "  table: a permutation of bits 0-7 and its own inverse (checked on all 256 bytes)\n");

  ProvisionOptions provision;
  RecordOptions provisionFields;
  std::string provisionRecord;
  CLI::App* provisionCommand = app.add_subcommand(
      "provision", "Write the security status and the record into a store, as a platform's provisioning step does");
  provisionCommand->add_option("STORE", provision.store, "The store file (a missing one is created as a text store)")
      ->required();
  provisionCommand->add_option("--status", provision.status, "The security status byte (1 enables the services)")
      ->required()
      ->type_name("N");
  CLI::Option* provisionRecordOption =
      provisionCommand->add_option("--record", provisionRecord, "The record bytes as hex, as they are stored")
          ->type_name("HEX");
  CLI::Option* provisionKey = nullptr;
  AddRecordOptions(provisionCommand, provisionFields, &provisionKey);
  provisionRecordOption->excludes(provisionKey);
  provisionCommand
      ->add_option("--attrs", provision.attributes, "Attributes of both variables (NV 0x1, BS 0x2, RT 0x4; BS always)")
      ->capture_default_str()
      ->type_name("N");
  provisionCommand->footer(
      "\nExample:\n  $ fpconfig provision vars.fd --status 1 --key 0x12345678 --locked\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n");

  std::string varsStore;
  CLI::App* varsCommand =
      app.add_subcommand("vars", "List the live variables of a store, one line each, in store order");
  varsCommand->add_option("STORE", varsStore, "The store file")->required();
  varsCommand->footer(
      "\nOutput: var GUID:NAME attrs=0xAAAAAAAA size=N\n\nExample:\n  $ fpconfig vars vars.fd\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n");

  auto addVariableArguments = [](CLI::App* command, VariableOptions& options) {
    command->add_option("STORE", options.store, "The store file")->required();
    command->add_option("NAME", options.name, "The variable name (UTF-8)")->required();
    command->add_option("GUID", options.guid, "The vendor GUID, registry form (8-4-4-4-12 hex digits)")->required();
  };

  VariableOptions get;
  CLI::App* getCommand = app.add_subcommand("get", "Print one variable: its listing line, then its data as hex");
  addVariableArguments(getCommand, get);
  getCommand->footer(
      "\nExample:\n  $ fpconfig get vars.fd OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n"
      "  data 87E2A4C00101\n");

  VariableOptions set;
  CLI::App* setCommand = app.add_subcommand("set", "Add or replace one variable");
  addVariableArguments(setCommand, set);
  setCommand->add_option("HEX", set.data, "The data, two hex digits a byte")->required();
  setCommand->add_option("--attrs", set.attributes, "Attributes (NV 0x1, BS 0x2, RT 0x4; BS always)")
      ->capture_default_str()
      ->type_name("N");
  setCommand->footer(
      "\nExample:\n  $ fpconfig set vars.fd OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 00\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n");

  VariableOptions remove;
  CLI::App* deleteCommand = app.add_subcommand("delete", "Delete one variable");
  addVariableArguments(deleteCommand, remove);
  deleteCommand->footer(
      "\nExample:\n  $ fpconfig delete vars.fd OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C\n");

  if (std::optional<int> exit = tessaloran::command_line::ParseCommandLine(app, argc, argv, std::cout, std::cerr)) {
    return *exit;
  }

  if (*encodeCommand) return EncodeCommand(encode, std::cout, std::cerr);
  if (*decodeCommand) return DecodeCommand(decodeHex, std::cout, std::cerr);
  if (*tableCommand) return TableCommand(std::cout, std::cerr);
  if (*provisionCommand) {
    if (*provisionRecordOption) {
      provision.record = provisionRecord;
    } else if (*provisionKey) {
      provision.fields = provisionFields;
    } else {
      std::cerr << ErrorLine("provision: give the record as --record HEX or as --key KEY [--locked ...]") << '\n';
      return kExitInputError;
    }
    return ProvisionCommand(provision, std::cout, std::cerr);
  }
  if (*varsCommand) return VarsCommand(varsStore, std::cout, std::cerr);
  if (*getCommand) return GetCommand(get, std::cout, std::cerr);
  if (*setCommand) return SetCommand(set, std::cout, std::cerr);
  return DeleteCommand(remove, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << ErrorLine(error.what()) << '\n';
    return kExitWriteFailure;
  }
}
