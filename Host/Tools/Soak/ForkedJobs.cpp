#include "ForkedJobs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tessaloran::soak {
namespace {

class Pipe {
 public:
  Pipe() {
    if (pipe(ends_) != 0) throw std::runtime_error("cannot create a pipe for a soak job");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// Outcome on the wire: "steps sequences\n" then the divergence text, if any.
std::string Encode(const SoakOutcome& outcome) {
  return std::to_string(outcome.steps) + " " + std::to_string(outcome.sequences) + "\n" +
         outcome.divergence.value_or("");
}

SoakOutcome Decode(const std::string& wire, unsigned job) {
  SoakOutcome outcome;
  std::istringstream in(wire);
  if (!(in >> outcome.steps >> outcome.sequences)) {
    outcome.divergence = "soak job " + std::to_string(job) + " ended without an answer (crashed?)";
    return outcome;
  }
  in.get();
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!rest.empty()) outcome.divergence = rest;
  return outcome;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  return text;
}

}  // namespace

std::vector<SoakOutcome> RunInChildren(const std::vector<SoakPlan>& plans) {
  std::vector<pid_t> children;
  std::vector<std::unique_ptr<Pipe>> pipes;
  // A child must not flush what the parent buffered.
  if (std::fflush(nullptr) != 0) throw std::runtime_error("cannot flush output before starting soak jobs");
  for (const SoakPlan& plan : plans) {
    pipes.push_back(std::make_unique<Pipe>());
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start a soak job");
    if (child == 0) {
      pipes.back()->CloseRead();
      WriteAll(pipes.back()->Write(), Encode(RunSoakJob(plan)));
      _exit(0);
    }
    pipes.back()->CloseWrite();
    children.push_back(child);
  }
  std::vector<SoakOutcome> outcomes;
  for (size_t job = 0; job < children.size(); ++job) {
    std::string wire = ReadAll(pipes[job]->Read());
    int status = 0;
    waitpid(children[job], &status, 0);
    outcomes.push_back(Decode(wire, static_cast<unsigned>(job)));
  }
  return outcomes;
}

}  // namespace tessaloran::soak
