/*
 * Compiles dependency expressions from text to opcode bytes and evaluates those bytes against what
 * is installed. CompileDepex splits the text into tokens, puts them in postfix order, checks them,
 * simplifies them, redoes the postfix step if that changed anything, and emits a byte for each
 * opcode and 16 raw bytes for each GUID. CombineDepex works on the text before that, joining
 * several expressions into one. DepexHolds runs the bytes on a stack of truth values and marks the
 * GUIDs it finds in the section itself, marks that DepexMissing reads as present.
 */
#include "Depex.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>

namespace tessaloran {
namespace {

// kDepexReplaceTrue has no word here, since it does not come from text: DepexHolds writes it into
// a section.
const std::map<std::string_view, DepexOpcode> kOpcodes = {
    {"BEFORE", kDepexBefore}, {"AFTER", kDepexAfter}, {"PUSH", kDepexPush},   {"AND", kDepexAnd}, {"OR", kDepexOr},
    {"NOT", kDepexNot},       {"TRUE", kDepexTrue},   {"FALSE", kDepexFalse}, {"END", kDepexEnd}, {"SOR", kDepexSor},
};

// The words the build takes for operators, as opposed to operands (TRUE and
// FALSE are operands).
bool IsOperator(const std::string& token) {
  return token == "BEFORE" || token == "AFTER" || token == "PUSH" || token == "AND" || token == "OR" ||
         token == "NOT" || token == "END" || token == "SOR";
}

// An operator or nothing at all may come before an operand, NOT or "(".
bool OpensOperand(const std::string& last) { return last.empty() || last == "(" || IsOperator(last); }

// Meant for AND, OR and NOT, the only operators that ToPostfix puts on its stack.
int Priority(const std::string& token) { return token == "NOT" ? 2 : 1; }
bool IsPrioritised(const std::string& token) { return token == "AND" || token == "OR" || token == "NOT"; }

// Parentheses, a GUID in C structure form, or a word.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '(' || c == ')') {
      tokens.emplace_back(1, c);
      ++at;
    } else if (c == '{') {
      // A GUID in C structure form: the last eight bytes sit in braces of
      // their own.
      size_t end = at;
      // Over a GUID with its inner braces the depth goes 1, 2, 1, 0, and the loop ends just past
      // the last brace. Text that runs out earlier leaves it above 0.
      int depth = 0;
      do {
        if (text[end] == '{') ++depth;
        if (text[end] == '}') --depth;
        ++end;
      } while (depth > 0 && end < text.size());
      if (depth != 0) throw DepexError("unbalanced braces in a GUID");
      tokens.emplace_back(text.substr(at, end - at));
      at = end;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = at;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      tokens.emplace_back(text.substr(at, end - at));
      at = end;
    } else {
      throw DepexError(std::string("unexpected character '") + c + "'");
    }
  }
  return tokens;
}

// Takes the numbers in the order they come, whatever the nesting, and wants exactly 11: one of 32
// bits, two of 16 and eight of 8. Anything else gives no GUID.
std::optional<EFI_GUID> GuidFromStructure(const std::string& token) {
  std::vector<unsigned long long> values;
  std::string digits;
  // The added comma ends the last number even if no brace follows it.
  for (char c : token + ",") {
    if (c == ',' || c == '}') {
      if (!digits.empty()) {
        size_t used = 0;
        try {
          // Base 0 lets the prefix choose the radix: 0x10 is 16 and 10 is 10. used tells how far
          // the parse got, so 12zz stops at 2 of 4 characters and is refused.
          values.push_back(std::stoull(digits, &used, 0));
        } catch (const std::exception&) {
          return std::nullopt;
        }
        if (used != digits.size()) return std::nullopt;
        digits.clear();
      }
    } else if (c != '{' && !std::isspace(static_cast<unsigned char>(c))) {
      digits += c;
    }
  }
  if (values.size() != 11 || values[0] > 0xFFFFFFFFull || values[1] > 0xFFFF || values[2] > 0xFFFF) {
    return std::nullopt;
  }
  EFI_GUID guid{static_cast<UINT32>(values[0]), static_cast<UINT16>(values[1]), static_cast<UINT16>(values[2]), {}};
  for (size_t index = 0; index < 8; ++index) {
    if (values[3 + index] > 0xFF) return std::nullopt;
    guid.Data4[index] = static_cast<UINT8>(values[3 + index]);
  }
  return guid;
}

struct Postfix {
  std::vector<std::string> tokens;
  std::vector<std::string> operators;  // in the order they were read
};

