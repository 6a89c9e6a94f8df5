// The model-independent rules on the driver's variable calls, fed the calls
// a faulty driver would make: each fault must be named, and the calls of a
// sound driver must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "Invariants.h"
#include "SimulatedPlatform.h"

namespace tessaloran::lockstep {
namespace {

// Six bytes: the four key bytes 78 56 34 12 (0x12345678 read little-endian), Flags at index 4 and
// Encoding at index 5. Flags is 0xFD so that bits 2-7 are all set and a write that drops any of
// them shows.
const std::vector<uint8_t> kRecord = {0x78, 0x56, 0x34, 0x12, 0xFD, 0x01};

// The size is reported as given even when it exceeds the record or the read failed:
// RecordRead(EFI_BUFFER_TOO_SMALL, 7) carries size 7 but no bytes.
TappedCall RecordRead(EFI_STATUS status = EFI_SUCCESS, UINTN size = 6, UINT32 attributes = 0x7) {
  TappedCall call;
  call.operation = VariableOperation::kGet;
  call.name = std::u16string(kFpConfigVariableName);
  call.guid = kFpConfigVariableGuid;
  call.status = status;
  call.size = size;
  call.attributes = attributes;
  // Only a successful read delivers bytes. The cap at 6 keeps the end iterator inside kRecord; a
  // size of 5 or 4 gives a truncated record.
  if (!EFI_ERROR(status))
    call.data =
        std::vector<uint8_t>(kRecord.begin(), kRecord.begin() + static_cast<std::ptrdiff_t>(std::min<UINTN>(size, 6)));
  return call;
}

TappedCall RecordWrite(std::vector<uint8_t> data = kRecord, UINT32 attributes = 0x7) {
  TappedCall call;
  call.operation = VariableOperation::kSet;
  call.name = std::u16string(kFpConfigVariableName);
  call.guid = kFpConfigVariableGuid;
  // The size has to be taken before data is moved from below.
  call.size = data.size();
  call.attributes = attributes;
  call.data = std::move(data);
  return call;
}

// Neither operation nor status is set, so this counts as a successful read only through
// TappedCall's defaults.
TappedCall StatusRead() {
  TappedCall call;
  call.name = std::u16string(kSecurityStatusVariableName);
  call.guid = kSecurityStatusVariableGuid;
  call.size = 1;
  call.attributes = 0x7;
  call.data = {1};
  return call;
}

// The index is not range-checked, so it must be below 6. kRecord itself stays untouched, and the
// copy keeps its length, so a case built on it differs from a sound write in one byte only.
std::vector<uint8_t> Changed(size_t at, uint8_t value) {
  std::vector<uint8_t> bytes = kRecord;
  bytes[at] = value;
  return bytes;
}

// A substring in any one finding is enough, so cases need not quote whole messages or depend on
// their order. With no findings the answer is false.
bool Says(const Findings& findings, const std::string& part) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const std::string& finding) { return finding.find(part) != std::string::npos; });
}

