// The built fpconfig as a user runs it: help on the tool and on every
// subcommand, and command-line mistakes as one line with exit status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ToolProcess.h"

// POSIX leaves this declaration to the program. The writers started with posix_spawn below get the
// test's own environment through it.
extern char** environ;

namespace tessaloran::fpconfig_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::ToolRun;

const std::string kStatusGuid = "6FFDA036-D369-48D9-99A7-4BD7C3102D2C";

// The tool gets an empty standard input here. Tests that feed it data call RunProgram themselves.
ToolRun RunFpConfig(const std::vector<std::string>& arguments) {
  return test_support::RunProgram(TESSALORAN_FPCONFIG_PATH, arguments);
}

TEST(FpConfigCommandLine, HelpOnTheToolAndEverySubcommandHasAnExampleAndTheExitStatuses) {
  // The empty string stands for the tool itself: it adds no argument, so the run is plain
  // "--help", while "encode" gives "encode --help".
  for (const char* subcommand :
       {"", "encode", "decode", "table", "provision", "vars", "get", "set", "delete", "record"}) {
    SCOPED_TRACE(subcommand);
    std::vector<std::string> arguments{"--help"};
    if (*subcommand != 0) arguments.insert(arguments.begin(), subcommand);
    ToolRun help = RunFpConfig(arguments);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Example:\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(std::string("fpconfig ") + subcommand), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 success; 1 "), std::string::npos) << help.out;
  }
}