// The build's shunting-yard: operators of equal priority do not pop each
// other, so AND and OR group to the right.
Postfix ToPostfix(const std::vector<std::string>& tokens) {
  Postfix result;
  std::vector<std::string> stack;
  // The token before the current one, which decides whether an operand or an operator is due. It
  // is empty at the start.
  std::string last;
  for (const std::string& token : tokens) {
    if (token == "(") {
      if (!OpensOperand(last)) throw DepexError("missing operator before '(' near " + last);
      stack.push_back(token);
    } else if (token == ")") {
      if (std::find(stack.begin(), stack.end(), "(") == stack.end()) throw DepexError("mismatched parentheses");
      if (last.empty() || IsOperator(last)) throw DepexError("missing operand before ')' near " + last);
      // Pops back to the matching parenthesis, which is dropped: parentheses shape the order and
      // leave no opcode.
      while (!stack.empty()) {
        std::string top = stack.back();
        stack.pop_back();
        if (top == "(") break;
        result.tokens.push_back(top);
      }
    } else if (IsPrioritised(token)) {
      if (token == "NOT" ? !OpensOperand(last) : OpensOperand(last)) {
        throw DepexError("missing " + std::string(token == "NOT" ? "operator" : "operand") + " before " + token);
      }
      // Only a waiting NOT is popped, by an AND or OR. NOT A AND B gives PUSH A NOT PUSH B AND
      // END, while A AND B OR C gives PUSH A PUSH B PUSH C OR AND END, that is A AND (B OR C).
      while (!stack.empty() && stack.back() != "(" && Priority(token) < Priority(stack.back())) {
        result.tokens.push_back(stack.back());
        stack.pop_back();
      }
      stack.push_back(token);
      result.operators.push_back(token);
    } else {
      if (!IsOperator(token)) {
        if (!OpensOperand(last)) throw DepexError("missing operator before " + token);
        // The GUID after BEFORE or AFTER belongs to that opcode, so it gets no PUSH: BEFORE X
        // gives BEFORE X END. TRUE and FALSE are opcodes themselves.
        bool ordering =
            !result.operators.empty() && (result.operators.back() == "BEFORE" || result.operators.back() == "AFTER");
        if (!ordering && token != "TRUE" && token != "FALSE") result.tokens.emplace_back("PUSH");
      } else if (token == "END") {
        // END is added below, after the operators still on the stack. Validate refuses tokens that
        // follow it.
        break;
      } else {
        result.operators.push_back(token);
      }
      result.tokens.push_back(token);
    }
    last = token;
  }
  if (std::find(stack.begin(), stack.end(), "(") != stack.end()) throw DepexError("mismatched parentheses");
  while (!stack.empty()) {
    result.tokens.push_back(stack.back());
    stack.pop_back();
  }
  if (result.tokens.empty() || result.tokens.back() != "END") result.tokens.emplace_back("END");
  return result;
}

void Validate(const std::vector<std::string>& tokens, const Postfix& postfix) {
  for (const char* first : {"SOR", "BEFORE", "AFTER"}) {
    if (std::find(postfix.tokens.begin(), postfix.tokens.end(), first) == postfix.tokens.end()) continue;
    if (postfix.tokens.front() != first) throw DepexError(std::string(first) + " must be the first opcode");
    // Opcode, operand and the END that ToPostfix adds make three.
    if (postfix.tokens.size() < 3) throw DepexError(std::string("missing operand for ") + first);
  }
  for (const char* alone : {"BEFORE", "AFTER"}) {
    // The list holds neither END nor the inserted PUSH, so BEFORE X counts one operator and BEFORE
    // X AND Y counts two.
    if (std::find(postfix.operators.begin(), postfix.operators.end(), alone) != postfix.operators.end() &&
        postfix.operators.size() > 1) {
      throw DepexError(std::string(alone) + " must be the only opcode");
    }
  }
  // ToPostfix checks only what stands before a token, so the missing operand in A AND or A AND END
  // is first noticed here. The token list must not be empty.
  std::string final = tokens.back() == "END" && tokens.size() > 1 ? tokens[tokens.size() - 2] : tokens.back();
  if (final == "AND" || final == "OR" || final == "NOT" || final == "SOR") {
    throw DepexError("extra " + final + " at the end");
  }
  // Without an END, find returns end(), which is not below end() - 1, so only an END ahead of the
  // last token throws.
  if (std::find(tokens.begin(), tokens.end(), "END") < tokens.end() - 1) {
    throw DepexError("an expression after END");
  }
}

