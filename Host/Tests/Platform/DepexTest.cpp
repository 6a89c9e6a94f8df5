// Dependency expressions: the sections the build writes for an .inf's
// [Depex], and how the SMM core's dispatcher evaluates them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Depex.h"

namespace tessaloran {
namespace {

EFI_GUID Guid(uint8_t last) {
  return EFI_GUID{0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, last}};
}

// Names A..E stand for protocols 0x0A..0x0E.
std::optional<EFI_GUID> Resolve(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'E') return Guid(static_cast<uint8_t>(name[0] - 'A' + 0x0A));
  return std::nullopt;
}

// A section written out as opcode names and operands, for readable tables.
std::string Listing(const std::vector<uint8_t>& depex) {
  static const std::map<uint8_t, std::string> kNames = {
      {kDepexBefore, "BEFORE"}, {kDepexAfter, "AFTER"}, {kDepexPush, "PUSH"},   {kDepexAnd, "AND"}, {kDepexOr, "OR"},
      {kDepexNot, "NOT"},       {kDepexTrue, "TRUE"},   {kDepexFalse, "FALSE"}, {kDepexEnd, "END"}, {kDepexSor, "SOR"},
  };
  std::string text;
  for (size_t at = 0; at < depex.size(); ++at) {
    if (!text.empty()) text += ' ';
    auto name = kNames.find(depex[at]);
    text += name == kNames.end() ? "?" : name->second;
    if (depex[at] == kDepexPush || depex[at] == kDepexBefore || depex[at] == kDepexAfter) {
      text += ' ';
      text += static_cast<char>('A' + depex[at + sizeof(EFI_GUID)] - 0x0A);
      at += sizeof(EFI_GUID);
    }
  }
  return text;
}

struct CompileCase {
  const char* expression;
  const char* section;
};

// What the build's depex generator writes, including its grouping (AND and
// OR bind equally, to the right; NOT binds tighter) and its optimiser (an
// expression of one binary operator loses repeats).
TEST(DepexCompile, WritesTheSectionTheBuildWrites) {
  const CompileCase cases[] = {
      {"A", "PUSH A END"},
      {"A AND B", "PUSH A PUSH B AND END"},
      {"A AND B OR C", "PUSH A PUSH B PUSH C OR AND END"},
      {"(A AND B) OR C", "PUSH A PUSH B AND PUSH C OR END"},
      {"NOT A AND B", "PUSH A NOT PUSH B AND END"},
      {"NOT (A OR B)", "PUSH A PUSH B OR NOT END"},
      {"(A AND B) AND (C)", "PUSH A PUSH B PUSH C AND AND END"},
      {"A AND A AND B", "PUSH A PUSH B AND END"},
      {"A AND TRUE", "PUSH A END"},
      {"A OR TRUE OR B", "PUSH A TRUE OR END"},
      {"TRUE", "TRUE END"},
      {"A END", "PUSH A END"},
      {"BEFORE A", "BEFORE A END"},
      {"AFTER B", "AFTER B END"},
      {"SOR A AND B", "SOR PUSH A PUSH B AND END"},
  };
  for (const CompileCase& row : cases) {
    SCOPED_TRACE(row.expression);
    EXPECT_EQ(Listing(CompileDepex(row.expression, Resolve)), row.section);
  }
}

// The section of the package's own RELEASE_GCC build of the driver: the
// module's two protocols and SmmServicesTableLib's SMM base protocol.
TEST(DepexCompile, DriverSectionIsByteForByteTheBuildsOwn) {
  const std::map<std::string_view, EFI_GUID> names = {
      {"gSmiFunctionDispatchProtocolGuid",
       {0x9f5e8c5e, 0x0373, 0x4a08, {0x8d, 0xb5, 0x1f, 0x91, 0x33, 0x16, 0xc5, 0xe4}}},
      {"gEfiSmmVariableProtocolGuid", {0xed32d533, 0x99e6, 0x4209, {0x9c, 0xc0, 0x2d, 0x72, 0xcd, 0xd9, 0x98, 0xa7}}},
      {"gEfiSmmBase2ProtocolGuid", {0xf4ccbfb7, 0xf6e0, 0x47fd, {0x9d, 0xd4, 0x10, 0xa8, 0xf1, 0x50, 0xc1, 0x91}}},
  };
  const std::vector<uint8_t> built = {
      0x02, 0x5e, 0x8c, 0x5e, 0x9f, 0x73, 0x03, 0x08, 0x4a, 0x8d, 0xb5, 0x1f, 0x91, 0x33, 0x16, 0xc5, 0xe4, 0x02,
      0x33, 0xd5, 0x32, 0xed, 0xe6, 0x99, 0x09, 0x42, 0x9c, 0xc0, 0x2d, 0x72, 0xcd, 0xd9, 0x98, 0xa7, 0x02, 0xb7,
      0xbf, 0xcc, 0xf4, 0xe0, 0xf6, 0xfd, 0x47, 0x9d, 0xd4, 0x10, 0xa8, 0xf1, 0x50, 0xc1, 0x91, 0x03, 0x03, 0x08,
  };
  std::string expression =
      CombineDepex({"gSmiFunctionDispatchProtocolGuid AND gEfiSmmVariableProtocolGuid", "gEfiSmmBase2ProtocolGuid"});
  EXPECT_EQ(expression,
            "(gSmiFunctionDispatchProtocolGuid AND gEfiSmmVariableProtocolGuid) AND (gEfiSmmBase2ProtocolGuid)");
  std::vector<uint8_t> section = CompileDepex(expression, [&](std::string_view name) -> std::optional<EFI_GUID> {
    auto found = names.find(name);
    if (found == names.end()) return std::nullopt;
    return found->second;
  });
  EXPECT_EQ(section, built);
}

