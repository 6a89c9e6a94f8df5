/*
 * Gives tools a shared start and finish for a run. ReserveStandardStreams has to run before the
 * tool opens a file, ParseCommandLine then yields either a status to exit with or nullopt, and
 * FinishOutput comes last because it flushes what was printed.
 */
#include "CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "DisplayText.h"
#include "NumberText.h"
#include "UsageError.h"

namespace tessaloran::command_line {

std::string VersionText(const std::string& tool) { return tool + " (TessaloranPkg) " TESSALORAN_PACKAGE_VERSION; }

std::string VersionText(const CLI::App& app) { return VersionText(app.get_name()); }

void AddVersionFlag(CLI::App& app) {
  app.set_version_flag("--version", VersionText(app), "Print the version and exit");
}

CLI::Validator Count(uint64_t minimum, uint64_t maximum) {
  std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
  return CLI::Validator(
      [minimum, maximum, range](std::string& text) -> std::string {
        number_text::ReadNumber read = number_text::ParseNumber(text, maximum);
        if (!read.value && read.error == number_text::NumberError::kNotANumber) {
          return "'" + text + "' is not a number (decimal, or hex with 0x)";
        }
        // ParseNumber is handed the upper limit; the lower one is checked here. With 1 to 10, "0"
        // parses but is refused, while "0x0A" passes and becomes "10".
        if (!read.value || *read.value < minimum) return "'" + text + "' is out of range (" + range + ")";
        text = std::to_string(*read.value);
        return "";
      },
      "");
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
  try {
    // CLI11 derives the help and version exceptions from ParseError, so their handlers must come
    // first or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << VersionText(app) << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    err << app.get_name() << ": " << DisplayText(usage::UsageErrorMessage(app, error)) << '\n';
    return kExitUsage;
  }
  return std::nullopt;
}

void ReserveStandardStreams() {
  // Going upwards matters: open returns the lowest free descriptor, so it normally lands on the
  // closed stream itself and needs no dup2.
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    int fd = open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
    if (fd >= 0 && fd != stream) {
      dup2(fd, stream);
      close(fd);
    }
  }
}

int FinishOutput(const std::string& tool, int status) {
  // Cleared so that a stale errno is not printed as the reason.
  errno = 0;
  std::cout.flush();
  bool failed = !std::cout;
  int error = errno;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    failed = true;
    error = errno;
  }
  // An earlier failure keeps its own status, with no second message.
  if (!failed || status != 0) return status;
  std::cerr << tool << ": cannot write the output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
            << '\n';
  return 1;
}

}  // namespace tessaloran::command_line