// The build's optimiser: an expression of one kind of binary operator only
// keeps each operand once, and stops at an operand that decides it.
std::vector<std::string> Optimised(const std::vector<std::string>& tokens, const Postfix& postfix) {
  std::vector<std::string> kinds = postfix.operators;
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  // With a NOT, or with AND and OR mixed, dropping a repeated operand could change the result, so
  // such expressions come back untouched.
  if (kinds.size() != 1 || (kinds[0] != "AND" && kinds[0] != "OR")) return tokens;
  const std::string& op = kinds[0];
  std::vector<std::string> operands;
  std::vector<std::string> all;
  for (const std::string& token : postfix.tokens) {
    if (IsOperator(token) || std::find(operands.begin(), operands.end(), token) != operands.end()) continue;
    all.push_back(token);
    if (token == "TRUE" || token == "FALSE") {
      // TRUE changes nothing under AND, nor FALSE under OR, and is dropped. The other constant
      // settles the result, so reading stops there: A AND FALSE AND B becomes A AND FALSE.
      bool neutral = (token == "TRUE") == (op == "AND");
      if (neutral) continue;
      operands.push_back(token);
      break;
    }
    operands.push_back(token);
  }
  // Every operand was neutral, as in TRUE AND TRUE, and one of them is enough.
  if (operands.empty()) return {all.front()};
  // The result has no parentheses: with a single kind of operator, grouping does not matter.
  std::vector<std::string> result;
  for (const std::string& operand : operands) {
    if (!result.empty()) result.push_back(op);
    result.push_back(operand);
  }
  return result;
}

// Copies the GUID as it lies in memory, so its multi-byte fields are in the host's byte order.
// ReadGuid reads them back the same way.
void AppendGuid(std::vector<uint8_t>& bytes, const EFI_GUID& guid) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&guid);
  bytes.insert(bytes.end(), raw, raw + sizeof guid);
}

// Here at is the opcode's position and the GUID starts one byte later, so an opcode at 0 needs a
// section of 17 bytes. A shorter one gives false and leaves guid alone.
bool ReadGuid(const std::vector<uint8_t>& depex, size_t at, EFI_GUID& guid) {
  if (at + 1 + sizeof guid > depex.size()) return false;
  std::memcpy(&guid, depex.data() + at + 1, sizeof guid);
  return true;
}

}  // namespace

std::string CombineDepex(const std::vector<std::string>& parts) {
  std::string combined;
  for (const std::string& part : parts) {
    std::vector<std::string> tokens = Tokens(part);
    // An END inside the joined text would cut off the parts after it.
    if (!tokens.empty() && tokens.back() == "END") tokens.pop_back();
    if (tokens.empty()) continue;
    if (!combined.empty()) combined += " AND ";
    // Parentheses keep each part's own grouping: A OR B and C become (A OR B) AND (C).
    combined += "(";
    for (size_t index = 0; index < tokens.size(); ++index) combined += (index == 0 ? "" : " ") + tokens[index];
    combined += ")";
    // The parts after one with BEFORE or AFTER are left out, since Validate refuses these beside
    // another operator.
    if (std::find(tokens.begin(), tokens.end(), "BEFORE") != tokens.end() ||
        std::find(tokens.begin(), tokens.end(), "AFTER") != tokens.end()) {
      break;
    }
  }
  return combined;
}

std::vector<uint8_t> CompileDepex(std::string_view expression, const GuidResolver& resolve) {
  std::vector<std::string> tokens = Tokens(expression);
  // Blank text gives an empty section, for which DepexHolds returns false.
  if (tokens.empty()) return {};
  Postfix postfix = ToPostfix(tokens);
  Validate(tokens, postfix);
  std::vector<std::string> optimised = Optimised(tokens, postfix);
  if (optimised != tokens) postfix = ToPostfix(optimised);

  std::vector<uint8_t> bytes;
  for (const std::string& token : postfix.tokens) {
    auto opcode = kOpcodes.find(token);
    if (opcode != kOpcodes.end()) {
      bytes.push_back(opcode->second);
      continue;
    }
    // PUSH, BEFORE or AFTER is already in the bytes at this point, so only the GUID itself is left
    // to add.
    std::optional<EFI_GUID> guid = token.front() == '{' ? GuidFromStructure(token) : resolve(token);
    if (!guid) throw DepexError("unknown GUID " + token);
    AppendGuid(bytes, *guid);
  }
  return bytes;
}

