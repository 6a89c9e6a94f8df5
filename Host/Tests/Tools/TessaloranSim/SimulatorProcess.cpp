/*
 * Both functions bind the path the build defines for the simulator to a shared process runner and
 * hand back its result unchanged, so judging exit status is left to callers.
 */
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {

using test_support::RunProgram;
using test_support::RunProgramWithOutput;

SimulatorRun RunSimulator(const std::vector<std::string>& arguments, const std::string& input) {
  return RunProgram(TESSALORAN_SIM_PATH, arguments, input);
}

SimulatorRun RunSimulatorWithOutput(const std::string& outputPath, const std::vector<std::string>& arguments,
                                    const std::string& input) {
  return RunProgramWithOutput(TESSALORAN_SIM_PATH, outputPath, arguments, input);
}

}  // namespace tessaloran::sim_tests
