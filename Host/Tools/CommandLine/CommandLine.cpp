#include "CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "DisplayText.h"

namespace tessaloran::command_line {
namespace {

// The subcommand the command line reached: the app itself when none.
const CLI::App& ActiveCommand(const CLI::App& app) {
  const CLI::App* active = &app;
  while (!active->get_subcommands().empty()) active = active->get_subcommands().front();
  return *active;
}

// "TOOL SUB" for the active command.
std::string CommandPath(const CLI::App& app) {
  std::string path = app.get_name();
  for (const CLI::App* parent = app.get_parent(); parent != nullptr; parent = parent->get_parent()) {
    path.insert(0, parent->get_name() + " ");
  }
  return path;
}

std::string SubcommandList(const CLI::App& app) {
  std::vector<const CLI::App*> subcommands = app.get_subcommands([](const CLI::App*) { return true; });
  std::string list;
  for (size_t index = 0; index < subcommands.size(); ++index) {
    if (index > 0) list += index + 1 == subcommands.size() ? " or " : ", ";
    list += "'" + subcommands[index]->get_name() + "'";
  }
  return list;
}

bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string ExtraArgumentMessage(const CLI::App& app, const CLI::App& active) {
  std::vector<std::string> extras = app.remaining(true);
  if (extras.empty()) return "unexpected argument";
  const std::string& first = extras.front();
  std::string where = &active == &app ? "" : " for '" + active.get_name() + "'";
  if (LooksLikeOption(first)) return "unknown option '" + first + "'" + where;
  if (&active == &app && !SubcommandList(app).empty()) {
    return "unknown subcommand '" + first + "' (expected " + SubcommandList(app) + ")";
  }
  return "unexpected argument '" + first + "'" + where;
}

enum class NumberText { kValid, kNotANumber, kPast64Bits };

// Decimal digits, or hex digits after 0x; nothing else.
NumberText ParseUnsigned(std::string_view text, uint64_t& value) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string_view digits = text.substr(hex ? 2 : 0);
  uint64_t base = hex ? 16 : 10;
  if (digits.empty()) return NumberText::kNotANumber;
  bool past64Bits = false;
  value = 0;
  for (char c : digits) {
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a') + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A') + 10;
    } else {
      return NumberText::kNotANumber;
    }
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) past64Bits = true;
    if (!past64Bits) value = value * base + digit;
  }
  return past64Bits ? NumberText::kPast64Bits : NumberText::kValid;
}

std::string WithHelpHint(const CLI::App& active, const std::string& message) {
  return message + "; see '" + CommandPath(active) + " --help'";
}

}  // namespace

std::string VersionText(const std::string& tool) { return tool + " (TessaloranPkg) " TESSALORAN_PACKAGE_VERSION; }

std::string VersionText(const CLI::App& app) { return VersionText(app.get_name()); }

void AddVersionFlag(CLI::App& app) {
  app.set_version_flag("--version", VersionText(app), "Print the version and exit");
}

std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App& active = ActiveCommand(app);
  // CLI11 reports what is missing before the words it could not place, so
  // an unknown subcommand would read as a missing one, and a mistyped option
  // as a missing argument: the words it could not place are what is wrong.
  bool missing = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  bool unplaced = !app.remaining(true).empty();
  if (missing && !unplaced && &active == &app && app.get_require_subcommand_min() > 0) {
    return WithHelpHint(app, "a subcommand is required (" + SubcommandList(app) + ")");
  }
  if ((missing && unplaced) || dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    return WithHelpHint(active, ExtraArgumentMessage(app, active));
  }
  std::string where = &active == &app ? "" : active.get_name() + ": ";
  return WithHelpHint(active, where + error.what());
}

CLI::Validator Count(uint64_t minimum, uint64_t maximum) {
  std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
  return CLI::Validator(
      [minimum, maximum, range](std::string& text) -> std::string {
        uint64_t value = 0;
        NumberText parsed = ParseUnsigned(text, value);
        if (parsed == NumberText::kNotANumber) return "'" + text + "' is not a number (decimal, or hex with 0x)";
        if (parsed == NumberText::kPast64Bits || value < minimum || value > maximum) {
          return "'" + text + "' is out of range (" + range + ")";
        }
        text = std::to_string(value);
        return "";
      },
      "");
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
  try {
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
    err << app.get_name() << ": " << DisplayText(UsageErrorMessage(app, error)) << '\n';
    return kExitUsage;
  }
  return std::nullopt;
}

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

int FinishOutput(const std::string& tool, int status) {
  errno = 0;
  std::cout.flush();
  bool failed = !std::cout;
  int error = errno;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    failed = true;
    error = errno;
  }
  if (!failed || status != 0) return status;
  std::cerr << tool << ": cannot write the output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
            << '\n';
  return 1;
}

}  // namespace tessaloran::command_line
