/*
 * Runs a program to its end with its standard input and error in files of a scratch directory,
 * then reads what it left there into a ToolRun. RunProgram is RunProgramWithOutput with an empty
 * output path, the one case in which standard output goes to the scratch directory too and is read
 * back.
 */
#include "ToolProcess.h"

#include <sstream>

#include "ScratchDirectory.h"
#include "SpawnedProcess.h"

namespace tessaloran::test_support {

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) {
  return RunProgramWithOutput(program, "", arguments, input);
}

// Standard streams go through files rather than pipes: nothing to drain
// while the process runs, whatever it prints.
ToolRun RunProgramWithOutput(const std::string& program, const std::string& outputPath,
                             const std::vector<std::string>& arguments, const std::string& input) {
  ScratchDirectory streams;
  SpawnOptions options;
  options.arguments = arguments;
  options.inputFile = streams.Write("stdin", input).string();
  options.closeOutput = outputPath == kClosedOutput;
  options.outputFile = outputPath.empty() ? (streams.Path() / "stdout").string() : outputPath;
  options.errorFile = (streams.Path() / "stderr").string();

  // The temporary lasts to the end of this statement, so Wait has returned before the files are
  // read.
  ProcessEnd end = SpawnedProcess(program, options).Wait();

  ToolRun run;
  // A tool ended by SIGKILL (9) gives 137.
  run.exitStatus = end.exitStatus ? *end.exitStatus : 128 + end.signal.value_or(0);
  if (outputPath.empty()) run.out = ReadFile(options.outputFile);
  run.err = ReadFile(options.errorFile);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessaloran::test_support
