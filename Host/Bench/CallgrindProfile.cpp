/*
 * Reads a callgrind dump line by line and sums the Ir counts into one entry per object and
 * function. Header lines fix which column of a cost line holds Ir, and name lines choose the entry
 * that later cost lines add to, so "events:" and an "fn=" line must come before the first cost
 * line. Three name tables carry compressed names across the whole read, and a line that cannot be
 * parsed ends it with an error.
 */
#include "CallgrindProfile.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace tessaloran::bench {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Names that callgrind may compress: "(7) name" defines entry 7, "(7)"
// refers back to it. Objects, files and functions each have a table.
class NameTable {
 public:
  // Given "(7) main" it stores "main" under "7" and returns it; a later "(7)" returns "main"
  // again. Text that does not start with a parenthesis passes through unchanged, and a number
  // defined twice keeps the later name.
  std::string Resolve(const std::string& text) {
    if (text.empty() || text[0] != '(') return text;
    size_t close = text.find(')');
    if (close == std::string::npos) throw std::invalid_argument("unclosed name number");
    std::string number = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (!rest.empty()) {
      names_[number] = rest;
      return rest;
    }
    auto found = names_.find(number);
    if (found == names_.end()) throw std::invalid_argument("name (" + number + ") used before it is defined");
    return found->second;
  }

 private:
  std::map<std::string, std::string> names_;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Base 0 lets stoull take hexadecimal after 0x as well as decimal. It stops at the first character
// it cannot use, so the length check is what rejects trailing text such as "12x".
uint64_t Number(const std::string& word) {
  size_t used = 0;
  uint64_t value = std::stoull(word, &used, 0);
  if (used != word.size()) throw std::invalid_argument("not a number: " + word);
  return value;
}

}  // namespace

CallgrindProfile ReadCallgrindProfile(std::istream& in, const std::string& source) {
  CallgrindProfile profile;
  NameTable objects;
  NameTable files;
  NameTable functions;
  std::map<std::pair<std::string, std::string>, size_t> index;  // (object, function) -> entry

  size_t positions = 1;
  size_t irColumn = 0;
  bool haveEvents = false;
  std::string object;
  std::string file;
  size_t current = SIZE_MAX;  // entry of the function the cost lines belong to
  bool skipCallCost = false;

  std::string line;
  for (size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
    try {
      if (line.empty() || line[0] == '#') continue;
      // Blank and comment lines are passed over before this test, so the flag stays set until the
      // cost line itself arrives.
      if (skipCallCost) {
        // The line after "calls=" is the inclusive cost of the call, already
        // counted as the called function's own.
        skipCallCost = false;
        continue;
      }
      char first = line[0];
      if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '*') {
        if (!haveEvents) throw std::invalid_argument("cost line before \"events:\"");
        if (current == SIZE_MAX) throw std::invalid_argument("cost line outside a function");
        std::vector<std::string> words = Words(line);
        // Position columns come before the event counts. With "positions: instr line" and "events:
        // Ir Dr", positions is 2 and irColumn is 0, so "0x10 5 300 7" gives 300. A line too short
        // to reach the Ir column adds nothing. The positions themselves are not read, so relative
        // ones such as "+3" or "*" need no resolving.
        size_t column = positions + irColumn;
        if (column < words.size()) profile.functions[current].instructions += Number(words[column]);
        continue;
      }
      if (StartsWith(line, "positions:")) {
        positions = Words(line.substr(10)).size();
      } else if (StartsWith(line, "events:")) {
        std::vector<std::string> events = Words(line.substr(7));
        irColumn = SIZE_MAX;
        for (size_t i = 0; i < events.size(); ++i) {
          if (events[i] == "Ir") irColumn = i;
        }
        if (irColumn == SIZE_MAX) throw std::invalid_argument("no Ir event");
        haveEvents = true;
      } else if (StartsWith(line, "desc: Trigger: ")) {
        profile.trigger = line.substr(15);
      } else if (StartsWith(line, "summary:") || StartsWith(line, "totals:")) {
        std::vector<std::string> words = Words(line.substr(line.find(':') + 1));
        if (haveEvents && irColumn < words.size()) profile.totalInstructions = Number(words[irColumn]);
      } else if (StartsWith(line, "ob=")) {
        object = objects.Resolve(line.substr(3));
      } else if (StartsWith(line, "cob=")) {
        // The result is dropped, but the call must stay: a called object's line may be the one
        // that defines a number which a later "ob=" only refers to. The same holds for the "cfi=",
        // "cfl=", "fi=", "fe=" and "cfn=" lines below.
        objects.Resolve(line.substr(4));
      } else if (StartsWith(line, "fl=")) {
        file = files.Resolve(line.substr(3));
      } else if (StartsWith(line, "fi=") || StartsWith(line, "fe=") || StartsWith(line, "cfi=") ||
                 StartsWith(line, "cfl=")) {
        files.Resolve(line.substr(line.find('=') + 1));
      } else if (StartsWith(line, "fn=")) {
        std::string name = functions.Resolve(line.substr(3));
        // The current vector size is the index a new entry will get. For a known pair try_emplace
        // keeps the old index, so a function that appears again goes on adding to its first entry,
        // which also keeps its first file.
        auto [entry, added] = index.try_emplace({object, name}, profile.functions.size());
        if (added) profile.functions.push_back({object, file, name, 0});
        current = entry->second;
      } else if (StartsWith(line, "cfn=")) {
        functions.Resolve(line.substr(4));
      } else if (StartsWith(line, "calls=")) {
        skipCallCost = true;
      }
      // Other header lines (version, creator, pid, cmd, part, jump, ...)
      // carry nothing the cost split needs.
    } catch (const std::exception& error) {
      throw std::runtime_error(source + ":" + std::to_string(lineNumber) + ": " + error.what());
    }
  }
  return profile;
}

}  // namespace tessaloran::bench
