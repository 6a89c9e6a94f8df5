// fpconfig: the FP configuration record tool. Encodes and decodes the record
// with the driver's own definitions, and provisions and edits the variables
// of a store: a tessaloran-sim text store or an EDK II NV variable-store
// image such as OVMF_VARS.fd. The command line lives here; what the
// subcommands do is in FpConfigCommands.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FpConfigCommands.h"

namespace {

using namespace tessaloran::fpconfig;

// Shown by the tool's help and by every subcommand's.
constexpr const char* kExitStatusText = R"(
Exit status: 0 success; 1 the store is in use by another program, or the
store or the output could not be written (the store is then as it was,
unless the message says it was written); 2 bad input: an argument, a store's
content or format, a damaged store, a change the store cannot take (one line
"fpconfig: message" on standard error; no store is changed); 3 get or delete
of a variable the store does not hold.)";

// Only the tool's own help carries this text, with the exit statuses appended when the parser is
// set up; each subcommand shows a footer of its own instead.
constexpr const char* kToolFooter = R"(
Stores: a store is a tessaloran-sim text store (one variable a line, NAME GUID
ATTRS HEX) or an EDK II NV variable-store firmware volume such as Debian's
/usr/share/OVMF/OVMF_VARS_4M.fd; fpconfig tells them apart by content. An
image is changed as the firmware's variable driver changes it: the old copy of
a variable is marked deleted and the new one appended, and a full store is
compacted. A store must be a regular file (a symbolic link is followed to
its file; a device, a FIFO or a socket is refused). Every command locks the
store as QEMU locks its drives, so that fpconfig, tessaloran-sim and a QEMU
using the file exclude each other: a store in use is refused. An image whose
variable area is damaged (no valid variable header where the variables end,
and bytes there that are not erased flash) is listed up to the damage by
vars, which then fails, and is never written. A command that writes a store
(provision, set, delete) refuses a store it could not write back before it
changes anything, writes the file in place (it keeps its inode, owner, group,
mode and hard links) and only when its content changes, and prints its lines
once the data is on the device; provision and set create a missing store as
a text store. "-" is no store.
An empty file is neither format, and a store holding a variable no firmware
store holds (no data, attributes 0, the append bit 0x40) is refused, in either
format.

Example:
  cp /usr/share/OVMF/OVMF_VARS_4M.fd vars.fd
  fpconfig provision vars.fd --status 1 --key 0x12345678 --locked
  fpconfig vars vars.fd
)";

// Takes everything up to the end of the stream. The istreambuf_iterator pair hands over raw
// characters, where formatted input would skip white space and so lose bytes of a data file and
// the line breaks of a dump.
std::string ReadAll(std::istream& in) {
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes of a file, or of standard input for "-"; nullopt (errno set)
// when it cannot be read.
std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& path) {
  // An empty source ends as an empty vector, which is not the same as nullopt: the first is data
  // of no bytes, the second a failure that the caller reports through errno.
  std::string content;
  if (path == "-") {
    content = ReadAll(std::cin);
  } else {
    std::error_code ignored;
    // Opening a directory as a stream can succeed on some platforms and then yield no data, so a
    // directory is refused up front. No system call has failed at this point, hence errno is set
    // by hand. An error of the check itself is ignored, since the open below meets the same path
    // again.
    if (std::filesystem::is_directory(path, ignored)) {
      errno = EISDIR;
      return std::nullopt;
    }
    // Binary mode keeps the data as it is on platforms that would otherwise translate line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    content = ReadAll(in);
    if (in.bad()) return std::nullopt;
  }
  return std::vector<uint8_t>(content.begin(), content.end());
}

// 8-4-4-4-12 hex digits: the registry form of a GUID.
bool LooksLikeGuid(const std::string& word) {
  if (word.size() != 36) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23, and 32 digits with 4
    // dashes make the length of 36. A word of 36 digits without dashes is therefore data of 18
    // bytes, not a GUID.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // isxdigit is undefined for a negative value other than EOF, so a char must be widened through
    // unsigned char: the word comes from the command line and may hold UTF-8.
    if (dash ? word[i] != '-' : std::isxdigit(static_cast<unsigned char>(word[i])) == 0) return false;
  }
  return true;
}

