#include "ScenarioArguments.h"

#include "InputError.h"

namespace tessaloran::sim {

std::string_view ScenarioArguments::Take(const char* what) {
  if (Empty()) throw InputError("'" + std::string(command_) + "' is missing " + what);
  return tokens_[next_++];
}

void ScenarioArguments::ExpectEnd() const {
  if (!Empty()) {
    throw InputError("unexpected argument '" + std::string(tokens_[next_]) + "' to '" + std::string(command_) + "'");
  }
}

}  // namespace tessaloran::sim
