// The command line: what --help promises, and the exit statuses of a bad
// command line and of a driver image that cannot be loaded.
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

// Matches fragments only, so help wording may change freely. A new option isn't noticed by itself;
// add it to the mentions here.
TEST(CommandLine, HelpDocumentsEveryOption) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> mentions;
  };
  for (const Case& help : {Case{{"--help"}, {"--image", "run", "demo", "Exit status"}},
                           Case{{"run", "--help"}, {"FILE", "--store", "standard input"}},
                           Case{{"demo", "--help"}, {"--print-scenario", "# COMMAND"}}}) {
    // A one-word command line is both front and back, so plain --help is traced as "--help
    // --help"; an empty list would break this.
    SCOPED_TRACE(help.arguments.front() + " " + help.arguments.back());
    SimulatorRun run = RunSimulator(help.arguments);

    EXPECT_EQ(run.exitStatus, 0);
    for (const std::string& mention : help.mentions) {
      EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
    }
  }
}

TEST(CommandLine, UsageErrorsExitTwo) {
  // In order: no command, an unknown one, run without a scenario, run with one operand too many,
  // an unknown option, and run's --store given to demo.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"run"}, {"run", "a", "b"}, {"run", "--bogus", "-"}, {"demo", "--store", "x"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    SimulatorRun run = RunSimulator(arguments);

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST(CommandLine, DriverImageThatCannotBeLoadedExitsOneAndKeepsTheStore) {
  ScratchDirectory directory;
  const std::string storeText = "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01\n";
  std::filesystem::path store = directory.Write("platform.store", storeText);
  std::filesystem::path notAnImage = directory.Write("driver.so", "not an image");
  std::filesystem::path missing = directory.Path() / "missing.so";

  for (const std::filesystem::path& image : {notAnImage, missing}) {
    SCOPED_TRACE(image);
    // --image is tried before the command, after it, and with demo. Only the first row passes
    // --store, so only that one could touch the file.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--image", image.string(), "run", "--store", store.string(), "-"},
                                               {"run", "--image", image.string(), "-"},
                                               {"demo", "--image", image.string()}}) {
      SimulatorRun run = RunSimulator(arguments, "boot\n");

      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      std::vector<std::string> err = Lines(run.err);
      // Must stop here on a mismatch, since err[0] is read next and does not exist if stderr was
      // empty.
      ASSERT_EQ(err.size(), 1u) << run.err;
      // With start position 0, rfind can match only at the beginning, which makes this a prefix
      // check.
      EXPECT_EQ(err[0].rfind("tessaloran-sim: ", 0), 0u) << err[0];
      EXPECT_NE(err[0].find(image.string()), std::string::npos) << err[0];
    }
  }
  // Checked once, after all six runs.
  EXPECT_EQ(ReadFile(store), storeText);
}

}  // namespace
}  // namespace tessaloran::sim_tests