// set's words after NAME: [GUID] [HEX]. One word is the GUID when it has a
// GUID's form, the data otherwise. Returns what is wrong, if anything.
std::optional<std::string> SplitSetWords(const std::vector<std::string>& words, bool dataFile,
                                         VariableOptions& options) {
  std::vector<std::string> rest = words;
  // Two words are GUID and data by position, whatever the first one looks like, so a mistyped GUID
  // stays in options.guid and is not taken for data. A single "00" fails the form test and stays
  // in rest. As the option takes two words at most, no more than one is left after this step.
  if (!rest.empty() && (rest.size() == 2 || LooksLikeGuid(rest.front()))) {
    options.guid = rest.front();
    rest.erase(rest.begin());
  }
  // What is left now can only be data. It must be absent with --data-file and present without it,
  // so a lone GUID with no file ends in the second message.
  if (dataFile && !rest.empty()) return "set: give the data as HEX or --data-file FILE, not both";
  if (!dataFile && rest.empty()) return "set: give the data as HEX (- for standard input) or --data-file FILE";
  if (!rest.empty()) options.data = rest.front();
  return std::nullopt;
}

// Adds the record-field options of encode and provision.
void AddRecordOptions(CLI::App* command, RecordOptions& options, CLI::Option** key) {
  *key = command
             ->add_option("--key", options.key,
                          "The plain 32-bit lock key, in hex after 0x (a single digit may go without; 12345678 is "
                          "refused, not read "
                          "in decimal)")
             ->type_name("KEY");
  // The key option has to exist before this point, because the other field options are tied to it:
  // each is refused unless --key is given too. Later code can therefore test --key alone to learn
  // whether a record was described by its fields.
  command->add_flag("--locked", options.locked, "Set FP_CONFIG_FLAG_LOCKED (Flags bit 0)")->needs(*key);
  command->add_flag("--secondary", options.secondary, "Set FP_CONFIG_FLAG_SECONDARY (Flags bit 1)")->needs(*key);
  command
      ->add_option("--flags", options.flags,
                   "Flags byte to start from (0-0xFF); --locked and --secondary add their bits; bits 2-7 mean "
                   "nothing to the driver and are kept by it")
      ->capture_default_str()
      ->type_name("N")
      ->needs(*key);
  // As with --flags, the default shown in the help is read from the options object at this moment,
  // so a value assigned to it later would not appear there.
  command
      ->add_option("--encoding", options.encoding,
                   "Encoding byte: plain (0, the key stored as is), permuted (1, each key byte bit-permuted by "
                   "the key bit table) or a number 0-255 (others store the key unchanged)")
      ->capture_default_str()
      ->type_name("ENC")
      ->needs(*key);
}

