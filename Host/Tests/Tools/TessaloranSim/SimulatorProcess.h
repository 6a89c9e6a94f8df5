// Runs the built tessaloran-sim as a user would. The binary's path comes from
// the build.
#pragma once

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace tessaloran::sim_tests {

using test_support::ToolRun;

using SimulatorRun = ToolRun;

// `arguments` follow the program name; `input` is the process's standard
// input.
SimulatorRun RunSimulator(const std::vector<std::string>& arguments, const std::string& input = "");

// The same with standard output sent to `outputPath` (such as /dev/full);
// `out` of the result is then empty.
SimulatorRun RunSimulatorWithOutput(const std::string& outputPath, const std::vector<std::string>& arguments,
                                    const std::string& input = "");

}  // namespace tessaloran::sim_tests