// A library's depex is not appended after a module's BEFORE or AFTER.
TEST(DepexCompile, LibraryDepexStopsAfterAnOrderingDepex) {
  EXPECT_EQ(CombineDepex({"BEFORE A", "B"}), "(BEFORE A)");
  EXPECT_EQ(CombineDepex({"", "B", "C END"}), "(B) AND (C)");
}

TEST(DepexCompile, RefusesWhatTheBuildRefuses) {
  const char* bad[] = {
      "A AND",          "AND A",      "(A",    "A)",      "A B",         "NOT",
      "BEFORE A AND B", "A BEFORE B", "A SOR", "A END B", "UnknownName", "A AND OR B",
  };
  for (const char* expression : bad) {
    SCOPED_TRACE(expression);
    EXPECT_THROW(CompileDepex(expression, Resolve), DepexError);
  }
}

std::vector<uint8_t> Section(const char* expression) { return CompileDepex(expression, Resolve); }

std::vector<uint8_t> Cut(std::vector<uint8_t> section, size_t size) {
  section.resize(size);
  return section;
}

struct EvaluateCase {
  std::vector<uint8_t> section;
  std::set<uint8_t> installed;  // last bytes of the installed protocols
  bool holds;
};

TEST(DepexEvaluate, HoldsAsTheSmmCoreEvaluates) {
  const std::vector<uint8_t> pushA = Section("A");  // PUSH, 16 GUID bytes, END
  const std::vector<uint8_t> unterminated = Cut(pushA, 17);
  const std::vector<uint8_t> truncatedGuid = Cut(pushA, 8);
  std::vector<uint8_t> unknownOpcode = Cut(pushA, 17);
  unknownOpcode.push_back(0x42);
  // Forty values on the stack, all TRUE but the one at `falseAt`, then the
  // ANDs that take them down again: deeper than a section usually goes.
  auto forty = [](size_t falseAt) {
    std::vector<uint8_t> section;
    for (size_t index = 0; index < 40; ++index) section.push_back(index == falseAt ? kDepexFalse : kDepexTrue);
    section.insert(section.end(), 39, kDepexAnd);
    section.push_back(kDepexEnd);
    return section;
  };
  const EvaluateCase cases[] = {
      {Section("A AND B"), {0x0A, 0x0B}, true},
      {Section("A AND B"), {0x0A}, false},
      {Section("A OR B"), {0x0B}, true},
      {Section("NOT A"), {}, true},
      {Section("NOT A"), {0x0A}, false},
      {Section("TRUE"), {}, true},
      {Section("NOT TRUE OR FALSE"), {}, false},
      {forty(40), {}, true},
      {forty(0), {}, false},
      {forty(39), {}, false},
      {forty(31), {}, false},
      {forty(32), {}, false},
      // The SMM core has no SOR: upstream's evaluator stops at the unknown
      // opcode.
      {Section("SOR A"), {0x0A}, false},
      {Section("SOR TRUE"), {}, false},
      // Malformed sections never hold.
      {unterminated, {0x0A}, false},
      {unknownOpcode, {0x0A}, false},
      {truncatedGuid, {0x0A}, false},
      {{kDepexAnd, kDepexEnd}, {}, false},
      {{kDepexEnd}, {}, false},
      {{}, {}, false},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE("case " + std::to_string(index));
    std::vector<uint8_t> section = cases[index].section;
    auto installed = [&](const EFI_GUID& guid) { return cases[index].installed.count(guid.Data4[7]) != 0; };
    EXPECT_EQ(DepexHolds(section, installed), cases[index].holds);
  }
}

// The core rewrites a PUSH it has found TRUE, so a protocol that goes away
// afterwards still counts for a later evaluation of the same section.
TEST(DepexEvaluate, APushFoundTrueStaysTrue) {
  std::vector<uint8_t> section = Section("A AND B");
  bool aInstalled = true;
  auto installed = [&](const EFI_GUID& guid) { return guid.Data4[7] == 0x0A && aInstalled; };
  EXPECT_FALSE(DepexHolds(section, installed));
  aInstalled = false;
  auto both = [&](const EFI_GUID& guid) { return guid.Data4[7] == 0x0B; };
  EXPECT_TRUE(DepexHolds(section, both));
}

TEST(DepexEvaluate, MissingListsThePushesNotInstalledInSectionOrder) {
  std::vector<uint8_t> section = Section("(A OR C) AND NOT B AND D");
  auto installed = [](const EFI_GUID& guid) { return guid.Data4[7] == 0x0B; };
  std::vector<EFI_GUID> missing = DepexMissing(section, installed);
  std::vector<uint8_t> lasts;
  std::transform(missing.begin(), missing.end(), std::back_inserter(lasts),
                 [](const EFI_GUID& guid) { return guid.Data4[7]; });
  EXPECT_EQ(lasts, (std::vector<uint8_t>{0x0A, 0x0C, 0x0D}));
}

TEST(DepexOrdering, ReadsBeforeAndAfterFromTheFirstOpcode) {
  DepexOrdering before = ReadDepexOrdering(Section("BEFORE A"));
  EXPECT_TRUE(before.before);
  EXPECT_FALSE(before.after);
  EXPECT_EQ(before.file, Guid(0x0A));
  DepexOrdering after = ReadDepexOrdering(Section("AFTER B"));
  EXPECT_TRUE(after.after);
  EXPECT_EQ(after.file, Guid(0x0B));
  DepexOrdering plain = ReadDepexOrdering(Section("A"));
  EXPECT_FALSE(plain.before || plain.after);
}

}  // namespace
}  // namespace tessaloran
