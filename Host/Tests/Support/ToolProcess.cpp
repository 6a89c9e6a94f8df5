#include "ToolProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "ScratchDirectory.h"

extern char** environ;

namespace tessaloran::test_support {
namespace {

// Standard streams go through files rather than pipes: nothing to drain
// while the process runs, whatever it prints.
class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  void Open(int fd, const std::string& path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0600);
  }
  void Close(int fd) { posix_spawn_file_actions_addclose(&actions_, fd); }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) {
  return RunProgramWithOutput(program, "", arguments, input);
}

ToolRun RunProgramWithOutput(const std::string& program, const std::string& outputPath,
                             const std::vector<std::string>& arguments, const std::string& input) {
  ScratchDirectory streams;
  std::string inPath = streams.Write("stdin", input).string();
  std::string outPath = outputPath.empty() ? (streams.Path() / "stdout").string() : outputPath;
  std::string errPath = (streams.Path() / "stderr").string();

  SpawnFileActions actions;
  actions.Open(0, inPath, O_RDONLY);
  if (outputPath == kClosedOutput) {
    actions.Close(1);
  } else {
    actions.Open(1, outPath, O_WRONLY | O_CREAT | O_TRUNC);
  }
  actions.Open(2, errPath, O_WRONLY | O_CREAT | O_TRUNC);

  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });

  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost " + program);

  ToolRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (outputPath.empty()) run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessaloran::test_support
