// The arguments of one scenario command, read left to right by the
// command's parser; every complaint names the command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "LineText.h"

namespace tessaloran::sim {

class ScenarioArguments {
 public:
  // The arguments are the tokens of `arguments`, taken from it one by one
  // as the parser asks for them.
  ScenarioArguments(std::string_view command, std::string_view arguments)
      : command_(command), rest_(arguments), next_(NextToken(rest_)) {}

  std::string_view Command() const { return command_; }
  bool Empty() const { return next_.empty(); }
  // The next argument, not taken; only when !Empty().
  std::string_view Peek() const { return next_; }
  // Takes the next argument. Throws InputError "'CMD' is missing WHAT" when
  // there is none.
  std::string_view Take(const char* what);
  // Throws InputError for the first argument left over.
  void ExpectEnd() const;

 private:
  std::string_view command_;
  std::string_view rest_;  // the arguments after next_
  std::string_view next_;  // empty once every argument is taken
};

}  // namespace tessaloran::sim
