/*
 * Turns a command line into one function call or one read of the two variables. RunTessaloranSmi
 * first builds the CLI11 parser, with the options bound to its local variables, and the parse
 * fills them. The code after the parse finds the subcommand used, adds the function number, the
 * key and the environment's SMI value where they apply, and hands over to RunCall or RunRecord.
 * Bad input found on the way returns a usage status before RunCall is reached.
 */
#include "TessaloranSmi.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "Commands.h"
#include "ExitStatus.h"
#include "KeyInput.h"
#include "NumberText.h"
#include "UsageError.h"

namespace tessaloran::os {
namespace {

using usage::UsageErrorMessage;
using usage::WithHelpHint;

constexpr const char* kProgram = "tessaloran-smi";
constexpr const char* kSwSmiVariable = "TESSALORAN_SW_SMI";

// A raw string, so the \n in the printf example is shown as typed. The text repeats values held
// elsewhere, such as 0xE6 from kDefaultSwSmiValue and the lock file's path, so a change to one of
// them must be made here too.
constexpr const char* kToolFooter = R"(
Calls: each call loads RAX (the software SMI value), RBX (the signature
0x4C4C414346494D53, "SMIFCALL"), RCX (the function) and RDX (the incoming
Result, then Argument), writes AL to the APM control port 0xB2, and reads RBX
(the call's status) and RAX (the Result word). RBX still holding the
signature means nothing answered. It needs root, or CAP_SYS_RAWIO, and a
kernel that is not in lockdown. One call at a time on the machine: a call
takes an exclusive lock on /run/tessaloran-smi.lock, waits up to 5 s for it,
and runs pinned to one CPU (the one it started on, or --cpu N). A call that
no handler ran for (EFI_ACCESS_DENIED: another CPU raised a call in the same
SMI; EFI_ALREADY_STARTED; or no answer at all) is raised again, up to --tries
SMIs in all, with a growing, jittered pause after a refusal.

The software SMI value is the platform's PcdSmiFunctionSwSmiValue: --sw-smi,
else $TESSALORAN_SW_SMI, else 0xE6, the package's default. A value the
platform gives to another SMI handler calls that handler: take the value from
the platform's build, never guess it. Numbers are decimal or hex with 0x.

Keys: lock and unlock read the key from standard input, or from the file
--key-file names, never from the command line, where every user of the
machine can read it in /proc. The record's key is shown only with --show-key.

Exit status: 0 done (the lock set or released, the flag set or cleared, the
query or the record read); 1 answered with an error status (EFI_DEVICE_ERROR:
the record could not be written; EFI_NOT_FOUND: no such function); 2 bad
command line, key or CPU; 3 no access to port 0xB2 (not root, no
CAP_SYS_RAWIO, kernel lockdown); 4 no answer; 5 refused on every try; 6
another caller kept the lock file; 7 UNAVAILABLE (the security status was not
1 at boot); 8 lock: already LOCKED, the key kept; 9 unlock: NOT_LOCKED; 10
unlock: KEY_MISMATCH; 11 no efivarfs; 12 a variable is missing; 13 a
variable's file could not be read; 14 the answer could not be written to
standard output (the call was made). Errors are one line "tessaloran-smi:
message" on standard error.

Examples:
  tessaloran-smi query
  printf '0x12345678\n' | tessaloran-smi lock
  tessaloran-smi unlock --key-file /root/tessaloran.key
  tessaloran-smi --version
)";

// Decimal or 0x hex, `minimum` to `maximum`; the option then reads decimal.
CLI::Validator Number(uint64_t minimum, uint64_t maximum, const std::string& range) {
  // CLI11 runs this on the argument's text: a returned message refuses it, an empty one accepts
  // it, and the option converts the text as it is left here.
  return CLI::Validator(
      [minimum, maximum, range](std::string& text) -> std::string {
        std::optional<uint64_t> value = number_text::ParseNumber(text, maximum).value;
        if (!value || *value < minimum) return "'" + text + "' is not a number from " + range;
        // 0xE6 becomes 230 and 010 becomes 10, so the option's own conversion meets neither a hex
        // prefix nor a leading zero.
        text = std::to_string(*value);
        return "";
      },
      "");
}

// CPU_SETSIZE of glibc: the CPUs an affinity mask can name.
constexpr uint64_t kLastCpu = 1023;

// One instance serves every calling command. Their options write to the same fields, but each
// command has its own CLI::Option objects, so those are collected in lists.
struct CallOptions {
  unsigned cpu = 0;
  std::vector<CLI::Option*> cpuOptions;  // --cpu of each calling command
  std::vector<CLI::Option*> swSmiOptions;
  unsigned swSmi = kDefaultSwSmiValue;
  unsigned tries = RetryPolicy{}.tries;
  bool verbose = false;
};

// Binds the fields by reference, so options must outlive the parse. The defaults named in the help
// texts are literals and must be kept in step with the fields.
void AddCallOptions(CLI::App* command, CallOptions& options) {
  options.cpuOptions.push_back(
      command->add_option("--cpu", options.cpu, "Raise the SMI from CPU N (default: the CPU the call starts on)")
          ->type_name("N")
          ->transform(Number(0, kLastCpu, "0 to 1023")));
  options.swSmiOptions.push_back(
      command
          ->add_option("--sw-smi", options.swSmi,
                       "The platform's software SMI value (default $TESSALORAN_SW_SMI, else 0xE6)")
          ->type_name("VALUE")
          ->transform(Number(0, 0xFF, "0 to 0xFF")));
  command->add_option("--tries", options.tries, "At most this many SMIs for the call (default 5)")
      ->type_name("N")
      ->transform(Number(1, 100, "1 to 100"));
  command->add_flag("-v,--verbose", options.verbose,
                    "After the call, print the CPU, the SMIs raised, refused and unanswered, and the last SMI's "
                    "time on standard error");
}

// Asks the parser, not the value: --cpu 0 leaves the same 0 as no --cpu at all.
bool AnyGiven(const std::vector<CLI::Option*>& options) {
  return std::any_of(options.begin(), options.end(), [](const CLI::Option* option) { return option->count() > 0; });
}

// Reads the key of lock or unlock from the key file or standard input.
std::optional<uint32_t> Key(const std::string& keyFile, std::istream& in, std::string& error) {
  if (keyFile.empty() || keyFile == "-") return ReadKey(in, "standard input", error);
  std::ifstream file(keyFile);
  if (!file) {
    error = "cannot read the key file " + keyFile;
    return std::nullopt;
  }
  return ReadKey(file, "the key file " + keyFile, error);
}

std::string Example(const std::string& lines) { return "\nExample:\n" + lines; }

}  // namespace

int RunTessaloranSmi(const std::vector<std::string>& arguments, CallerSystem& system, std::istream& in,
                     std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Calls the SMI functions of the Tessaloran SMI services from Linux, and reads their two UEFI variables "
      "through efivarfs.",
      kProgram};
  app.footer(kToolFooter);
  // Exactly one subcommand must be given; the selection after the parse relies on this when it
  // takes raw as the case left over.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(kProgram) + " (TessaloranPkg) " TESSALORAN_PACKAGE_VERSION,
                       "Print the version and exit");

  // The call options are taken before the subcommand too, as the shell
  // tool takes them ("--cpu 1 query").
  CallOptions options;
  AddCallOptions(&app, options);
  // The options of raw write into request.call during the parse; for the other commands it is
  // filled afterwards.
  CallRequest request;
  std::string keyFile;

  CLI::App* query = app.add_subcommand("query", "Ask whether the lock is set (function 0x88)");
  AddCallOptions(query, options);
  query->footer(Example("  $ tessaloran-smi query\n  Function 0x88 Result 0x40000000 LOCKED Status EFI_SUCCESS\n"));

  // Sets up lock and unlock alike. Both bind the one keyFile, which works because a command line
  // selects only one of them. The app owns the returned command, so the pointer is valid as long
  // as app is.
  auto addKeyCommand = [&](const char* name, const char* description, const char* example) {
    CLI::App* command = app.add_subcommand(name, description);
    AddCallOptions(command, options);
    command->add_option("--key-file", keyFile, "Read the key from FILE rather than from standard input")
        ->type_name("FILE");
    // Words left over are refused after the parse: a key among them is
    // readable by every user in /proc, and is not repeated in the error.
    command->allow_extras();
    command->footer(Example(example));
    return command;
  };
  CLI::App* lock = addKeyCommand("lock", "Set the lock with a key read from standard input (function 0x85)",
                                 "  $ printf '0x12345678\\n' | tessaloran-smi lock\n"
                                 "  Function 0x85 Result 0x00000000 NONE Status EFI_SUCCESS\n");
  CLI::App* unlock = addKeyCommand("unlock", "Release the lock with a key read from standard input (function 0x87)",
                                   "  $ tessaloran-smi unlock --key-file /root/tessaloran.key\n"
                                   "  Function 0x87 Result 0x00000000 NONE Status EFI_SUCCESS\n");

  CLI::App* secondary = app.add_subcommand("secondary", "Set or clear the secondary flag (functions 0x8D, 0x8E)");
  // Without this, a bare "secondary" would parse and be taken for clear further down, where only
  // set is tested.
  secondary->require_subcommand(1);
  secondary->footer(Example("  tessaloran-smi secondary set\n  tessaloran-smi secondary clear\n"));
  CLI::App* secondarySet = secondary->add_subcommand("set", "Set the secondary flag (function 0x8D)");
  AddCallOptions(secondarySet, options);
  secondarySet->footer(
      Example("  $ tessaloran-smi secondary set\n  Function 0x8D Result 0x00000000 NONE Status EFI_SUCCESS\n"));
  CLI::App* secondaryClear = secondary->add_subcommand("clear", "Clear the secondary flag (function 0x8E)");
  AddCallOptions(secondaryClear, options);
  secondaryClear->footer(
      Example("  $ tessaloran-smi secondary clear\n  Function 0x8E Result 0x00000000 NONE Status EFI_SUCCESS\n"));

  CLI::App* raw = app.add_subcommand("raw", "Call any function number with Argument ARG and incoming Result RESULT");
  AddCallOptions(raw, options);
  // FN may use all 64 bits because RCX carries it whole; ARG and RESULT get 32 bits each because
  // they share RDX.
  raw->add_option("FN", request.call.function, "The function number")
      ->required()
      ->transform(Number(0, UINT64_MAX, "0 to 0xFFFFFFFFFFFFFFFF"));
  raw->add_option("ARG", request.call.argument, "The Argument word (default 0)")
      ->transform(Number(0, 0xFFFFFFFF, "0 to 0xFFFFFFFF"));
  raw->add_option("RESULT", request.call.result, "The incoming Result word (default 0)")
      ->transform(Number(0, 0xFFFFFFFF, "0 to 0xFFFFFFFF"));
  raw->footer(Example("  $ tessaloran-smi raw 0x42\n  Function 0x42 Result 0x00000000 NONE Status EFI_NOT_FOUND\n"));

  std::string efivarfs;
  bool showKey = false;
  CLI::App* record = app.add_subcommand("record", "Read and decode the two variables through efivarfs");
  record->add_flag("--show-key", showKey, "Also print the plain lock key and the record's bytes");
  record->add_option("--efivarfs", efivarfs, "Where efivarfs is mounted (default /sys/firmware/efi/efivars)")
      ->type_name("DIR");
  record->footer(
      Example("  $ tessaloran-smi record\n"
              "  OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\n"
              "  OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 PERMUTED "
              "LockKey HIDDEN\n"));

  // The parser takes the first word as the program's name, so one is put in front of the
  // arguments.
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<const char*> pointers(argv.size());
  // The pointers reach into argv's strings, so argv must stay unchanged until the parse is over.
  std::transform(argv.begin(), argv.end(), pointers.begin(), [](const std::string& word) { return word.c_str(); });
  // Help and version requests arrive as exceptions derived from ParseError, so their handlers must
  // come before its own; otherwise --version would end as a usage error.
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitDone;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kExitDone;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return kExitDone;
  } catch (const CLI::ParseError& error) {
    err << kProgram << ": " << UsageErrorMessage(app, error) << '\n';
    return kExitUsage;
  }

  // Reading the variables raises no SMI, so this returns before $TESSALORAN_SW_SMI is looked at,
  // and a bad value there does not stop it.
  if (record->parsed()) {
    std::filesystem::path root = efivarfs.empty() ? system.EfivarfsRoot() : std::filesystem::path(efivarfs);
    // Only the system's own directory is checked for a mount; one named with --efivarfs goes
    // straight to RunRecord.
    if (efivarfs.empty() && !system.EfivarfsMounted()) {
      return FailWith(out, err, kExitNoEfivarfs,
                      "efivarfs is not mounted on " + root.string() + " (mount -t efivarfs efivarfs " + root.string() +
                          "; not booted by UEFI if that fails)");
    }
    return RunRecord(root, showKey, out, err);
  }
  if (query->parsed()) {
    request.kind = CallKind::kQuery;
    request.call.function = SMI_FUNCTION_QUERY_LOCK;
  } else if (lock->parsed() || unlock->parsed()) {
    CLI::App* command = lock->parsed() ? lock : unlock;
    std::vector<std::string> extras = command->remaining();
    // Only the first leftover word is looked at. In "lock 0x12 --foo" that is 0x12, so the next
    // check answers and does not echo it, while "lock --foo" is reported as an unknown option. A
    // lone "-" is too short to count as one.
    if (!extras.empty() && extras.front().size() > 1 && extras.front()[0] == '-') {
      return FailWith(
          out, err, kExitUsage,
          WithHelpHint(*command, "unknown option '" + extras.front() + "' for '" + command->get_name() + "'"));
    }
    if (!extras.empty()) {
      return FailWith(out, err, kExitUsage,
                      WithHelpHint(*command, command->get_name() + ": the key is read from standard input or "
                                                                   "--key-file, not from the command line, where "
                                                                   "every user can read it"));
    }
    std::string keyError;
    // Read only once leftover words are ruled out, so a mistyped command does not wait on standard
    // input.
    std::optional<uint32_t> key = Key(keyFile, in, keyError);
    if (!key) return FailWith(out, err, kExitUsage, command->get_name() + ": " + keyError);
    request.kind = lock->parsed() ? CallKind::kLock : CallKind::kUnlock;
    request.call.function = lock->parsed() ? SMI_FUNCTION_SET_LOCK : SMI_FUNCTION_RELEASE_LOCK;
    request.call.argument = *key;
  } else if (secondary->parsed()) {
    request.kind = CallKind::kSecondary;
    request.call.function =
        secondarySet->parsed() ? SMI_FUNCTION_SET_SECONDARY_FLAG : SMI_FUNCTION_CLEAR_SECONDARY_FLAG;
  } else {
    request.kind = CallKind::kRaw;
  }
  // The option wins over the environment, wherever on the line it stands.
  const char* fromEnvironment = std::getenv(kSwSmiVariable);
  // A variable holding 0x1FF ends the run; it is neither cut to 0xFF nor replaced by the default,
  // since a wrong value can reach another SMI handler. With --sw-smi given, the variable is not
  // parsed at all.
  if (!AnyGiven(options.swSmiOptions) && fromEnvironment != nullptr) {
    std::optional<uint64_t> value = number_text::ParseNumber(fromEnvironment, 0xFF).value;
    if (!value) {
      return FailWith(out, err, kExitUsage,
                      std::string("$") + kSwSmiVariable + ": '" + fromEnvironment + "' is not a number from 0 to 0xFF");
    }
    options.swSmi = static_cast<unsigned>(*value);
  }
  CallSettings settings;
  // Keeps an explicit --cpu 0 apart from the default 0, which stands for the CPU the call starts
  // on.
  settings.cpuGiven = AnyGiven(options.cpuOptions);
  settings.cpu = options.cpu;
  // The cast loses nothing: option, environment and default all stay within 0xFF.
  settings.swSmi = static_cast<UINT8>(options.swSmi);
  settings.tries = options.tries;
  settings.verbose = options.verbose;
  // This status becomes the exit status, except that main replaces kExitDone when standard output
  // could not be written.
  return RunCall(request, settings, system, out, err);
}

}  // namespace tessaloran::os
