#include "ScenarioParser.h"

#include <string>
#include <vector>

#include "HexText.h"
#include "InputError.h"
#include "LineText.h"

namespace tessaloran::sim {
namespace {

constexpr std::string_view kMissing = "missing";
constexpr std::string_view kAttributesPrefix = "attrs=";

// The arguments of one command, read left to right.
class Arguments {
 public:
  Arguments(std::string_view command, std::vector<std::string_view> tokens)
      : command_(command), tokens_(std::move(tokens)) {}

  bool Empty() const { return next_ >= tokens_.size(); }
  std::string_view Peek() const { return tokens_[next_]; }
  std::string_view Take(const char* what) {
    if (Empty()) throw InputError("'" + std::string(command_) + "' is missing " + what);
    return tokens_[next_++];
  }
  void ExpectEnd() const {
    if (!Empty()) {
      throw InputError("unexpected argument '" + std::string(tokens_[next_]) + "' to '" + std::string(command_) + "'");
    }
  }

 private:
  std::string_view command_;
  std::vector<std::string_view> tokens_;
  size_t next_ = 0;
};

std::optional<std::vector<uint8_t>> BytesOrMissing(std::string_view token) {
  if (token == kMissing) return std::nullopt;
  return ParseByteString(token);
}

ScenarioCommand ParseStatus(Arguments& args) {
  SetStatusCommand command{BytesOrMissing(args.Take("its bytes or 'missing'"))};
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseRecord(Arguments& args) {
  SetRecordCommand command;
  command.bytes = BytesOrMissing(args.Take("its bytes or 'missing'"));
  if (command.bytes && !args.Empty() && args.Peek().substr(0, kAttributesPrefix.size()) == kAttributesPrefix) {
    command.attributes = ParseNumber32(args.Take("attributes").substr(kAttributesPrefix.size()));
  }
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseFail(Arguments& args) {
  FailCommand command;
  std::string_view operation = args.Take("'get' or 'set'");
  if (operation == "get") {
    command.operation = VariableOperation::kGet;
  } else if (operation == "set") {
    command.operation = VariableOperation::kSet;
  } else {
    throw InputError("'fail' expects 'get' or 'set', not '" + std::string(operation) + "'");
  }
  if (!args.Empty() && args.Peek() != "after") command.count = ParseNumber32(args.Take("a count"));
  if (!args.Empty() && args.Peek() == "after") {
    args.Take("'after'");
    command.after = ParseNumber32(args.Take("the number of calls after 'after'"));
  }
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseProtocol(Arguments& args) {
  ProtocolCommand command;
  std::string_view which = args.Take("'dispatcher' or 'variable'");
  if (which == "dispatcher") {
    command.which = ProtocolCommand::Which::kDispatcher;
  } else if (which == "variable") {
    command.which = ProtocolCommand::Which::kVariable;
  } else {
    throw InputError("'protocol' expects 'dispatcher' or 'variable', not '" + std::string(which) + "'");
  }
  std::string_view state = args.Take("'present' or 'missing'");
  if (state != "present" && state != kMissing) {
    throw InputError("'protocol' expects 'present' or 'missing', not '" + std::string(state) + "'");
  }
  command.present = state == "present";
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseSmi(Arguments& args) {
  SmiCommand command;
  command.function = static_cast<UINTN>(ParseNumber(args.Take("a function number"), UINTN(~UINTN{0})));
  if (!args.Empty()) command.argument = ParseNumber32(args.Take("an argument"));
  if (!args.Empty()) command.result = ParseNumber32(args.Take("a result word"));
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseShow(Arguments& args) {
  std::string_view what = args.Take("'record' or 'state'");
  args.ExpectEnd();
  if (what == "record") return ShowRecordCommand{};
  if (what == "state") return ShowStateCommand{};
  throw InputError("'show' expects 'record' or 'state', not '" + std::string(what) + "'");
}

}  // namespace

ScenarioCommand ParseCommand(std::string_view text) {
  std::vector<std::string_view> tokens = SplitTokens(text);
  if (tokens.empty()) throw InputError("empty command");
  std::string_view name = tokens.front();
  Arguments args(name, std::vector<std::string_view>(tokens.begin() + 1, tokens.end()));

  if (name == "status") return ParseStatus(args);
  if (name == "record") return ParseRecord(args);
  if (name == "fail") return ParseFail(args);
  if (name == "smi") return ParseSmi(args);
  if (name == "protocol") return ParseProtocol(args);
  if (name == "show") return ParseShow(args);
  if (name == "boot") {
    args.ExpectEnd();
    return BootCommand{};
  }
  throw InputError("unknown command '" + std::string(name) + "'");
}

}  // namespace tessaloran::sim
