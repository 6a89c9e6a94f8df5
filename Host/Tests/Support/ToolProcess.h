// Runs a built tool as a user would, and collects what it printed and how it
// exited.
#pragma once

#include <string>
#include <vector>

namespace tessaloran::test_support {

struct ToolRun {
  int exitStatus = -1;  // 128 + the signal for a tool that was killed
  std::string out;
  std::string err;
};

// `arguments` follow the program name; `input` is the process's standard
// input.
inline constexpr const char* kClosedOutput = "<closed>";

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input = "");

// The same with standard output sent to `outputPath` (such as /dev/full),
// or closed for kClosedOutput; `out` of the result is then empty.
ToolRun RunProgramWithOutput(const std::string& program, const std::string& outputPath,
                             const std::vector<std::string>& arguments, const std::string& input = "");

// The text split at newlines; a final newline does not start another line.
std::vector<std::string> Lines(const std::string& text);

}  // namespace tessaloran::test_support
