#include "SimCommands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "DemoScenario.h"
#include "ExitStatus.h"
#include "InputError.h"
#include "NvImageVariableStorage.h"
#include "OutputFormat.h"
#include "ScenarioRunner.h"
#include "SimulatedPlatform.h"
#include "StoreFile.h"
#include "StoreSnapshot.h"
#include "TextStore.h"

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
    // A store that could not be written back is refused before anything runs.
    std::optional<storage::StoreFile> store;
    if (options.store) {
      store = storage::StoreFile::Open(*options.store, storage::StoreAccess::kUpdate,
                                       storage::MissingStore::kStartEmptyText);
    }
    ScenarioSource source(options.scenario);

    // An image is the platform's flash store itself: the variable service
    // writes it as upstream's writes flash, with its capacity, its reclaims
    // and its limits. A text store is loaded into memory and written back
    // from what the service holds at the end.
    SimulatedPlatform platform(options.image);
    platform.SetMmCore(options.mmCore);
    storage::NvStoreImage* image = store ? store->Store().Image() : nullptr;
    std::vector<storage::StoredVariable> loaded;
    if (image) {
      platform.Store().Configure(SettingsForImage(*image));
      platform.Store().UseNonVolatileStorage(std::make_unique<NvImageVariableStorage>(*image));
    } else if (store) {
      loaded = store->Store().Variables();
      LoadStore(platform.Store(), loaded);
    }
    ScenarioRunner runner(platform, out);
    runner.Run(source.Stream(), source.Name());
    out.flush();
    // Output that did not reach its reader (a full disk, a closed pipe) is a
    // failed run, and a failed run leaves the store as it was.
    if (!out) throw std::runtime_error("cannot write the output");

    // Only a run that went to its end is written back: after an error the
    // file stays exactly as it was.
    if (store) {
      if (!image) UpdateStore(store->Store(), CaptureStore(platform.Store(), loaded), loaded);
      store->Save();
    }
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
    platform.SetMmCore(options.mmCore);
    LoadStore(platform.Store(), storage::TextStore::Parse(DemoStoreText(), "<demo store>").Variables());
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
