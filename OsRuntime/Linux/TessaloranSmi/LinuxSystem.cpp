#include "LinuxSystem.h"

#include <sched.h>
#include <sys/io.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "PackageHeaders.h"

namespace tessaloran::os {

std::optional<std::string> LinuxSystem::GainPortAccess() {
  // ioperm grants this one port and nothing else; it needs CAP_SYS_RAWIO,
  // and a kernel in lockdown refuses it to everyone.
  if (ioperm(SMI_FUNCTION_APM_CONTROL_PORT, 1, 1) != 0) {
    return std::string("ioperm(0xB2): ") + std::strerror(errno);
  }
  return std::nullopt;
}

unsigned LinuxSystem::CurrentCpu() {
  int cpu = sched_getcpu();
  return cpu < 0 ? 0 : static_cast<unsigned>(cpu);
}

std::optional<std::string> LinuxSystem::PinToCpu(unsigned cpu) {
  if (cpu >= CPU_SETSIZE) return "there is no CPU " + std::to_string(cpu);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    int error = errno;
    if (error == EINVAL) return "CPU " + std::to_string(cpu) + " is not online or not allowed to this process";
    return "sched_setaffinity(CPU " + std::to_string(cpu) + "): " + std::strerror(error);
  }
  // The affinity takes effect at the next scheduling decision; a yield makes
  // it the current one.
  sched_yield();
  return std::nullopt;
}

std::filesystem::path LinuxSystem::CallLockPath() { return "/run/tessaloran-smi.lock"; }

std::filesystem::path LinuxSystem::EfivarfsRoot() { return "/sys/firmware/efi/efivars"; }

bool LinuxSystem::EfivarfsMounted() {
  // sysfs has the directory whenever the kernel booted by UEFI; only the
  // file system's magic number says efivarfs is mounted on it.
  constexpr unsigned long kEfivarfsMagic = 0xDE5E81E4;
  struct statfs info {};
  return statfs(EfivarfsRoot().c_str(), &info) == 0 && static_cast<unsigned long>(info.f_type) == kEfivarfsMagic;
}

void LinuxSystem::Pause(std::chrono::microseconds time) { std::this_thread::sleep_for(time); }

uint32_t LinuxSystem::RetrySeed() {
  auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return static_cast<uint32_t>(now ^ (now >> 32) ^ static_cast<uint64_t>(getpid()) * 2654435761U);
}

}  // namespace tessaloran::os
