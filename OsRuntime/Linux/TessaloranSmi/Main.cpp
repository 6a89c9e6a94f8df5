// tessaloran-smi on a Linux target: the real system, the real port.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ExitStatus.h"
#include "LinuxSystem.h"
#include "TessaloranSmi.h"

namespace {

// A standard stream the caller closed (">&-") is given /dev/null the wrong
// way round, so that using it fails: otherwise the next file opened (the
// lock file, a variable) would take its number and receive the output.
void ReserveStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    int fd = open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
    if (fd >= 0 && fd != stream) {
      dup2(fd, stream);
      close(fd);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardStreams();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tessaloran::os::LinuxSystem system;
  int status = tessaloran::os::RunTessaloranSmi(arguments, system, std::cin, std::cout, std::cerr);
  // An answer that did not reach its reader is not a success.
  errno = 0;
  std::cout.flush();
  if (!std::cout && status == tessaloran::os::kExitDone) {
    int error = errno;
    std::cerr << "tessaloran-smi: cannot write the output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : "") << " (the call was made)\n";
    return tessaloran::os::kExitOutputLost;
  }
  return status;
}
