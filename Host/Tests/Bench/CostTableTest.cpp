// The cost split and the table: which code an instruction is charged to,
// the table read back as written, and the change from the previous run.
#include <gtest/gtest.h>

#include <sstream>

#include "CostTable.h"

namespace tessaloran::bench {
namespace {

// Checks the path from a Callgrind profile to a cost document, using profiles and rows built in
// memory. SplitCost reduces the per-function counts to driver, dispatcher and total. Rows carrying
// such counts go out as Markdown and come back through ReadCostTable, which is how a previous run
// becomes the baseline for CostTableWithDelta and CostDocument. A row is matched by function and
// state together. The total is shown but not kept on reading, so SameCounts ignores it.
FunctionCost Cost(const char* object, const char* file, const char* function, uint64_t instructions) {
  return {object, file, function, instructions};
}

// CopyMem has the same source path in both images, so only the object file can tell whose copy
// ran. The driver gets image-a whole, 100 + 10 = 110. The dispatcher gets image-b plus the host's
// own dispatcher class, 40 + 5 + 30 = 75. VariableService and malloc count in the total alone: 110
// + 75 + 700 + 200 = 1085.
TEST(SplitCost, ChargesModulesWithTheLibrariesInTheirImagesAndTheHostDispatcher) {
  CallgrindProfile profile;
  profile.functions = {
      Cost("/tmp/image-a", "/p/Services/TessaloranSmiServices/Smm/LockServices.cpp", "SetLockService", 100),
      Cost("/tmp/image-a", "/p/Host/LibraryInstances/BaseMemoryLib.cpp", "CopyMem", 10),
      Cost("/tmp/image-b", "/p/Services/SmiFunctionDispatcher/Smm/Dispatch.cpp", "DispatchFunction", 40),
      Cost("/tmp/image-b", "/p/Host/LibraryInstances/BaseMemoryLib.cpp", "CopyMem", 5),
      Cost("/bin/host", "/p/Host/Platform/HostSmiFunctionDispatcher.cpp",
           "tessaloran::HostSmiFunctionDispatcher::Raise()", 30),
      Cost("/bin/host", "/p/Host/Platform/VariableService.cpp", "tessaloran::VariableService::GetVariable()", 700),
      Cost("/lib/libc.so.6", "???", "malloc", 200),
  };
  CostSplit split = SplitCost(profile);
  EXPECT_EQ(split.driver, 110u);
  EXPECT_EQ(split.dispatcher, 75u);
  EXPECT_EQ(split.total, 1085u);
}

// With both modules linked into one object, the object no longer says who called CopyMem. Its 10
// instructions therefore go to neither side and show only in the total, 100 + 40 + 10 = 150.
TEST(SplitCost, LeavesAnObjectHoldingBothModulesToEachFunctionsSource) {
  CallgrindProfile profile;
  profile.functions = {
      Cost("/bin/host", "/p/Services/TessaloranSmiServices/Smm/LockServices.cpp", "SetLockService", 100),
      Cost("/bin/host", "/p/Services/SmiFunctionDispatcher/Smm/Dispatch.cpp", "DispatchFunction", 40),
      Cost("/bin/host", "/p/Host/LibraryInstances/BaseMemoryLib.cpp", "CopyMem", 10),
  };
  CostSplit split = SplitCost(profile);
  EXPECT_EQ(split.driver, 100u);
  EXPECT_EQ(split.dispatcher, 40u);
  EXPECT_EQ(split.total, 150u);
}

TEST(CaseTrigger, ReadsBackWhatTheRunWrote) {
  std::string text = CaseTriggerText({"87-release", 2, 1});
  // The parser has to find the trigger behind the prefix, not just at the start of the line.
  std::optional<CaseTrigger> parsed = ParseCaseTrigger("Client Request: " + text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->id, "87-release");
  EXPECT_EQ(parsed->gets, 2u);
  EXPECT_EQ(parsed->sets, 1u);
  EXPECT_FALSE(ParseCaseTrigger("Program termination"));
  // The right prefix is not enough: a count that is not a number rejects the whole line instead of
  // reading as 0.
  EXPECT_FALSE(ParseCaseTrigger("Client Request: smi-case 85 gets=x sets=1"));
}

// The numbers in a row are gets, sets, then the driver, dispatcher and total costs. Tests below
// rely on these values and on the order of the two rows.
std::vector<CostRow> SampleRows() {
  return {{"0x85", "clear lock", 1, 1, {1072, 30, 7193}}, {"0x88", "lock set", 0, 0, {10, 40, 97}}};
}

TEST(CostTable, ReadsBackTheRowsItWroteBelowAnyPreamble) {
  // The preamble's table row has seven cells, as many as a cost row with its total, so the reader
  // cannot recognise its own table by column count alone.
  std::istringstream in(CostTableMarkdown(SampleRows(), "# Title\n\n| a | table | of | another | kind | x | y |"));
  std::vector<CostRow> rows = ReadCostTable(in);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].function, "0x85");
  EXPECT_EQ(rows[0].state, "clear lock");
  EXPECT_EQ(rows[0].gets, 1u);
  EXPECT_EQ(rows[0].sets, 1u);
  EXPECT_EQ(rows[0].cost.driver, 1072u);
  EXPECT_EQ(rows[0].cost.dispatcher, 30u);
  EXPECT_EQ(rows[0].cost.total, 0u) << "the total, which moves from run to run, is not kept";
  EXPECT_EQ(rows[1].state, "lock set");
}

