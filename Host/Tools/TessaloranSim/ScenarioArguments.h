// The arguments of one scenario command, read left to right by the
// command's parser; every complaint names the command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaloran::sim {

class ScenarioArguments {
 public:
  ScenarioArguments(std::string_view command, std::vector<std::string_view> tokens)
      : command_(command), tokens_(std::move(tokens)) {}

  std::string_view Command() const { return command_; }
  bool Empty() const { return next_ >= tokens_.size(); }
  // The next argument, not taken; only when !Empty().
  std::string_view Peek() const { return tokens_[next_]; }
  // Takes the next argument. Throws InputError "'CMD' is missing WHAT" when
  // there is none.
  std::string_view Take(const char* what);
  // Throws InputError for the first argument left over.
  void ExpectEnd() const;

 private:
  std::string_view command_;
  std::vector<std::string_view> tokens_;
  size_t next_ = 0;
};

}  // namespace tessaloran::sim