// Declares the whole command line, parses it, then hands the filled options to the one command
// that was named and returns its exit status. Rules the parser is not given, such as needing one
// of two sources, are checked after the parse and before the command runs.
int RunCommandLine(int argc, char** argv) {
  CLI::App app{
      "The FP configuration record tool: encodes and decodes the record the Tessaloran SMI services "
      "driver keeps, and provisions and edits the variables of a store.",
      "fpconfig"};
  app.footer(std::string(kToolFooter) + kExitStatusText);
  app.require_subcommand(1);
  tessaloran::command_line::AddVersionFlag(app);

  // The parser keeps references to the variables bound from here on and writes to them while
  // parsing. They must outlive the parse, and until then they hold nothing but their defaults.
  RecordOptions encode;
  CLI::App* encodeCommand = app.add_subcommand("encode",
                                               "Print the six record bytes as hex, as a platform "
                                               "component must write them");
  CLI::Option* encodeKey = nullptr;
  AddRecordOptions(encodeCommand, encode, &encodeKey);
  // Required for encode only. Provision shares the same options but leaves --key optional, because
  // --record can take its place.
  encodeKey->required();
  encodeCommand->footer("\nExample:\n  $ fpconfig encode --key 0x12345678 --locked\n  87E2A4C00101\n");

  DecodeOptions decode;
  CLI::App* decodeCommand =
      app.add_subcommand("decode", "Print every field of a record, given or stored, and what the driver loads from it");
  CLI::Option* decodeHexOption =
      decodeCommand->add_option("HEX", decode.hex,
                                "The record bytes in hex, two digits each (any length; spaced "
                                "or as dmpstore and efivar print them, too)");
  CLI::Option* decodeStoreOption =
      decodeCommand->add_option("--store", decode.store, "Decode the record variable of this store instead")
          ->type_name("STORE");
  // The parser refuses both sources together. It accepts neither, so that case is caught ahead of
  // DecodeCommand.
  decodeHexOption->excludes(decodeStoreOption);
  decodeCommand->add_flag("--json", decode.json, "Print one JSON object instead of the lines");
  decodeCommand->footer(
      "\nExample:\n  $ fpconfig decode 87E2A4C00101\n  record 87E2A4C00101 (6 bytes)\n"
      "  key stored=0xC0A4E287 plain=0x12345678\n  flags 0x01 locked=1 secondary=0 other=0x00\n"
      "  encoding 0x01 permuted\n  driver lock=1 secondary=0 key=0x12345678\n"
      "  $ fpconfig decode --store vars.fd --json\n");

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
  // Excluding --key is enough to keep --record apart from all the field options, since those need
  // --key: --record with --locked fails for lack of a key, and adding the key runs into this
  // exclusion.
  provisionRecordOption->excludes(provisionKey);
  // The text waits in a local and is copied to provision.attributes only if the option was given,
  // so that the command sees that member untouched otherwise. The --attrs of set is handled the
  // same way.
  std::string provisionAttributes;
  CLI::Option* provisionAttributesOption =
      provisionCommand
          ->add_option("--attrs", provisionAttributes,
                       "Attributes of both variables, when new (NV 0x1, BS 0x2, RT 0x4; NV and BS always; default "
                       "0x7); an existing variable keeps its own, and other --attrs are refused")
          ->type_name("N");
  provisionCommand->add_flag("--force", provision.force,
                             "Replace the variables when the store holds them already (refused otherwise)");
  provisionCommand->footer(
      "\nExample:\n  $ fpconfig provision vars.fd --status 1 --key 0x12345678 --locked\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n");

  VarsOptions vars;
  CLI::App* varsCommand =
      app.add_subcommand("vars", "List the live variables of a store, one line each, in store order");
  varsCommand->add_option("STORE", vars.store, "The store file")->required();
  varsCommand->add_flag("--json", vars.json, "Print one JSON object instead of the lines");
  varsCommand->footer(
      "\nOutput: var GUID:NAME attrs=0xAAAAAAAA size=N (NAME with spaces and control characters escaped as "
      "\\xHH)\n\nExample:\n  $ fpconfig vars vars.fd\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n");

  // Shared by get and delete, which take the same three positional arguments. The set command
  // can't use it, as its optional GUID is followed by optional data.
  auto addVariableArguments = [](CLI::App* command, VariableOptions& options) {
    command->add_option("STORE", options.store, "The store file")->required();
    command->add_option("NAME", options.name, "The variable name (UTF-8)")->required();
    command->add_option("GUID", options.guid,
                        "The vendor GUID, registry form (8-4-4-4-12 hex digits); not needed for "
                        "OrvaneSecurityStatus and OrvaneTessaloranFpConfig");
  };

  VariableOptions get;
  CLI::App* getCommand = app.add_subcommand("get", "Print one variable: its listing line, then its data as hex");
  addVariableArguments(getCommand, get);
  getCommand->add_flag("--json", get.json, "Print one JSON object instead of the lines");
  getCommand->footer(
      "\nExample:\n  $ fpconfig get vars.fd OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n"
      "  data 87E2A4C00101\n  $ fpconfig get vars.fd OrvaneTessaloranFpConfig --json\n");

  VariableOptions set;
  // GUID and HEX may each be left out, and positional arguments are filled from the left, so with
  // two separate options a lone HEX would land in the GUID. Both go into one list of up to two
  // words instead, and SplitSetWords tells them apart after the parse.
  std::vector<std::string> setWords;
  std::string setDataFile;
  CLI::App* setCommand = app.add_subcommand("set", "Add or replace one variable");
  setCommand->add_option("STORE", set.store, "The store file")->required();
  setCommand->add_option("NAME", set.name, "The variable name (UTF-8)")->required();
  setCommand
      ->add_option("[GUID] [HEX]", setWords,
                   "The vendor GUID (not needed for OrvaneSecurityStatus and OrvaneTessaloranFpConfig), then the "
                   "data in hex: contiguous, spaced, or dump lines as dmpstore and efivar print them; - reads them "
                   "from standard input")
      ->expected(0, 2);
  CLI::Option* setDataFileOption =
      setCommand->add_option("--data-file", setDataFile, "Take the data bytes from this file (- for standard input)")
          ->type_name("FILE");
  std::string setAttributes;
  CLI::Option* setAttributesOption =
      setCommand
          ->add_option("--attrs", setAttributes,
                       "Attributes of a new variable (NV 0x1, BS 0x2, RT 0x4; NV and BS always; default 0x7); an "
                       "existing variable keeps its own, and other --attrs are refused")
          ->type_name("N");
  setCommand->footer(
      "\nExample:\n  $ fpconfig set vars.fd OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 00\n"
      "  var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1\n"
      "  $ fpconfig set vars.fd OrvaneSecurityStatus 01\n"
      "  $ fpconfig set vars.fd Blob 01234567-89AB-CDEF-0123-456789ABCDEF --data-file blob.bin\n");

  VariableOptions remove;
  CLI::App* deleteCommand = app.add_subcommand("delete", "Delete one variable");
  addVariableArguments(deleteCommand, remove);
  deleteCommand->footer(
      "\nExample:\n  $ fpconfig delete vars.fd OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C\n");

  RecordUpdateOptions update;
  std::string updateLockKey;
  // Two flags carry one three-way choice: set the bit, clear it, or leave it alone when neither is
  // given. One bool could not express the last, so they are joined into update.secondary after the
  // parse; the exclusion below rules out both at once.
  bool updateSecondary = false;
  bool updateNoSecondary = false;
  CLI::App* recordCommand = app.add_subcommand(
      "record", "Set or clear the lock and the secondary flag of the record a store holds, in one write");
  recordCommand->add_option("STORE", update.store, "The store file")->required();
  CLI::Option* lockOption =
      recordCommand->add_option("--lock", updateLockKey, "Set the lock with this plain key (hex after 0x)")
          ->type_name("KEY");
  // With this exclusion update never asks for a new lock key and a cleared lock in the same write.
  recordCommand->add_flag("--unlock", update.unlock, "Clear the lock (the key stays, as the driver leaves it)")
      ->excludes(lockOption);
  CLI::Option* secondaryOption =
      recordCommand->add_flag("--secondary", updateSecondary, "Set FP_CONFIG_FLAG_SECONDARY");
  recordCommand->add_flag("--no-secondary", updateNoSecondary, "Clear FP_CONFIG_FLAG_SECONDARY")
      ->excludes(secondaryOption);
  recordCommand->footer(
      "\nThe key keeps the record's encoding, the variable its attributes, other flag bits stay. Prints the "
      "listing line and the flags (never the key).\n\nExample:\n"
      "  $ fpconfig record vars.fd --unlock --secondary\n"
      "  var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n"
      "  flags 0x02 locked=0 secondary=1 other=0x00\n");

  // The filter makes the library return every declared subcommand; the call without one lists just
  // those already parsed, which are none yet. The loop has to come after the last footer is set,
  // or that footer would replace the joined text, and before the parse, so that the help has it.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    command->footer(command->get_footer() + kExitStatusText);
  }
  // A value means that the run ends here with that status; nullopt lets it go on to the chosen
  // command.
  if (std::optional<int> exit = tessaloran::command_line::ParseCommandLine(app, argc, argv, std::cout, std::cerr)) {
    return *exit;
  }

  // A command or an option of the parser converts to true when it was given on the command line,
  // which is what the tests from here on rely on.
  if (*encodeCommand) return EncodeCommand(encode, std::cout, std::cerr);
  if (*decodeCommand) {
    if (decodeHexOption->count() == 0 && decodeStoreOption->count() == 0) {
      std::cerr << ErrorLine("decode: give the record as HEX or --store STORE") << '\n';
      return kExitInputError;
    }
    // The text is taken whole, line breaks included, so that the lines of a pasted dump stay
    // separate. With --store the hex member keeps its default and standard input is left alone.
    if (decode.hex == "-") decode.hex = ReadAll(std::cin);
    return DecodeCommand(decode, std::cout, std::cerr);
  }
  if (*tableCommand) return TableCommand(std::cout, std::cerr);
  if (*provisionAttributesOption) provision.attributes = provisionAttributes;
  if (*setAttributesOption) set.attributes = setAttributes;
  if (*provisionCommand) {
    // The parser has excluded --record with --key, so the order of these tests does not matter,
    // and exactly one of provision.record and provision.fields is filled when ProvisionCommand is
    // called.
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
  if (*varsCommand) return VarsCommand(vars, std::cout, std::cerr);
  if (*getCommand) return GetCommand(get, std::cout, std::cerr);
  if (*setCommand) {
    // This comes before any data is read, so that a mistake in the words is reported at once
    // instead of after waiting for standard input. It also fills set.guid and set.data, which the
    // steps below depend on.
    if (std::optional<std::string> mistake = SplitSetWords(setWords, setDataFileOption->count() > 0, set)) {
      std::cerr << ErrorLine(*mistake) << '\n';
      return kExitInputError;
    }
    if (setDataFileOption->count() > 0) {
      std::optional<std::vector<uint8_t>> bytes = ReadDataFile(setDataFile);
      if (!bytes) {
        std::cerr << ErrorLine("--data-file: " + setDataFile + ": cannot read: " + std::strerror(errno)) << '\n';
        return kExitInputError;
      }
      // Bytes of a file are passed on as they are, while set.data holds hex text. SplitSetWords
      // has refused the two together, so a "-" given as HEX can't compete with --data-file for
      // standard input.
      set.rawData = std::move(bytes);
    } else if (set.data == "-") {
      set.data = ReadAll(std::cin);
    }
    return SetCommand(set, std::cout, std::cerr);
  }
  if (*recordCommand) {
    if (!updateLockKey.empty()) update.lockKey = updateLockKey;
    // If neither test holds, update.secondary keeps its initial value, which stands for no change
    // to the flag.
    if (updateSecondary) update.secondary = true;
    if (updateNoSecondary) update.secondary = false;
    return UpdateRecordCommand(update, std::cout, std::cerr);
  }
  // The parser demands one subcommand and the others have returned by now, so this one is delete.
  // A new subcommand needs its own test above this line; without it, naming that subcommand would
  // end up here and run DeleteCommand.
  return DeleteCommand(remove, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  tessaloran::command_line::ReserveStandardStreams();
  try {
    // RunCommandLine is evaluated first, being an argument, so FinishOutput gets its status once
    // the command has printed its lines, and what FinishOutput returns becomes the exit status.
    return tessaloran::command_line::FinishOutput("fpconfig", RunCommandLine(argc, argv));
  } catch (const std::exception& error) {
    // Standard exceptions that no command has handled, running out of memory among them, end as
    // one error line and a status instead of terminating the program.
    std::cerr << ErrorLine(error.what()) << '\n';
    return kExitWriteFailure;
  }
}
