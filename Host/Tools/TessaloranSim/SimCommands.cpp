#include "SimCommands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "DemoScenario.h"
#include "ExitStatus.h"
#include "InputError.h"
#include "OutputFormat.h"
#include "ScenarioRunner.h"
#include "SimulatedPlatform.h"
#include "StoreFile.h"
#include "StoreSnapshot.h"

namespace tessaloran::sim {
namespace {

// The scenario's stream: standard input for "-", otherwise the file, opened
// before the platform is set up so an unreadable file fails first.
class ScenarioSource {
 public:
  explicit ScenarioSource(const std::string& scenario) {
    if (scenario == "-") {
      name_ = kStandardInputName;
      return;
    }
    name_ = scenario;
    std::error_code error;
    if (std::filesystem::is_directory(scenario, error)) Fail(EISDIR);
    file_.open(scenario);
    if (!file_) Fail(errno);
  }

  std::istream& Stream() { return file_.is_open() ? static_cast<std::istream&>(file_) : std::cin; }
  const std::string& Name() const { return name_; }

 private:
  [[noreturn]] void Fail(int error) const { throw UnreadableSource(name_, std::strerror(error)); }

  std::string name_;
  std::ifstream file_;
};

int ReportInputError(const LocatedInputError& error, std::ostream& out, std::ostream& err) {
  out.flush();
  err << DiagnosticLine(error.Source(), error.Line(), error.what()) << '\n';
  return kExitInputError;
}

int ReportFailure(const std::exception& error, std::ostream& out, std::ostream& err) {
  out.flush();
  err << FailureLine(error.what()) << '\n';
  return kExitPlatformFailure;
}

}  // namespace

int RunScenarioCommand(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    std::vector<StoredVariable> loaded;
    if (options.store) loaded = ReadStoreFile(*options.store).value_or(std::vector<StoredVariable>{});
    ScenarioSource source(options.scenario);

    SimulatedPlatform platform(options.image);
    LoadStore(platform.Store(), loaded);
    ScenarioRunner runner(platform, out);
    runner.Run(source.Stream(), source.Name());
    out.flush();

    // Only a run that went to its end is written back: after an error the
    // file stays exactly as it was.
    if (options.store) WriteStoreFile(*options.store, CaptureStore(platform.Store(), loaded));
    return kExitSuccess;
  } catch (const LocatedInputError& error) {
    return ReportInputError(error, out, err);
  } catch (const std::exception& error) {
    return ReportFailure(error, out, err);
  }
}

int RunDemoCommand(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  if (options.printScenario) {
    out << DemoScenarioText();
    return kExitSuccess;
  }
  try {
    SimulatedPlatform platform(options.image);
    std::istringstream store{std::string(DemoStoreText())};
    LoadStore(platform.Store(), ParseStoreText(store, "<demo store>"));
    ScenarioRunner runner(platform, out, Echo::kOn);
    std::istringstream scenario{std::string(DemoScenarioText())};
    runner.Run(scenario, "<demo>");
    out.flush();
    return kExitSuccess;
  } catch (const LocatedInputError& error) {
    return ReportInputError(error, out, err);
  } catch (const std::exception& error) {
    return ReportFailure(error, out, err);
  }
}

}  // namespace tessaloran::sim
