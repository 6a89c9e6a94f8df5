#include "SimulatedLinux.h"

#include <stdlib.h>

#include <sstream>
#include <stdexcept>

#include "EfivarfsView.h"
#include "TessaloranSmi.h"

namespace tessaloran::os_sim {
namespace {

SimulatedLinux* gRunning = nullptr;

// Marks the system whose program runs, for the host's RaiseSmiCall.
class RunningScope {
 public:
  explicit RunningScope(SimulatedLinux* system) { gRunning = system; }
  ~RunningScope() { gRunning = nullptr; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

}  // namespace

SimulatedLinux::SimulatedLinux(SimulatedPlatform& platform) : platform_(platform) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaloran-os-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create the simulated OS's directory");
  scratch_ = pattern;
}

SimulatedLinux::~SimulatedLinux() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

SimulatedLinux* SimulatedLinux::Running() { return gRunning; }

void SimulatedLinux::ContendFrom(size_t cpu, unsigned count) {
  (void)platform_.Cpus().Registers(cpu);  // throws for a CPU the platform lacks
  contender_ = cpu;
  contended_ = count;
}

OsRun SimulatedLinux::Run(const std::vector<std::string>& arguments, const std::string& input) {
  if (platform_.Store().Phase() != VariablePhase::kRuntime) {
    throw std::logic_error("an operating system runs only after ExitBootServices");
  }
  // Linux mounts efivarfs afresh for every run: it shows the store as it is.
  std::filesystem::path efivars = EfivarfsRoot();
  std::filesystem::remove_all(efivars);
  // As in sysfs, the mount point is there whether efivarfs is mounted or not.
  std::filesystem::create_directory(efivars);
  if (efivarfsMounted_) WriteEfivarfsView(platform_.Store(), efivars);
  cpu_ = platform_.CallingCpu();

  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  OsRun run;
  {
    RunningScope scope(this);
    run.exitStatus = os::RunTessaloranSmi(arguments, *this, in, out, err);
  }
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::optional<std::string> SimulatedLinux::GainPortAccess() {
  if (!portAccess_) return std::string("ioperm(0xB2): Operation not permitted");
  return std::nullopt;
}

unsigned SimulatedLinux::CurrentCpu() { return static_cast<unsigned>(cpu_); }

std::optional<std::string> SimulatedLinux::PinToCpu(unsigned cpu) {
  if (cpu >= platform_.Cpus().CpuCount()) {
    return "CPU " + std::to_string(cpu) + " is not online or not allowed to this process";
  }
  cpu_ = cpu;
  return std::nullopt;
}

void SimulatedLinux::Raise(SmiRegisters& registers) {
  SmmCpuService& cpus = platform_.Cpus();
  // Outside the OUT instruction the CPUs run other code: whatever their
  // registers held before, nothing of a call is left in them afterwards.
  CpuRegisters before = cpus.Registers(cpu_);
  bool contended = contended_ > 0 && contender_ != cpu_;
  CpuRegisters contenderBefore = cpus.Registers(contender_);
  if (contended) {
    --contended_;
    cpus.Registers(contender_) = SmiFunctionCallRegisters(0x88, 0, 0);
    cpus.Registers(contender_).rax = registers.rax;
  }
  CpuRegisters loaded{registers.rax, registers.rbx, registers.rcx, registers.rdx};
  CpuRegisters after = platform_.RaiseSoftwareSmi(cpu_, loaded);
  registers.rax = after.rax;
  registers.rbx = after.rbx;
  registers.rcx = after.rcx;
  registers.rdx = after.rdx;
  cpus.Registers(cpu_) = before;
  if (contended) cpus.Registers(contender_) = contenderBefore;
}

}  // namespace tessaloran::os_sim
