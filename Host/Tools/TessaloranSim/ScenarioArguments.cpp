/*
 * Keeps one token of lookahead: Take hands out the held token and reads the next from the rest, so
 * Empty and Peek never consume anything.
 */
#include "ScenarioArguments.h"

#include "InputError.h"

namespace tessaloran::sim {

std::string_view ScenarioArguments::Take(const char* what) {
  if (Empty()) throw InputError("'" + std::string(command_) + "' is missing " + what);
  std::string_view taken = next_;
  next_ = NextToken(rest_);
  return taken;
}

void ScenarioArguments::ExpectEnd() const {
  if (!Empty()) {
    throw InputError("unexpected argument '" + std::string(next_) + "' to '" + std::string(command_) + "'");
  }
}

}  // namespace tessaloran::sim
