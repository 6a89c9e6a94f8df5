// The smi and comm lines as the runner builds them, one after another with
// the text of each part kept from the line before: each line must read as
// if it were built alone, and the longest fits its room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OutputFormat.h"

namespace tessaloran::sim_tests {
namespace {

using sim::CallLine;

// An smi line built at the start of a heap block of exactly the line's room,
// where a sanitizer sees any write past it.
std::string BuildSmiLine(CallLine::Parts& parts, UINTN function, UINT32 argument, UINT32 entryResult,
                         const SmiReport& report) {
  std::vector<char> room(CallLine::kCapacity);
  CallLine line(room.data(), parts, "smi", function, argument, entryResult);
  return std::string(sim::SmiLine(line, report).Line());
}

// The comm counterpart of BuildSmiLine, with the same exact-size room. The text is copied into the
// returned string before the room is freed, so no caller holds a pointer into it.
std::string BuildCommLine(CallLine::Parts& parts, UINTN function, UINT32 argument, UINT32 entryResult,
                          CommunicationMemory memory, const CommunicationReport& report) {
  std::vector<char> room(CallLine::kCapacity);
  CallLine line(room.data(), parts, "comm", function, argument, entryResult);
  return std::string(sim::CommLine(line, memory, report).Line());
}

// The report of a call that a handler took. A default SmiReport stands for the opposite case, and
// its line ends in unregistered with no status, result or counts.
SmiReport Answered(EFI_STATUS status, UINT32 result, unsigned gets, unsigned sets) {
  SmiReport report;
  report.registered = true;
  report.status = status;
  report.result = result;
  report.traffic = {gets, sets};
  return report;
}

// A status with the error bit set that the output has no name for. It is printed as
// EFI_STATUS(0x8000000000000064), which is longer than the names used in these tests.
constexpr EFI_STATUS kUnknownStatus = 0x8000000000000064;

struct SmiCase {
  UINTN function;
  UINT32 argument;
  UINT32 entryResult;
  SmiReport report;
  const char* expected;
};

// The order of the rows is part of the test. The first two are equal, so everything kept can be
// reused; the third changes each number; the fourth has no answer and pads 0x8 to 0x08; the fifth
// is the widest. The last repeats the first, so that digits left over from the wide line would
// show.
TEST(CallLine, EachSmiLineReadsAsBuiltAloneWhicheverLineCameBefore) {
  const SmiCase cases[] = {
      {0x88, 0, 0, Answered(EFI_SUCCESS, 0, 1, 0),
       "smi 0x88 arg=0x00000000 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=0\n"},
      {0x88, 0, 0, Answered(EFI_SUCCESS, 0, 1, 0),
       "smi 0x88 arg=0x00000000 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=0\n"},
      {0x123, 0xDEADBEEF, 1, Answered(EFI_ACCESS_DENIED, 0xFFFFFFFF, 12, 3),
       "smi 0x123 arg=0xDEADBEEF result=0x00000001 -> EFI_ACCESS_DENIED result=0xFFFFFFFF get=12 set=3\n"},
      {0x8, 0, 0, SmiReport{}, "smi 0x08 arg=0x00000000 result=0x00000000 -> unregistered\n"},
      {~UINTN{0}, 0xA, 0xB, Answered(kUnknownStatus, 0xC, 4294967295u, 4294967295u),
       "smi 0xFFFFFFFFFFFFFFFF arg=0x0000000A result=0x0000000B -> EFI_STATUS(0x8000000000000064) result=0x0000000C "
       "get=4294967295 set=4294967295\n"},
      {0x88, 0, 0, Answered(EFI_SUCCESS, 0, 1, 0),
       "smi 0x88 arg=0x00000000 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=0\n"},
  };
  // Carries the text of the parts from row to row, while fresh below starts empty each time. Both
  // must give the same expected line, which tells a fault of reuse from a fault of formatting.
  CallLine::Parts kept;
  for (const SmiCase& call : cases) {
    CallLine::Parts fresh;
    EXPECT_EQ(BuildSmiLine(kept, call.function, call.argument, call.entryResult, call.report), call.expected);
    EXPECT_EQ(BuildSmiLine(fresh, call.function, call.argument, call.entryResult, call.report), call.expected);
  }
}

// A comm line has a status for the communication and, after call=, one for the function that was
// called. All lines here share function and argument, so what differs is the memory, the statuses
// and the traffic.
TEST(CallLine, CommLinesKeepTheirTwoStatusesApartFromTheSmiLinesAroundThem) {
  CallLine::Parts kept;
  // The communication status stays at its default, which prints as EFI_SUCCESS, while the call
  // itself was denied. Mixing up the two would be visible in the line.
  CommunicationReport answered;
  answered.answered = true;
  answered.returnStatus = EFI_ACCESS_DENIED;
  answered.result = 0x40000000;
  answered.traffic = {1, 0};
  // With answered left unset there is no result to show: the line gives the communication status
  // and ends in no answer.
  CommunicationReport refused;
  refused.status = EFI_ACCESS_DENIED;

  EXPECT_EQ(BuildCommLine(kept, 0x87, 0x12345678, 0, CommunicationMemory::kRuntimeServicesData, answered),
            "comm 0x87 arg=0x12345678 result=0x00000000 in runtime -> EFI_SUCCESS call=EFI_ACCESS_DENIED "
            "result=0x40000000 get=1 set=0\n");
  // An smi line between two comm lines must not take over the memory or the call= part, and must
  // show its own status and counts.
  EXPECT_EQ(BuildSmiLine(kept, 0x87, 0x12345678, 0, Answered(EFI_SUCCESS, 0, 2, 1)),
            "smi 0x87 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=2 set=1\n");
  EXPECT_EQ(BuildCommLine(kept, 0x87, 0x12345678, 0, CommunicationMemory::kBootServicesData, refused),
            "comm 0x87 arg=0x12345678 result=0x00000000 in boot -> EFI_ACCESS_DENIED no answer\n");
  EXPECT_EQ(BuildCommLine(kept, 0x87, 0x12345678, 0, CommunicationMemory::kRegion, answered),
            "comm 0x87 arg=0x12345678 result=0x00000000 in region -> EFI_SUCCESS call=EFI_ACCESS_DENIED "
            "result=0x40000000 get=1 set=0\n");
}

// Every part is at its widest: 16 hex digits for the function, ten-digit counts, the unnamed
// status twice, and runtime, the longest of the three memory words.
TEST(CallLine, TheLongestLineFitsItsRoom) {
  CommunicationReport report;
  report.status = kUnknownStatus;
  report.answered = true;
  report.returnStatus = kUnknownStatus;
  report.result = 0xFFFFFFFF;
  report.traffic = {4294967295u, 4294967295u};
  CallLine::Parts parts;

  std::string line =
      BuildCommLine(parts, ~UINTN{0}, 0xFFFFFFFF, 0xFFFFFFFF, CommunicationMemory::kRuntimeServicesData, report);

  EXPECT_EQ(line,
            "comm 0xFFFFFFFFFFFFFFFF arg=0xFFFFFFFF result=0xFFFFFFFF in runtime -> EFI_STATUS(0x8000000000000064) "
            "call=EFI_STATUS(0x8000000000000064) result=0xFFFFFFFF get=4294967295 set=4294967295\n");
  // The size includes the newline, and the strict comparison asks for at least one character of
  // room to spare. A part that grows longer needs kCapacity checked again.
  EXPECT_LT(line.size(), CallLine::kCapacity);
}

}  // namespace
}  // namespace tessaloran::sim_tests
