/*
 * Starts a program with posix_spawn, its standard streams joined to pipes or files, and lets a
 * test write to it, read its output by line and wait for its end. The constructor sets up the
 * child's descriptors, signals and environment, then closes the pipe ends that belong to the
 * child. A positive pid_ means the child has not been collected yet: both waits reset it to -1,
 * and the destructor kills and collects whatever is left.
 */
#include "SpawnedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tessaloran::test_support {
namespace {

// Pairs each init with its destroy, so both objects are released even when the constructor using
// them throws.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  posix_spawnattr_t* Attributes() { return &attributes_; }
  posix_spawn_file_actions_t* Actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// The test's environment with `overrides` set over it.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry(*variable);
    // The name must be followed directly by '=', so an override of PATH drops "PATH=/bin" but
    // keeps "PATHS=/bin".
    bool overridden = std::any_of(overrides.begin(), overrides.end(), [&](const auto& override) {
      const std::string& name = override.first;
      return entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() && entry[name.size()] == '=';
    });
    if (!overridden) environment.push_back(std::move(entry));
  }
  for (const auto& [name, value] : overrides) environment.push_back(std::string(name).append("=").append(value));
  return environment;
}

// Builds the null-terminated array that argv and envp need. The pointers lead into the strings of
// `words`, which must therefore outlive the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), pointers.begin(), [](std::string& word) { return word.data(); });
  return pointers;
}

}  // namespace

Pipe::Pipe() {
  // Close-on-exec keeps the original ends out of the started program. The copies that dup2 makes
  // for its standard streams do not carry the flag and stay open.
  if (pipe2(ends_.data(), O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
}

Pipe::~Pipe() {
  CloseRead();
  CloseWrite();
}

// Setting the descriptor to -1 makes a second close harmless, so the destructor can follow an
// earlier CloseRead or CloseWrite.
void Pipe::Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

SpawnedProcess::SpawnedProcess(const std::string& program, const SpawnOptions& options)
    : ownProcessGroup_(options.ownProcessGroup) {
  // A process that dies early must fail the test, not kill it.
  static_cast<void>(signal(SIGPIPE, SIG_IGN));

  SpawnAttributes spawn;
  if (options.inputFile.empty()) {
    posix_spawn_file_actions_adddup2(spawn.Actions(), input_.Read(), 0);
  } else {
    posix_spawn_file_actions_addopen(spawn.Actions(), 0, options.inputFile.c_str(), O_RDONLY, 0);
  }
  if (options.closeOutput) {
    posix_spawn_file_actions_addclose(spawn.Actions(), 1);
  } else if (options.outputFile.empty()) {
    posix_spawn_file_actions_adddup2(spawn.Actions(), output_.Write(), 1);
  } else {
    posix_spawn_file_actions_addopen(spawn.Actions(), 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  if (!options.errorFile.empty()) {
    posix_spawn_file_actions_addopen(spawn.Actions(), 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // The signals a test sends act as they would on a program run from a
  // terminal: a runner started in the background ignores SIGINT, for one.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGPIPE}) sigaddset(&defaults, signal);
  // An ignored signal stays ignored across exec, so the SIGPIPE setting made above would otherwise
  // pass to the child as well.
  posix_spawnattr_setsigdefault(spawn.Attributes(), &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (options.ownProcessGroup) {
    // Group 0 makes the child the leader of a new group whose number is its own pid, which is what
    // lets the destructor signal the whole group.
    posix_spawnattr_setpgroup(spawn.Attributes(), 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(spawn.Attributes(), flags);

  std::vector<std::string> words{program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = Pointers(words);
  std::vector<std::string> environment = Environment(options.environment);
  std::vector<char*> envp = Pointers(environment);
  // The program is taken as a path and not searched for in PATH. posix_spawn returns an error
  // number; pid_ is then set to -1, as there is no child to wait for.
  if (posix_spawn(&pid_, program.c_str(), spawn.Actions(), spawn.Attributes(), argv.data(), envp.data()) != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program);
  }
  input_.CloseRead();
  // While this process held a write end of the output pipe, reading would never reach the end of
  // the output, even after the child had exited.
  output_.CloseWrite();
  if (!options.inputFile.empty()) input_.CloseWrite();
}

SpawnedProcess::~SpawnedProcess() {
  input_.CloseWrite();
  output_.CloseRead();
  if (pid_ > 0) {
    // A negative pid addresses the process group, so children the program started in that group
    // end with it.
    kill(ownProcessGroup_ ? -pid_ : pid_, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie until the test program
    // ends.
    waitpid(pid_, nullptr, 0);
  }
}

void SpawnedProcess::Send(const std::string& text) const {
  if (write(input_.Write(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("cannot write to the process");
  }
}

// Returns the next line without its line break. Bytes read beyond it stay in pending_ for the next
// call: after "a\nb\n" arrives in one read, the second call returns "b" without touching the pipe.
// The timeout applies to each wait for more output. An empty result can mean an empty line, a
// timeout or the end of the output.
std::string SpawnedProcess::ReadLine(std::chrono::milliseconds timeout) {
  for (;;) {
    if (size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd ready{output_.Read(), POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return "";
    std::array<char, 4096> buffer{};
    ssize_t count = read(output_.Read(), buffer.data(), buffer.size());
    // An unfinished last line is not returned; it stays in pending_.
    if (count <= 0) return "";
    pending_.append(buffer.data(), static_cast<size_t>(count));
  }
}

ProcessEnd SpawnedProcess::EndOf(int status) {
  ProcessEnd end;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

ProcessEnd SpawnedProcess::Wait() {
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("lost the process");
  // The pid may be reused once the child is collected, so the destructor must no longer signal it.
  pid_ = -1;
  return EndOf(status);
}

std::optional<ProcessEnd> SpawnedProcess::WaitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs, so the loop asks again every 20
    // ms.
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      return EndOf(status);
    }
    if (ended < 0) throw std::runtime_error("lost the process");
    // On a timeout pid_ is kept, so the caller can wait again or leave the child to the
    // destructor. The status is checked before the deadline, so even a zero timeout asks at least
    // once.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace tessaloran::test_support