TEST(CostTable, ShowsEachCountsChangeFromTheRowOfTheSameFunctionAndState) {
  // Only 0x85 has an earlier row, so its counts show differences, such as 1072 - 1080 = -8, while
  // 0x88 shows "new" throughout. The total differs too, 7193 against 7000, yet is printed without
  // a change.
  std::vector<CostRow> previous = {{"0x85", "clear lock", 1, 2, {1080, 30, 7000}}};
  std::string text = CostTableWithDelta(SampleRows(), previous, TotalColumn::kShown);
  EXPECT_NE(text.find("| 0x85 | clear lock | 1 (=) | 1 (-1) | 1072 (-8) | 30 (=) | 7193 |"), std::string::npos) << text;
  EXPECT_NE(text.find("| 0x88 | lock set | 0 (new) | 0 (new) | 10 (new) | 40 (new) | 97 |"), std::string::npos) << text;
  std::string kept = CostTableWithDelta(SampleRows(), previous, TotalColumn::kLeftOut);
  // The newline in the expected text proves that the row ends after the dispatcher count, with no
  // seventh column.
  EXPECT_NE(kept.find("| 0x85 | clear lock | 1 (=) | 1 (-1) | 1072 (-8) | 30 (=) |\n"), std::string::npos) << kept;
}

TEST(CostDocument, ReadsBackAsTheNewRowsAndShowsTheirChangeBelowThem) {
  std::vector<CostRow> previous = {{"0x85", "clear lock", 1, 1, {1080, 30, 7193}}};
  std::string document = CostDocument(SampleRows(), previous, "# Instructions per SMI");
  std::istringstream in(document);
  std::vector<CostRow> rows = ReadCostTable(in);
  // The document holds two tables with the same functions and states. This fails if the reader
  // also takes rows from the change table, since SameCounts wants the same number of rows.
  EXPECT_TRUE(SameCounts(rows, SampleRows())) << document;
  size_t change = document.find("## Change from the previous table");
  ASSERT_NE(change, std::string::npos) << document;
  // Searching from the heading onward keeps a match in the first table from satisfying the check.
  EXPECT_NE(document.find("| 0x85 | clear lock | 1 (=) | 1 (=) | 1072 (-8) |", change), std::string::npos) << document;
}

TEST(CostDocument, SameCountsAsksForEveryCountAndTheSameRows) {
  std::vector<CostRow> rows = SampleRows();
  EXPECT_TRUE(SameCounts(rows, SampleRows()));
  std::vector<CostRow> moved = SampleRows();
  moved[1].cost.driver += 1;
  EXPECT_FALSE(SameCounts(rows, moved));
  std::vector<CostRow> totalMoved = SampleRows();
  totalMoved[1].cost.total += 1;
  EXPECT_TRUE(SameCounts(rows, totalMoved)) << "a total that moves from run to run is no change";
  std::vector<CostRow> fewer = {SampleRows()[0]};
  EXPECT_FALSE(SameCounts(rows, fewer));
  std::vector<CostRow> renamed = SampleRows();
  renamed[0].state = "lock already set";
  EXPECT_FALSE(SameCounts(rows, renamed));
}

}  // namespace
}  // namespace tessaloran::bench
