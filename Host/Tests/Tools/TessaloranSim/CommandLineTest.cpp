// The command line: what --help and --version print, the one line of a bad
// command line, and the exit status of a driver image that cannot be loaded.
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;

// Help that was asked for is a success: it goes to standard output with status 0 and leaves
// standard error empty. The mentions are fragments, so the wording around them can change freely.
TEST(CommandLine, HelpDocumentsEveryOptionWithAnExample) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> mentions;
  };
  for (const Case& help :
       {Case{{"--help"}, {"--image", "--version", "run", "demo", "Exit status", "Examples:"}},
        Case{{"run", "--help"}, {"FILE", "--store", "standard input", "Scenario language", "Output lines", "Example:"}},
        Case{{"demo", "--help"}, {"--print-scenario", "# COMMAND", "Examples:"}}}) {
    SCOPED_TRACE(help.arguments.front() + " " + help.arguments.back());
    SimulatorRun run = RunSimulator(help.arguments);

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    for (const std::string& mention : help.mentions) {
      EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
    }
  }
}

// The option works with and without a subcommand, and run --version does not ask for the FILE that
// run otherwise requires.
TEST(CommandLine, VersionPrintsThePackageVersion) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--version"}, {"run", "--version"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    SimulatorRun run = RunSimulator(arguments);

    EXPECT_EQ(run.exitStatus, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The version number after it is left open and need not be updated here.
    EXPECT_EQ(run.out.rfind("tessaloran-sim (TessaloranPkg) ", 0), 0u) << run.out;
    EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Each usage error is the one line --help documents, saying what is wrong.
TEST(CommandLine, UsageErrorsAreOneLineThatSaysWhatIsWrong) {
  // The hint depends on how far the command line was understood. Once run or demo is recognised,
  // the hint names that subcommand's help; before that, as with foo, it names the general one.
  const std::string kHint = "; see 'tessaloran-sim --help'";
  const std::string kRunHint = "; see 'tessaloran-sim run --help'";
  const std::string kDemoHint = "; see 'tessaloran-sim demo --help'";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // In the row with x.so the unknown subcommand is reported and the image is not mentioned, so the
  // command line is judged before the image matters. An option without its value and an option
  // that belongs to the other subcommand are errors too.
  for (const Case& usage : {
           Case{{}, "a subcommand is required ('run' or 'demo')" + kHint},
           Case{{"foo"}, "unknown subcommand 'foo' (expected 'run' or 'demo')" + kHint},
           Case{{"--image", "x.so", "frobnicate", "-"},
                "unknown subcommand 'frobnicate' (expected 'run' or 'demo')" + kHint},
           Case{{"--bogus"}, "unknown option '--bogus'" + kHint},
           Case{{"--image"}, "--image: 1 required PATH missing" + kHint},
           Case{{"run"}, "run: FILE is required" + kRunHint},
           Case{{"run", "a", "b"}, "unexpected argument 'b' for 'run'" + kRunHint},
           Case{{"run", "--bogus", "-"}, "unknown option '--bogus' for 'run'" + kRunHint},
           Case{{"run", "-", "--store"}, "run: --store: 1 required FILE missing" + kRunHint},
           Case{{"demo", "--store", "x"}, "unknown option '--store' for 'demo'" + kDemoHint},
           Case{{"demo", "run"}, "unexpected argument 'run' for 'demo'" + kDemoHint},
       }) {
    SCOPED_TRACE(testing::PrintToString(usage.arguments));
    SimulatorRun run = RunSimulator(usage.arguments);

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessaloran-sim: " + usage.message + "\n");
  }
}

// Each form ends in a newline, so it must close its line in the help text. Without that, the plain
// MESSAGE form would also be found inside the longer one that adds the hint.
TEST(CommandLine, HelpShowsEachDiagnosticFormAsItIsPrinted) {
  SimulatorRun help = RunSimulator({"--help"});

  for (const char* form : {"tessaloran-sim: MESSAGE\n", "tessaloran-sim: FILE:LINE: MESSAGE\n",
                           "tessaloran-sim: FILE: cannot read: REASON\n",
                           "tessaloran-sim: MESSAGE; see 'tessaloran-sim [SUBCOMMAND] --help'\n"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
}

// Status 1 sets an unusable driver image apart from bad input and usage errors, which exit with 2.
TEST(CommandLine, DriverImageThatCannotBeLoadedExitsOneAndKeepsTheStore) {
  ScratchDirectory directory;
  const std::string storeText = "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01\n";
  std::filesystem::path store = directory.Write("platform.store", storeText);
  // This file can be read but is not a shared object, while the missing one fails earlier; both
  // must end the same way.
  std::filesystem::path notAnImage = directory.Write("driver.so", "not an image");
  std::filesystem::path missing = directory.Path() / "missing.so";

  for (const std::filesystem::path& image : {notAnImage, missing}) {
    SCOPED_TRACE(image);
    // The image may be named before the subcommand or after it, and for demo as well as run.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--image", image.string(), "run", "--store", store.string(), "-"},
                                               {"run", "--image", image.string(), "-"},
                                               {"demo", "--image", image.string()}}) {
      // The scenario holds a valid boot line, so empty output shows that nothing ran without the
      // driver.
      SimulatorRun run = RunSimulator(arguments, "boot\n");

      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      std::vector<std::string> err = Lines(run.err);
      ASSERT_EQ(err.size(), 1u) << run.err;
      // Only the prefix and the image's path are checked, since the rest of the message differs
      // between the two files.
      EXPECT_EQ(err[0].rfind("tessaloran-sim: ", 0), 0u) << err[0];
      EXPECT_NE(err[0].find(image.string()), std::string::npos) << err[0];
    }
  }
  // One check after the loops is enough, because a write by an earlier run would still show in the
  // file.
  EXPECT_EQ(ReadFile(store), storeText);
}

// When the image cannot even be read, the wording is fixed and ends in the system's reason. The
// sentence differs from the one for scenarios and stores, and so does the exit status, 1 instead
// of 2.
TEST(CommandLine, DriverImageThatCannotBeReadNamesTheReason) {
  ScratchDirectory directory;
  std::filesystem::path missing = directory.Path() / "missing.so";
  struct Case {
    std::filesystem::path image;
    std::string reason;
  };
  for (const Case& c : {Case{missing, "No such file or directory"}, Case{directory.Path(), "Is a directory"}}) {
    SCOPED_TRACE(c.reason);
    SimulatorRun run = RunSimulator({"demo", "--image", c.image.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "tessaloran-sim: cannot read driver image " + c.image.string() + ": " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace tessaloran::sim_tests