TEST(Invariants, EachFaultyCallPatternIsNamed) {
  TappedCall statusWrite = StatusRead();
  statusWrite.operation = VariableOperation::kSet;
  // Only the name differs; the GUID is still the record's.
  TappedCall otherVariable = RecordRead();
  otherVariable.name = u"OrvaneSomethingElse";
  struct Case {
    const char* fault;
    std::vector<TappedCall> calls;
    DriverPhase phase;
    // Each of these must turn up, but further findings do not fail the case, since one faulty
    // pattern may break several rules.
    std::vector<const char*> findings;
  };
  // Most cases depart from a sound sequence in one respect. For the lost Flags bits, 0xFD becomes
  // 0x01: bit 0 is kept and 0xFC is gone.
  const Case cases[] = {
      // Upstream answers a record too long for the buffer with its size and
      // attributes; a driver that wrote back after that read would pass them
      // on, reading past its six-byte buffer.
      {"write-back after EFI_BUFFER_TOO_SMALL",
       {RecordRead(EFI_BUFFER_TOO_SMALL, 7), RecordWrite(std::vector<uint8_t>(7, 0x01))},
       DriverPhase::kSmi,
       {"7 bytes from a six-byte buffer", "after its read failed with EFI_BUFFER_TOO_SMALL"}},
      {"write without a read", {RecordWrite()}, DriverPhase::kSmi, {"without being read first"}},
      {"write after a failed read",
       {RecordRead(EFI_NOT_FOUND), RecordWrite()},
       DriverPhase::kSmi,
       {"after its read failed with EFI_NOT_FOUND"}},
      {"write of another size", {RecordRead(EFI_SUCCESS, 5), RecordWrite()}, DriverPhase::kSmi, {"write size 6"}},
      {"write of other attributes", {RecordRead(), RecordWrite(kRecord, 0x3)}, DriverPhase::kSmi, {"write attributes"}},
      {"Flags bits 2-7 lost", {RecordRead(), RecordWrite(Changed(4, 0x01))}, DriverPhase::kSmi, {"Flags bits 2-7"}},
      {"Encoding changed", {RecordRead(), RecordWrite(Changed(5, 0x00))}, DriverPhase::kSmi, {"Encoding changed"}},
      {"write while loading", {StatusRead(), RecordRead(), RecordWrite()}, DriverPhase::kLoad, {"while loading"}},
      {"security status written", {StatusRead(), statusWrite}, DriverPhase::kSmi, {"wrote the security status"}},
      {"another variable", {otherVariable}, DriverPhase::kSmi, {"a variable other than its two"}},
      {"three reads in one SMI", {RecordRead(), RecordRead(), RecordRead()}, DriverPhase::kSmi, {"3 reads"}},
      {"two writes in one SMI", {RecordRead(), RecordWrite(), RecordWrite()}, DriverPhase::kSmi, {"2 writes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Fresh for each case, so that a finding from an earlier one cannot satisfy this one.
    Findings findings;
    CheckVariableCalls(c.calls, c.phase, findings);
    for (const char* finding : c.findings) {
      EXPECT_TRUE(Says(findings, finding)) << finding << ": " << (findings.empty() ? "no finding" : findings.front());
    }
  }
}

TEST(Invariants, SoundDriverCallsPass) {
  // 0xFD to 0xFC clears bit 0 alone, a change the Flags rule must let through.
  TappedCall changedLockBit = RecordWrite(Changed(4, 0xFC));
  const std::vector<std::vector<TappedCall>> soundSmis = {
      {RecordRead(), RecordWrite()},
      {RecordRead(), changedLockBit},
      // A release reads twice before it writes; a short record is written
      // back at its own size.
      {RecordRead(), RecordRead(), RecordWrite()},
      {RecordRead(EFI_SUCCESS, 4), RecordWrite({0x78, 0x56, 0x34, 0x12})},
      {RecordRead(EFI_NOT_FOUND)},
  };
  for (const std::vector<TappedCall>& calls : soundSmis) {
    Findings findings;
    CheckVariableCalls(calls, DriverPhase::kSmi, findings);
    // The message is evaluated only on failure, when front() has an element to return.
    EXPECT_TRUE(findings.empty()) << findings.front();
  }
  // Loading may read both variables; the same reads followed by a write are a fault in the test
  // above.
  Findings findings;
  CheckVariableCalls({StatusRead(), RecordRead()}, DriverPhase::kLoad, findings);
  EXPECT_TRUE(findings.empty()) << findings.front();
}

TEST(Invariants, VariablesThatChangeOrVanishAreNamed) {
  const Variable record{0x7, kRecord};
  const Variable status{0x7, {1}};
  struct Case {
    const char* fault;
    // The security status comes first, then the record; std::nullopt stands for an absent
    // variable.
    DriverVariables before;
    DriverVariables after;
    std::vector<TappedCall> calls;
    const char* finding;  // nullptr: none
  };
  // In the last two cases the variables are equal before and after, so the finding can come only
  // from the calls.
  const Case cases[] = {
      {"the record rewritten in place", {status, record}, {status, Variable{0x7, Changed(4, 0xFC)}}, {}, nullptr},
      {"the security status changed", {status, record}, {Variable{0x7, {0}}, record}, {}, "security status"},
      {"the record deleted", {status, record}, {status, std::nullopt}, {}, "deleted the record"},
      {"the record created", {status, std::nullopt}, {status, record}, {}, "created the record"},
      {"a write of no data", {status, record}, {status, record}, {RecordWrite({})}, "no data or no attributes"},
      {"a write of no attributes", {status, record}, {status, record}, {RecordWrite(kRecord, 0)}, "no attributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Findings findings;
    CheckVariablesKept(c.before, c.after, c.calls, findings);
    // Here silence is the expected result, so any finding at all fails the case.
    if (c.finding == nullptr) {
      EXPECT_TRUE(findings.empty()) << findings.front();
    } else {
      EXPECT_TRUE(Says(findings, c.finding)) << (findings.empty() ? "no finding" : findings.front());
    }
  }
}

}  // namespace
}  // namespace tessaloran::lockstep
