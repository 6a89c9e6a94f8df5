// The five functions called by the tool along each of its routes: the
// register convention from the BSP, the same from an application processor
// (--cpu), and the MM communication buffer (-c). Every route prints the same
// answer line and exits with the call's status; what differs is which CPU's
// registers carried the call.

#include <cstring>
#include <ostream>

#include "ToolBench.h"

namespace tessaloran::tool_tests {
namespace {

// One way of carrying a call. `options` is joined in front of the command with a blank, and `cpus`
// is the number of processors the platform boots with.
struct Route {
  const char* name;
  const char* options;  // before the command
  size_t cpus;
  std::optional<size_t> raisingCpu;  // the CPU whose save state carried the call
};

// Most rows boot more processors than the call uses, so the test can also see that the others'
// registers stay as they were. The last row has no raising CPU, because there the answer comes
// back in memory.
const Route kRoutes[] = {
    {"RegistersFromTheBsp", "", 1, 0},
    {"RegistersFromCpu0Named", "--cpu 0", 2, 0},
    {"RegistersFromAnAp", "--cpu 1", 2, 1},
    {"RegistersFromTheLastAp", "--cpu 3", 4, 3},
    {"CommunicationBuffer", "-c", 2, std::nullopt},
};

// One command with the variables it starts from and what it must leave behind. The command's
// Result is part of `answer`, while `exitStatus` is the call's own status: a wrong key prints
// KEY_MISMATCH and still exits with success.
struct Call {
  const char* name;
  // The content of the status variable at boot; nullopt boots the platform without that variable.
  std::optional<std::vector<uint8_t>> status;
  std::vector<uint8_t> record;
  const char* command;
  const char* answer;  // the one line on standard output
  EFI_STATUS exitStatus;
  std::vector<uint8_t> recordAfter;
};

// Contents for the status variable. With kDisabled the functions still answer, but with Result
// UNAVAILABLE, and the record stays unchanged.
const std::vector<uint8_t> kEnabled = {0x01};
const std::vector<uint8_t> kDisabled = {0x00};
// kLockedRecord with the secondary flag.
const std::vector<uint8_t> kLockedSecondaryRecord = {0x87, 0xE2, 0xA4, 0xC0, 0x03, 0x01};

// Rows pair each function with the record states that change its answer. LockLocked passes a
// different key and expects kLockedRecord unchanged, so a second lock must not replace the held
// key. UnlockWithAnotherKey likewise keeps the record, and SecondarySet and SecondaryClear undo
// each other. RawNumberOver32Bits uses 0x100000088, whose low 32 bits are 0x88: had the number
// been cut to 32 bits, the call would have answered as a query instead of Not Found.
const Call kCalls[] = {
    {"QueryUnlocked", kEnabled, kUnlockedRecord, "query", "Function 0x88 Result 0x00000000 NONE Status Success",
     EFI_SUCCESS, kUnlockedRecord},
    {"QueryLocked", kEnabled, kLockedRecord, "query", "Function 0x88 Result 0x40000000 LOCKED Status Success",
     EFI_SUCCESS, kLockedRecord},
    {"LockUnlocked", kEnabled, kUnlockedRecord, "lock 0x12345678",
     "Function 0x85 Result 0x00000000 NONE Status Success", EFI_SUCCESS, kLockedRecord},
    {"LockLocked", kEnabled, kLockedRecord, "lock 0x11111111", "Function 0x85 Result 0x40000000 LOCKED Status Success",
     EFI_SUCCESS, kLockedRecord},
    {"UnlockWithTheKey", kEnabled, kLockedRecord, "unlock 0x12345678",
     "Function 0x87 Result 0x00000000 NONE Status Success", EFI_SUCCESS, kUnlockedRecord},
    {"UnlockWithAnotherKey", kEnabled, kLockedRecord, "unlock 0xDEADBEEF",
     "Function 0x87 Result 0x10000000 KEY_MISMATCH Status Success", EFI_SUCCESS, kLockedRecord},
    {"UnlockUnlocked", kEnabled, kUnlockedRecord, "unlock 0x12345678",
     "Function 0x87 Result 0x20000000 NOT_LOCKED Status Success", EFI_SUCCESS, kUnlockedRecord},
    {"SecondarySet", kEnabled, kLockedRecord, "secondary set", "Function 0x8D Result 0x00000000 NONE Status Success",
     EFI_SUCCESS, kLockedSecondaryRecord},
    {"SecondaryClear", kEnabled, kLockedSecondaryRecord, "secondary clear",
     "Function 0x8E Result 0x00000000 NONE Status Success", EFI_SUCCESS, kLockedRecord},
    {"RawQuery", kEnabled, kLockedRecord, "raw 0x88", "Function 0x88 Result 0x40000000 LOCKED Status Success",
     EFI_SUCCESS, kLockedRecord},
    // The dispatcher hands an unknown number back with the incoming Result;
    // bits without a name print as one word.
    {"RawUnknownNumber", kEnabled, kUnlockedRecord, "raw 0x99 7 0x80000003",
     "Function 0x99 Result 0x80000003 UNAVAILABLE|0x00000003 Status Not Found", EFI_NOT_FOUND, kUnlockedRecord},
    {"RawNumberOver32Bits", kEnabled, kUnlockedRecord, "raw 0x100000088",
     "Function 0x100000088 Result 0x00000000 NONE Status Not Found", EFI_NOT_FOUND, kUnlockedRecord},
    {"QueryDisabled", kDisabled, kLockedRecord, "query", "Function 0x88 Result 0x80000000 UNAVAILABLE Status Success",
     EFI_SUCCESS, kLockedRecord},
    {"UnlockDisabled", kDisabled, kLockedRecord, "unlock 0x12345678",
     "Function 0x87 Result 0x80000000 UNAVAILABLE Status Success", EFI_SUCCESS, kLockedRecord},
    // No status variable: the driver does not load, the dispatcher answers
    // alone.
    {"QueryWithoutTheDriver", std::nullopt, kLockedRecord, "query",
     "Function 0x88 Result 0x00000000 NONE Status Not Found", EFI_NOT_FOUND, kLockedRecord},
};

// Rows print as their names; gtest would otherwise dump their bytes,
// padding included.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }
void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

class ToolCall : public testing::TestWithParam<std::tuple<Route, Call>> {};

// Runs for each pairing of a route with a call, 5 x 15 = 75 cases. Each one boots its own bench,
// so no case sees a record that another changed.
TEST_P(ToolCall, PrintsTheAnswerExitsWithTheCallsStatusAndLeavesTheRecord) {
  const auto& [route, call] = GetParam();
  ToolBench bench;
  bench.Boot(call.status, call.record, route.cpus);

  ApplicationRun run = bench.Run(std::string(route.options) + " " + call.command);

  EXPECT_EQ(run.output, std::string(call.answer) + "\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Status{run.status}, Status{call.exitStatus});
  // An assertion rather than an expectation, because the next line dereferences the record.
  ASSERT_TRUE(bench.platform.Record());
  EXPECT_EQ(bench.platform.Record()->data, call.recordAfter);
  for (size_t cpu = 0; cpu < route.cpus; ++cpu) {
    SCOPED_TRACE("CPU " + std::to_string(cpu));
    const CpuRegisters& registers = bench.platform.Cpus().Registers(cpu);
    // A nullopt raisingCpu equals no number, so on the buffer route every processor takes the else
    // branch and must be untouched.
    if (route.raisingCpu == cpu) {
      // The SMI left the convention's answer in the raising CPU's registers.
      EXPECT_FALSE(registers == kUntouchedRegisters);
      // RBX carries the call's status back, so it must agree with the status the tool exits with.
      EXPECT_EQ(registers.rbx, static_cast<UINT64>(call.exitStatus));
    } else {
      EXPECT_EQ(registers, kUntouchedRegisters);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, ToolCall, testing::Combine(testing::ValuesIn(kRoutes), testing::ValuesIn(kCalls)),
                         [](const testing::TestParamInfo<std::tuple<Route, Call>>& info) {
                           // Gives names such as RegistersFromAnAp_QueryLocked. gtest needs them
                           // unique and made of letters, digits and underscores, so the `name`
                           // fields in both tables must keep to that.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ToolRoute, AProcessorThePlatformLacksCannotBeStarted) {
  ToolBench bench;
  bench.Boot(kLockedRecord, 2);
  // The platform has processors 0 and 1, so 2 is the first number past the end, and the other
  // value is the largest 64-bit one. The second of each pair is how the error names the number: in
  // decimal, even when it was given in hex.
  for (auto [cpu, named] : {std::pair{"2", "2"}, std::pair{"0xFFFFFFFFFFFFFFFF", "18446744073709551615"}}) {
    SCOPED_TRACE(cpu);
    ApplicationRun run = bench.Run(std::string("--cpu ") + cpu + " unlock 0x12345678");

    EXPECT_EQ(Status{run.status}, Status{EFI_NOT_FOUND});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              std::string("TessaloranSmiTool: --cpu ") + named + ": cannot start the processor - Not Found\n");
    // The command carries the key that opens kLockedRecord, so an SMI that got through despite the
    // error would show here as an unlocked record.
    EXPECT_EQ(bench.platform.Record()->data, kLockedRecord);
  }
}

TEST(ToolRoute, WithoutADispatcherNoSmmCodeAnswers) {
  ToolBench bench;
  // Set before Boot, so that the platform comes up without the dispatcher.
  bench.platform.SetDispatcherPresent(false);
  bench.Boot(kLockedRecord, 2);

  ApplicationRun run = bench.Run("query");
  // With nobody to write an answer, the register routes must report EFI_NO_RESPONSE rather than
  // take the registers' old contents for a result. The buffer route fails with a different status,
  // because there the communication call itself returns one.
  EXPECT_EQ(Status{run.status}, Status{EFI_NO_RESPONSE});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "TessaloranSmiTool: function 0x88: no answer to SMI 0xE6 (no SMI function dispatcher?)\n");

  run = bench.Run("--cpu 1 query");
  EXPECT_EQ(Status{run.status}, Status{EFI_NO_RESPONSE});

  // Nobody registered the communication GUID: the SMM core answers.
  run = bench.Run("-c query");
  EXPECT_EQ(Status{run.status}, Status{EFI_NOT_FOUND});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "TessaloranSmiTool: -c: function 0x88: communication failed - Not Found\n");
}

TEST(ToolRoute, OnABoardWithSoftwareSmiDispatchEveryRouteAnswersAlike) {
  ToolBench bench;
  bench.platform.SetSoftwareSmiDispatchPresent(true);
  bench.Boot(kLockedRecord, 2);

  // One bench serves the three routes in turn, which works because a query leaves the record as it
  // is.
  for (const char* options : {"", "--cpu 1", "-c"}) {
    SCOPED_TRACE(options);
    ApplicationRun run = bench.Run(std::string(options) + " query");
    EXPECT_EQ(run.output, "Function 0x88 Result 0x40000000 LOCKED Status Success\n");
    EXPECT_EQ(Status{run.status}, Status{EFI_SUCCESS});
  }
}

TEST(ToolRoute, TheCommunicationBufferComesFromTheRegionTableAndIsLeftThere) {
  ToolBench bench;
  bench.Boot(kLockedRecord);
  // Taken before the run and read after it: the tool's answer is found here only if it used the
  // platform's own region and not a buffer it allocated.
  auto* region = static_cast<const uint8_t*>(bench.platform.Memory().CommunicationRegion());

  ApplicationRun run = bench.Run("-c unlock 0x12345678");

  // Stops the test on failure, since the region's contents would then not be an answer worth
  // comparing.
  ASSERT_EQ(Status{run.status}, Status{EFI_SUCCESS});
  EFI_MM_COMMUNICATE_HEADER header;
  SMI_FUNCTION_COMMUNICATE answer;
  // Header and payload lie back to back in raw bytes. Copying them into typed objects avoids
  // depending on the region's alignment.
  std::memcpy(&header, region, MmCommunication::kHeaderSize);
  std::memcpy(&answer, region + MmCommunication::kHeaderSize, sizeof answer);
  EXPECT_EQ(header.HeaderGuid, kSmiFunctionCommunicationGuid);
  EXPECT_EQ(header.MessageLength, sizeof(SMI_FUNCTION_COMMUNICATE));
  EXPECT_EQ(answer.FunctionNumber, 0x87u);
  EXPECT_EQ(answer.ReturnStatus, static_cast<UINT64>(EFI_SUCCESS));
  // The Argument still holds the key that was passed in, while ReturnStatus and Result hold the
  // answer to the successful unlock.
  EXPECT_EQ(answer.Parameters.Argument, kHeldKey);
  EXPECT_EQ(answer.Parameters.Result, 0u);
}

}  // namespace
}  // namespace tessaloran::tool_tests
