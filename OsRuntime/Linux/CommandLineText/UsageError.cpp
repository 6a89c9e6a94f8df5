#include "UsageError.h"

#include <vector>

namespace tessaloran::usage {
namespace {

// The subcommand the command line reached: the app itself when none.
const CLI::App& ActiveCommand(const CLI::App& app) {
  const CLI::App* active = &app;
  while (!active->get_subcommands().empty()) active = active->get_subcommands().front();
  return *active;
}

// "TOOL SUB" for a command.
std::string CommandPath(const CLI::App& app) {
  std::string path = app.get_name();
  for (const CLI::App* parent = app.get_parent(); parent != nullptr; parent = parent->get_parent()) {
    path.insert(0, parent->get_name() + " ");
  }
  return path;
}

// 'a', 'b' or 'c': the subcommands a command takes.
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
  if (!SubcommandList(active).empty()) {
    return "unknown subcommand '" + first + "'" + where + " (expected " + SubcommandList(active) + ")";
  }
  return "unexpected argument '" + first + "'" + where;
}

}  // namespace

std::string WithHelpHint(const CLI::App& command, const std::string& message) {
  return message + "; see '" + CommandPath(command) + " --help'";
}

std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App& active = ActiveCommand(app);
  // CLI11 reports what is missing before the words it could not place, so
  // an unknown subcommand would read as a missing one, and a mistyped option
  // as a missing argument: the words it could not place are what is wrong.
  bool missing = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  bool unplaced = !app.remaining(true).empty();
  if (missing && !unplaced && active.get_require_subcommand_min() > 0) {
    return WithHelpHint(active, "a subcommand is required (" + SubcommandList(active) + ")");
  }
  if ((missing && unplaced) || dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    return WithHelpHint(active, ExtraArgumentMessage(app, active));
  }
  std::string where = &active == &app ? "" : active.get_name() + ": ";
  return WithHelpHint(active, where + error.what());
}

}  // namespace tessaloran::usage
