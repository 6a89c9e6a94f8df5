// Linux at OS runtime on the simulated platform, as tessaloran-smi meets it:
// the same command lines and sources as on a target, with the host's
// version of the one routine that raises the SMI (RaiseSmiCall.cpp), which
// loads the pinned CPU's save state and writes the simulated APM control
// port, so that the dispatcher module and the driver answer for real;
// efivarfs filled from the simulated store; the lock file in a private
// directory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "CallerSystem.h"
#include "RaiseSmiCall.h"
#include "SimulatedPlatform.h"

namespace tessaloran::os_sim {

struct OsRun {
  int exitStatus = 0;
  std::string out;
  std::string err;
};

class SimulatedLinux final : public os::CallerSystem {
 public:
  explicit SimulatedLinux(SimulatedPlatform& platform);
  ~SimulatedLinux() override;
  SimulatedLinux(const SimulatedLinux&) = delete;
  SimulatedLinux& operator=(const SimulatedLinux&) = delete;

  // Runs "tessaloran-smi ARGUMENTS" with `input` on standard input. The
  // platform must be at OS runtime (after ExitBootServices).
  OsRun Run(const std::vector<std::string>& arguments, const std::string& input = "");

  // Whether the program may write the APM port (as root; the default), and
  // whether efivarfs is mounted (the default).
  void SetPortAccess(bool granted) { portAccess_ = granted; }
  void SetEfivarfsMounted(bool mounted) { efivarfsMounted_ = mounted; }

  // Another program on CPU `cpu` raises a call (a query) in the same SMI as
  // each of the next `count` SMIs of tessaloran-smi.
  void ContendFrom(size_t cpu, unsigned count);

  // The lock file every run takes, for tests that hold it themselves.
  std::filesystem::path LockFile() const { return scratch_ / "tessaloran-smi.lock"; }

  // What the runs so far waited, in all.
  std::chrono::microseconds Paused() const { return paused_; }

  // The host's RaiseSmiCall: on the CPU the program is pinned to.
  void Raise(SmiRegisters& registers);
  static SimulatedLinux* Running();

  std::optional<std::string> GainPortAccess() override;
  unsigned CurrentCpu() override;
  std::optional<std::string> PinToCpu(unsigned cpu) override;
  std::filesystem::path CallLockPath() override { return LockFile(); }
  std::filesystem::path EfivarfsRoot() override { return scratch_ / "efivars"; }
  bool EfivarfsMounted() override { return efivarfsMounted_; }
  void Pause(std::chrono::microseconds time) override { paused_ += time; }
  uint32_t RetrySeed() override { return 1; }

 private:
  SimulatedPlatform& platform_;
  std::filesystem::path scratch_;
  size_t cpu_ = 0;
  bool portAccess_ = true;
  bool efivarfsMounted_ = true;
  size_t contender_ = 0;
  unsigned contended_ = 0;
  std::chrono::microseconds paused_{0};
};

}  // namespace tessaloran::os_sim