DepexOrdering ReadDepexOrdering(const std::vector<uint8_t>& depex) {
  DepexOrdering ordering;
  if (depex.empty()) return ordering;
  ordering.before = depex[0] == kDepexBefore;
  ordering.after = depex[0] == kDepexAfter;
  // A section too short for the GUID counts as having no ordering at all.
  if ((ordering.before || ordering.after) && !ReadGuid(depex, 0, ordering.file)) ordering = {};
  return ordering;
}

namespace {

// The evaluation stack. The dispatcher evaluates every waiting driver's
// section on each of its passes at every boot, and a section's stack is a
// handful of values deep: those live in place, and only a deeper one takes
// memory of its own.
class DepexStack {
 public:
  void Push(bool value) {
    if (depth_ < kInPlace) {
      inPlace_[depth_] = value;
    } else {
      deeper_.push_back(value);
    }
    ++depth_;
  }
  bool Pop(bool& value) {
    if (depth_ == 0) return false;
    // Lowered before the comparison, so that Pop looks where Push stored the value: the 33rd value
    // went in at depth 32, and is found in deeper_ again.
    --depth_;
    if (depth_ < kInPlace) {
      value = inPlace_[depth_];
    } else {
      value = deeper_.back();
      deeper_.pop_back();
    }
    return true;
  }

 private:
  static constexpr size_t kInPlace = 32;
  std::array<bool, kInPlace> inPlace_{};
  std::vector<bool> deeper_;
  size_t depth_ = 0;
};

}  // namespace

bool DepexHolds(std::vector<uint8_t>& depex, const std::function<bool(const EFI_GUID&)>& installed) {
  DepexStack stack;
  auto pop = [&](bool& value) { return stack.Pop(value); };
  // An empty section: the driver was not built correctly.
  for (size_t at = 0; at < depex.size(); ++at) {
    bool left = false;
    bool right = false;
    EFI_GUID guid{};
    switch (depex[at]) {
      case kDepexBefore:
      case kDepexAfter:
        // Only as the first opcode, which the dispatcher handles; anywhere
        // else upstream's release build goes on as for a PUSH.
      case kDepexPush:
        if (!ReadGuid(depex, at, guid)) return false;
        if (installed(guid)) {
          // Marks the GUID as found, so later evaluations skip the lookup. It counts as present
          // from then on, even if it is uninstalled afterwards.
          depex[at] = kDepexReplaceTrue;
          stack.Push(true);
        } else {
          stack.Push(false);
        }
        // Skips the GUID, and the loop's own step skips the opcode: from 0 to 17.
        at += sizeof(EFI_GUID);
        break;
      case kDepexReplaceTrue:
        if (!ReadGuid(depex, at, guid)) return false;
        stack.Push(true);
        at += sizeof(EFI_GUID);
        break;
      case kDepexAnd:
      case kDepexOr:
        // Too few values on the stack make the whole section false. The pops come in reverse
        // order, which AND and OR do not mind.
        if (!pop(left) || !pop(right)) return false;
        stack.Push(depex[at] == kDepexAnd ? (left && right) : (left || right));
        break;
      case kDepexNot:
        if (!pop(left)) return false;
        stack.Push(!left);
        break;
      case kDepexTrue:
      case kDepexFalse:
        stack.Push(depex[at] == kDepexTrue);
        break;
      case kDepexEnd:
        // The top value is the answer, and values left below it are ignored.
        return pop(left) && left;
      default:
        return false;
    }
  }
  // Reached when the section ends without an END, which counts as not holding.
  return false;
}

std::vector<EFI_GUID> DepexMissing(const std::vector<uint8_t>& depex,
                                   const std::function<bool(const EFI_GUID&)>& installed) {
  // Nothing is evaluated here: a GUID under OR or NOT is listed too, and one pushed twice is
  // listed twice.
  std::vector<EFI_GUID> missing;
  for (size_t at = 0; at < depex.size(); ++at) {
    EFI_GUID guid{};
    switch (depex[at]) {
      case kDepexBefore:
      case kDepexAfter:
        // This GUID names a file to be ordered against, as in ReadDepexOrdering, so it is not
        // looked up.
        at += sizeof(EFI_GUID);
        break;
      case kDepexPush:
      case kDepexReplaceTrue:
        // A section cut off inside a GUID still yields what was gathered before it.
        if (!ReadGuid(depex, at, guid)) return missing;
        if (depex[at] != kDepexReplaceTrue && !installed(guid)) missing.push_back(guid);
        at += sizeof(EFI_GUID);
        break;
      default:
        break;
    }
  }
  return missing;
}

}  // namespace tessaloran
