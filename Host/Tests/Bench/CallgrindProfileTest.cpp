// Reading callgrind's output: the self cost of each function, whatever
// compression and call lines the file uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "CallgrindProfile.h"

namespace tessaloran::bench {
namespace {

CallgrindProfile Read(const std::string& text) {
  std::istringstream in(text);
  return ReadCallgrindProfile(in, "profile");
}

uint64_t CostOf(const CallgrindProfile& profile, const std::string& object, const std::string& function) {
  auto matches = [&](const FunctionCost& entry) { return entry.object == object && entry.function == function; };
  auto found = std::find_if(profile.functions.begin(), profile.functions.end(), matches);
  if (found != profile.functions.end()) return found->instructions;
  ADD_FAILURE() << "no entry for " << object << " " << function;
  return 0;
}

// The shape of a dump taken with collection toggled around one SMI: the
// caller's frames, a handler in another object defined on a call line and
// then referred to by number, inlined code, relative positions, and call
// lines whose next line is the callee's inclusive cost.
constexpr const char* kToggledDump = R"(# callgrind format
version: 1
creator: callgrind-3.19.0
desc: Trigger: Client Request: smi-case 85-clear gets=1 sets=1
positions: line
events: Ir
summary: 131

ob=(1) /bin/host
fl=(1) /src/Host/Platform/HostSmiFunctionDispatcher.cpp
fn=(1) tessaloran::HostSmiFunctionDispatcher::Raise(unsigned long long, unsigned int, unsigned int)
38 3
+1 2
fi=(2) /usr/include/c++/12/optional
214 3
fe=(1)
cob=(2) /tmp/tessaloran-image-Ab12
cfi=(3) /src/Services/TessaloranSmiServices/Smm/LockServices.cpp
cfn=(2) SetLockService(SMI_FUNCTION_PARAMETERS*)
calls=1 +75
* 120
-1 2

ob=(2)
fl=(3)
fn=(2)
90 20
+2 1
cfl=(4) /src/Host/LibraryInstances/BaseMemoryLib.cpp
cfn=(3) CopyMem
calls=1 10
* 99
fl=(4)
fn=(3)
10 99
)";

TEST(CallgrindProfile, CountsEachFunctionsOwnInstructionsOnly) {
  CallgrindProfile profile = Read(kToggledDump);
  EXPECT_EQ(profile.trigger, "Client Request: smi-case 85-clear gets=1 sets=1");
  EXPECT_EQ(profile.totalInstructions, 131u);
  ASSERT_EQ(profile.functions.size(), 3u);
  EXPECT_EQ(CostOf(profile, "/bin/host",
                   "tessaloran::HostSmiFunctionDispatcher::Raise(unsigned long long, unsigned int, unsigned int)"),
            3u + 2 + 3 + 2);
  EXPECT_EQ(CostOf(profile, "/tmp/tessaloran-image-Ab12", "SetLockService(SMI_FUNCTION_PARAMETERS*)"), 21u);
  EXPECT_EQ(CostOf(profile, "/tmp/tessaloran-image-Ab12", "CopyMem"), 99u);
  EXPECT_EQ(profile.functions[1].file, "/src/Services/TessaloranSmiServices/Smm/LockServices.cpp");
  EXPECT_EQ(profile.functions[2].file, "/src/Host/LibraryInstances/BaseMemoryLib.cpp");
}

TEST(CallgrindProfile, TakesTheIrColumnWhateverThePositionsAndEvents) {
  CallgrindProfile profile = Read(
      "positions: instr line\n"
      "events: Dr Ir\n"
      "ob=x\nfl=f.c\nfn=main\n"
      "0x1000 5 7 11\n"
      "+4 * 1 2\n"
      "+4 +1 9\n");  // a missing event counts as 0
  ASSERT_EQ(profile.functions.size(), 1u);
  EXPECT_EQ(profile.functions[0].instructions, 13u);
}

TEST(CallgrindProfile, RejectsInputItCannotReadNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"events: Ir\nfn=(4)\n", "profile:2: name (4) used before it is defined"},
      {"events: Ir\n5 10\n", "profile:2: cost line outside a function"},
      {"fn=main\n5 10\n", "profile:2: cost line before \"events:\""},
      {"events: Dr\n", "profile:1: no Ir event"},
      {"events: Ir\nfn=main\n5 1x\n", "profile:3: not a number: 1x"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      Read(text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
}  // namespace tessaloran::bench
