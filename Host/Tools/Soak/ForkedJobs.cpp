/*
 * Runs each plan in its own forked child and returns the outcomes in plan order. A child encodes
 * its outcome, writes it to its pipe and exits; the parent reads that pipe to the end, reaps the
 * child and decodes the text. Between reads and waits the parent also looks for a caught stop
 * signal and passes it on, so the handlers have to be installed before the first fork.
 */
#include "ForkedJobs.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "StopSignals.h"

namespace tessaloran::soak {
namespace {

// Owns both ends of a pipe. An end that is closed becomes -1, so closing one early and destroying
// the object later never closes a descriptor number twice.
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

// Outcome on the wire: "steps sequences stopped\n" then the divergence
// text, if any.
std::string Encode(const SoakOutcome& outcome) {
  return std::to_string(outcome.steps) + " " + std::to_string(outcome.sequences) + " " + (outcome.stopped ? "1" : "0") +
         "\n" + outcome.divergence.value_or("");
}

// "120 4 0\n" decodes to 120 steps, 4 sequences, not stopped, no divergence. Empty or cut-off text
// fails the extraction and becomes a divergence itself.
SoakOutcome Decode(const std::string& wire, unsigned job) {
  SoakOutcome outcome;
  std::istringstream in(wire);
  int stopped = 0;
  if (!(in >> outcome.steps >> outcome.sequences >> stopped)) {
    outcome.divergence = "soak job " + std::to_string(job) + " ended without an answer (crashed?)";
    return outcome;
  }
  outcome.stopped = stopped != 0;
  // Drops the line break after the header; left in, it would count as divergence text and turn a
  // clean outcome into a divergence.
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

// Passes a stop the parent caught on to every child, once.
void ForwardStop(const std::vector<pid_t>& children, bool& forwarded) {
  if (forwarded || StopSignal() == 0) return;
  for (pid_t child : children) kill(child, SIGTERM);
  forwarded = true;
}

// Reads to the end, passing a stop on as soon as one is caught: the wait
// for data wakes at least every kStopPollMs to look.
constexpr int kStopPollMs = 100;

std::string ReadAll(int fd, const std::vector<pid_t>& children, bool& forwarded) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ForwardStop(children, forwarded);
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kStopPollMs) <= 0) continue;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::vector<SoakOutcome> RunInChildren(const std::vector<SoakPlan>& plans) {
  std::vector<pid_t> children;
  std::vector<std::unique_ptr<Pipe>> pipes;
  // A child must not flush what the parent buffered.
  if (std::fflush(nullptr) != 0) throw std::runtime_error("cannot flush output before starting soak jobs");
  pid_t parent = getpid();
  for (const SoakPlan& plan : plans) {
    pipes.push_back(std::make_unique<Pipe>());
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start a soak job");
    if (child == 0) {
      // Ends with the parent, however the parent ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The parent may have died before prctl took effect, and then no death signal would come.
      if (getppid() != parent) _exit(1);
      pipes.back()->CloseRead();
      WriteAll(pipes.back()->Write(), Encode(RunSoakJob(plan, StopRequested)));
      _exit(0);
    }
    // Has to happen before the next fork: a later child would inherit this write end, and ReadAll
    // sees the end of the data only once no process holds one.
    pipes.back()->CloseWrite();
    children.push_back(child);
  }
  std::vector<SoakOutcome> outcomes;
  bool forwarded = false;
  for (size_t job = 0; job < children.size(); ++job) {
    // Read before waiting: a child whose text overfills the pipe blocks in write until the parent
    // drains it.
    std::string wire = ReadAll(pipes[job]->Read(), children, forwarded);
    int status = 0;
    while (waitpid(children[job], &status, 0) < 0 && errno == EINTR) ForwardStop(children, forwarded);
    outcomes.push_back(Decode(wire, static_cast<unsigned>(job)));
  }
  return outcomes;
}

}  // namespace tessaloran::soak