TEST(FpConfigCommandLine, MistakesAreOneLineAndExitTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  };
  // The last two cases name no subcommand's help, so their text ends without a "see ..." part. The
  // test creates no x.store: the provision messages are about the options alone.
  const Case cases[] = {
      {{},
       "fpconfig: a subcommand is required ('encode', 'decode', 'table', 'provision', 'vars', 'get', 'set', "
       "'delete' or 'record'); see 'fpconfig --help'\n"},
      {{"frobnicate"},
       "fpconfig: unknown subcommand 'frobnicate' (expected 'encode', 'decode', 'table', 'provision', "
       "'vars', 'get', 'set', 'delete' or 'record'); see 'fpconfig --help'\n"},
      {{"encode"}, "fpconfig: encode: --key is required; see 'fpconfig encode --help'\n"},
      {{"provision", "x.store", "--status", "1", "--locked"},
       "fpconfig: provision: --locked requires --key; see 'fpconfig provision --help'\n"},
      {{"provision", "x.store", "--status", "1", "--record", "00", "--key", "1"},
       "fpconfig: provision: --record excludes --key; see 'fpconfig provision --help'\n"},
      {{"provision", "x.store", "--status", "1"},
       "fpconfig: provision: give the record as --record HEX or as --key KEY [--locked ...]\n"},
      {{"encode", "--key", "0x12345678", "--encoding", "xor"},
       "fpconfig: --encoding: unknown encoding 'xor' (plain, permuted, or a number 0 to 255)\n"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ToolRun result = RunFpConfig(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(FpConfigCommandLine, EncodePrintsTheRecord) {
  ToolRun result = RunFpConfig({"encode", "--key", "0x12345678", "--locked"});
  EXPECT_EQ(result.exitStatus, 0);
  // The first four bytes are the encoded key 0xC0A4E287, lowest byte first; then come the flags
  // (01, locked) and the encoding (01, permuted). No --encoding is given, so this also fixes
  // permuted as the default.
  EXPECT_EQ(result.out, "87E2A4C00101\n");
}

// The store file around a command that writes it: a store it may not write
// is refused before anything changes, output that cannot be written fails
// the command and says that the store was written (its line is printed only
// once the write is on the device), and a symbolic link is followed
// to the file it names.
TEST(FpConfigCommandLine, WritingCommandsLeaveAStoreTheyCannotFinishAsItWas) {
  ScratchDirectory directory;
  const std::string stock = ReadFile("/usr/share/OVMF/OVMF_VARS_4M.fd");
  ASSERT_FALSE(stock.empty()) << "install Debian's ovmf package";
  // The empty second word is the place of the store path; each part below fills it in before its
  // run.
  std::vector<std::string> setStatus{"set", "", "OrvaneSecurityStatus", kStatusGuid, "01"};

  std::filesystem::path readOnly = directory.Write("read-only.fd", stock);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  setStatus[1] = readOnly.string();
  ToolRun refused = RunFpConfig(setStatus);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err,
            "fpconfig: " + readOnly.string() + ": the store file is read-only; it would not be written back\n");
  EXPECT_EQ(ReadFile(readOnly), stock);

  std::filesystem::path full = directory.Write("output-lost.fd", stock);
  setStatus[1] = full.string();
  // Each write to /dev/full fails with "no space left", while the store lies on an ordinary file
  // system. So only the report is lost, and the message has to tell the user that the change
  // itself was made.
  ToolRun lost = test_support::RunProgramWithOutput(TESSALORAN_FPCONFIG_PATH, "/dev/full", setStatus);
  EXPECT_EQ(lost.exitStatus, 1);
  EXPECT_EQ(lost.err, "fpconfig: cannot write the output (" + full.string() + " was written)\n");
  EXPECT_NE(RunFpConfig({"vars", full.string()}).out.find(":OrvaneSecurityStatus "), std::string::npos)
      << "the store is written before the line that reports it";

  std::filesystem::path target = directory.Write("target.fd", stock);
  std::filesystem::path link = directory.Path() / "link.fd";
  // A tool that renamed a new file over the given path would turn the link into a regular file and
  // leave the target unchanged. The two checks after the run catch one half of that each.
  std::filesystem::create_symlink(target, link);
  setStatus[1] = link.string();
  ToolRun followed = RunFpConfig(setStatus);
  EXPECT_EQ(followed.exitStatus, 0) << followed.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The whole output is compared, so the new variable must also be the only one listed for this
  // copy of the stock file.
  EXPECT_EQ(RunFpConfig({"vars", target.string()}).out,
            "var " + kStatusGuid + ":OrvaneSecurityStatus attrs=0x00000007 size=1\n");
}

// Twenty writers at once on one store: each one either writes its variable
// or is refused because the store is busy, and none is lost.
TEST(FpConfigCommandLine, ConcurrentWritersAreRefusedRatherThanLost) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("vars.fd", ReadFile("/usr/share/OVMF/OVMF_VARS_4M.fd"));
  constexpr int kWriters = 20;
  std::vector<pid_t> writers;
  std::vector<std::string> errors;
  // All writers are started before the first is waited for, so that their runs can overlap;
  // waiting inside this loop would put them one after another and test nothing.
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each writer has its own error file, so a refusal can be matched to the writer that got it.
    errors.push_back((directory.Path() / ("err-" + std::to_string(writer))).string());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{TESSALORAN_FPCONFIG_PATH,          "set",       store.string(),
                                   "Writer" + std::to_string(writer), kStatusGuid, "01"};
    // The extra element stays null and ends the list, as posix_spawn requires: six words make
    // seven pointers. The pointers lead into the strings of words, which must therefore stay
    // unchanged until the spawn call has returned.
    std::vector<char*> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, so zero is the success
    // to compare with.
    ASSERT_EQ(posix_spawn(&pid, TESSALORAN_FPCONFIG_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    writers.push_back(pid);
  }
  std::string listing;
  int written = 0;
  std::vector<int> statuses;
  // Waiting in the order of starting keeps statuses, errors and the writer numbers on the same
  // index, whichever process ends first. A writer killed by a signal is recorded as -1, which is
  // neither of the statuses accepted below and so fails the test.
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  // The store is listed only after every writer has ended, so no write can still be under way and
  // the listing itself does not compete with one.
  listing = RunFpConfig({"vars", store.string()}).out;
  for (int writer = 0; writer < kWriters; ++writer) {
    SCOPED_TRACE("writer " + std::to_string(writer));
    // The colon and the space enclose the whole name: without the space, "Writer1" would also be
    // found in "Writer10" to "Writer19".
    bool listed = listing.find(":Writer" + std::to_string(writer) + " ") != std::string::npos;
    if (statuses[writer] == 0) {
      ++written;
      EXPECT_TRUE(listed) << "a write that succeeded was lost";
    } else {
      EXPECT_EQ(statuses[writer], 1);
      EXPECT_FALSE(listed);
      EXPECT_EQ(ReadFile(errors[writer]).rfind("fpconfig: " + store.string() + ": in use by another process", 0), 0u)
          << ReadFile(errors[writer]);
    }
  }
  // Without this, a run in which every writer was refused would pass.
  EXPECT_GT(written, 0);
}

// A write that cannot reach the disk (here the file-size limit stands for a
// full disk) prints no line for it, fails, and leaves the store as it was.
TEST(FpConfigCommandLine, NoLineIsPrintedForAWriteThatFailed) {
  ScratchDirectory directory;
  // The content is 18 + 1000 + 1 = 1019 bytes, just under the limit of 1024 set below, so the
  // store can be created at this size but has only five bytes left to grow.
  std::string content = "# a board's store\n" + std::string(1000, '#') + "\n";
  std::filesystem::path store = directory.Write("board.store", content);
  // In bash, ulimit -f counts units of 1024 bytes. Going past the limit raises SIGXFSZ, which
  // would kill the tool; a signal ignored by the shell stays ignored after exec, so the write
  // fails with "File too large" instead. Because of exec, the exit status is the tool's own.
  std::string command = "ulimit -f 1; trap '' XFSZ; exec \"$0\" provision \"$1\" --status 1 --key 0x12345678";

  // After -c and its command, bash takes the next argument as $0 and the one after it as $1: here
  // the tool and the store.
  ToolRun run = test_support::RunProgram("/bin/bash", {"-c", command, TESSALORAN_FPCONFIG_PATH, store.string()});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fpconfig: " + store.string() + ": cannot write: File too large\n");
  EXPECT_EQ(ReadFile(store), content);
}

// Data comes from the command line, from standard input as hex (a dmpstore
// listing pasted in), or from a file as bytes.
TEST(FpConfigCommandLine, SetTakesDataFromStandardInputOrAFile) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("vars.fd", ReadFile("/usr/share/OVMF/OVMF_VARS_4M.fd"));
  const std::string guid = "01234567-89AB-CDEF-0123-456789ABCDEF";
  const std::string dump =
      "Variable NV+BS '01234567-89AB-CDEF-0123-456789ABCDEF:Pasted' DataSize = 0x03\n"
      "  00000000: 41 42 43                                         *ABC*\n";

  // Only the rows after the "Variable" heading are passed on. The "-" in the place of the data
  // selects standard input, read as hex text: offset and text column are dropped, and 41 42 43 are
  // stored as three bytes.
  ToolRun pasted = test_support::RunProgram(TESSALORAN_FPCONFIG_PATH, {"set", store.string(), "Pasted", guid, "-"},
                                            dump.substr(dump.find('\n') + 1));
  EXPECT_EQ(pasted.exitStatus, 0) << pasted.err;
  // The length has to be given, because the literal starts with a zero byte and would otherwise
  // make an empty string. The final newline is data as well and must come back as 0A.
  std::filesystem::path blob = directory.Write("blob.bin", std::string("\x00\xFF\n", 3));
  ToolRun fromFile = RunFpConfig({"set", store.string(), "Blob", guid, "--data-file", blob.string()});
  EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.err;
  // With --data-file, "-" also means standard input, but its bytes are taken as they are: the
  // single byte 0x01 is stored, not parsed as hex. This variable needs no GUID.
  ToolRun known = test_support::RunProgram(TESSALORAN_FPCONFIG_PATH,
                                           {"set", store.string(), "OrvaneSecurityStatus", "--data-file", "-"}, "\x01");
  EXPECT_EQ(known.exitStatus, 0) << known.err;

  EXPECT_EQ(RunFpConfig({"get", store.string(), "Pasted", guid}).out,
            "var " + guid + ":Pasted attrs=0x00000007 size=3\ndata 414243\n");
  EXPECT_EQ(RunFpConfig({"get", store.string(), "Blob", guid}).out,
            "var " + guid + ":Blob attrs=0x00000007 size=3\ndata 00FF0A\n");
  // The data line is the last one printed; the line before it, with GUID and attributes, is not
  // checked here.
  EXPECT_EQ(Lines(RunFpConfig({"get", store.string(), "OrvaneSecurityStatus"}).out).back(), "data 01");

  ToolRun both = RunFpConfig({"set", store.string(), "Blob", guid, "01", "--data-file", blob.string()});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_EQ(both.err, "fpconfig: set: give the data as HEX or --data-file FILE, not both\n");
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
