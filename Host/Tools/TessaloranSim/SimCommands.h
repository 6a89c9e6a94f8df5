// The simulator's two subcommands, apart from their command-line syntax:
// each returns the process's exit status and writes only to the streams it is
// given.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "SmmCore.h"

namespace tessaloran::sim {

// Shown in diagnostics for a scenario read from standard input.
inline constexpr const char* kStandardInputName = "<stdin>";

struct RunOptions {
  std::string scenario;  // a path, or "-" for standard input
  std::optional<std::filesystem::path> store;
  std::filesystem::path image;
  MmCoreKind mmCore = MmCoreKind::kTraditional;
};

struct DemoOptions {
  bool printScenario = false;
  std::filesystem::path image;
  MmCoreKind mmCore = MmCoreKind::kTraditional;
};

int RunScenarioCommand(const RunOptions& options, std::ostream& out, std::ostream& err);
int RunDemoCommand(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tessaloran::sim
