// Calls forged without port access: code that may not write the APM control
// port loads the registers of a call and waits for an SMI of another source.
// Such a call is served by no SMI, on either way in; what the chipset and
// the processors can show about an SMI's source decides how.

#include <string>

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

constexpr UINT32 kKey = 0x12345678;  // the key of the bench's record

// What a platform can show about the source of an SMI.
struct Evidence {
  const char* name;
  ApmSmiSource instance;  // the dispatcher's ApmSmiSourceLib
  bool apmStatus;         // the chipset sets APM_STS
  bool ioRecords;         // the processors keep the save state's I/O record
};

const Evidence kPlatforms[] = {
    {"QEMU Q35: no APM status, no I/O record", ApmSmiSource::kCommandByte, false, false},
    {"ICH with the command-byte instance", ApmSmiSource::kCommandByte, true, false},
    {"ICH with the SMI_STS instance", ApmSmiSource::kIchSmiStatus, true, false},
    {"ICH with the SMI_STS instance and I/O records", ApmSmiSource::kIchSmiStatus, true, true},
    {"QEMU Q35 with I/O records", ApmSmiSource::kCommandByte, false, true},
};

struct Source {
  const char* name;
  SmiSource source;
};

const Source kOtherSources[] = {{"TCO timeout", SmiSource::kTcoTimeout},
                                {"periodic timer", SmiSource::kPeriodicTimer},
                                {"software SMI timer", SmiSource::kSoftwareSmiTimer},
                                {"SMI IPI", SmiSource::kSmiIpi}};

void Prepare(DispatcherBench& bench, const Evidence& platform, size_t cpus) {
  bench.Boot(cpus);
  bench.platform.SetSmiSourcesRecorded(platform.apmStatus);
  bench.platform.SetIoRecordsSaved(platform.ioRecords);
}

// The reproduction: a real 0x85 from CPU 0, then CPU 1 loads a 0x87 with
// the key and waits.
TEST(ForgedCall, AnSmiFromAnotherSourceAfterARealCallServesNobody) {
  for (const Evidence& platform : kPlatforms) {
    for (const Source& source : kOtherSources) {
      SCOPED_TRACE(std::string(platform.name) + ", " + source.name);
      DispatcherBench bench(platform.instance);
      Prepare(bench, platform, 2);
      ASSERT_EQ(Status{bench.Call(0, kSetLock, kKey, 0).rbx}, Status{EFI_SUCCESS});
      CpuRegisters forged = SmiFunctionCallRegisters(kReleaseLock, kKey, 0);
      bench.platform.LoadRegisters(1, forged);
      VariableTraffic traffic = bench.platform.Store().Traffic();

      bench.platform.RaiseSmiFrom(source.source);

      EXPECT_EQ(bench.platform.Cpus().Registers(1), forged);
      EXPECT_EQ(bench.platform.State().lock, 1);
      EXPECT_EQ(bench.platform.Store().Traffic() - traffic, (VariableTraffic{0, 0}));
    }
  }
}

// Without an APM status bit the byte itself is the evidence: it is taken
// once and replaced by the idle value, whose SMI no handler takes.
TEST(ForgedCall, WithoutAnApmStatusTheCommandByteIsTakenOnce) {
  DispatcherBench bench;
  bench.Boot(2);
  unsigned long smis = bench.platform.SmiCount();

  ASSERT_EQ(Status{bench.Call(0, kQueryLock, 0, 0).rbx}, Status{EFI_SUCCESS});

  EXPECT_EQ(bench.platform.Apm().Control(), 0x00);
  // The call's own SMI and the one the idle value's write raised.
  EXPECT_EQ(bench.platform.SmiCount() - smis, 2u);
  // A second real call writes the byte again and is served.
  EXPECT_EQ(bench.Call(1, kQueryLock, 0, 0).rax, kResultLocked);
}

// With an APM status bit, a byte left in the port by an earlier write (here
// by code that wrote the port without any call) serves nobody, and the
// dispatcher says why.
TEST(ForgedCall, WhereTheChipsetShowsAnotherSourceALeftOverByteIsNotServed) {
  DispatcherBench bench(ApmSmiSource::kIchSmiStatus);
  bench.Boot(2);
  bench.platform.SetSmiSourcesRecorded(true);
  CpuRegisters noCall;
  noCall.rax = SimulatedPlatform::kSmiFunctionSwSmiValue;
  bench.platform.RaiseSoftwareSmi(0, noCall);
  EXPECT_EQ(bench.platform.SmiStatus().Value() & SmiStatusRegister::kApmStatus, 0u) << "acknowledged";
  CpuRegisters forged = SmiFunctionCallRegisters(kReleaseLock, kKey, 0);
  bench.platform.LoadRegisters(1, forged);

  bench.platform.RaiseSmiFrom(SmiSource::kTcoTimeout);

  EXPECT_EQ(bench.platform.Cpus().Registers(1), forged);
  EXPECT_EQ(bench.Reported("SMI from another source").size(), 1u);
  // The TCO bit is the TCO handler's to clear, not the dispatcher's.
  EXPECT_NE(bench.platform.SmiStatus().Value() & SmiStatusRegister::kTcoStatus, 0u);
}

// A forged signature on another CPU during a real call: where nothing names
// the writer, both are refused, as before (the forger can deny service, but
// not be served); where the I/O record names the writer, it alone is served.
TEST(ForgedCall, AForgedSignatureDuringARealCallIsRefusedUnlessTheIoRecordNamesTheWriter) {
  for (const Evidence& platform : kPlatforms) {
    SCOPED_TRACE(platform.name);
    DispatcherBench bench(platform.instance);
    Prepare(bench, platform, 3);
    CpuRegisters forged = SmiFunctionCallRegisters(kReleaseLock, kKey, 0xF0F0);
    bench.platform.LoadRegisters(2, forged);

    CpuRegisters answer = bench.Call(0, kQueryLock, 0, 0xAAAA);

    if (platform.ioRecords) {
      EXPECT_EQ(Status{answer.rbx}, Status{EFI_SUCCESS});
      EXPECT_EQ(answer.rax, kResultLocked);
      EXPECT_EQ(bench.platform.Cpus().Registers(2), forged);
      EXPECT_TRUE(bench.Reported("more than one CPU").empty());
    } else {
      EXPECT_EQ(Status{answer.rbx}, Status{EFI_ACCESS_DENIED});
      EXPECT_EQ(answer.rax, 0xAAAAu);
      EXPECT_EQ(Status{bench.platform.Cpus().Registers(2).rbx}, Status{EFI_ACCESS_DENIED});
      EXPECT_EQ(bench.platform.Cpus().Registers(2).rax, 0xF0F0u);
      EXPECT_EQ(bench.Reported("more than one CPU").size(), 1u);
    }
    EXPECT_EQ(bench.platform.State().lock, 1);
  }
}

// The I/O record names the CPU whose OUT raised the SMI; a writer without
// the signature is no caller, and then nobody is: the forger on another CPU
// is not looked at.
TEST(ForgedCall, WhereTheIoRecordNamesAWriterWithoutACallNobodyIsServed) {
  DispatcherBench bench;
  bench.Boot(2);
  bench.platform.SetIoRecordsSaved(true);
  CpuRegisters forged = SmiFunctionCallRegisters(kReleaseLock, kKey, 0);
  bench.platform.LoadRegisters(1, forged);
  CpuRegisters noCall;
  noCall.rax = SimulatedPlatform::kSmiFunctionSwSmiValue;

  CpuRegisters after = bench.platform.RaiseSoftwareSmi(0, noCall);

  EXPECT_EQ(after, noCall);
  EXPECT_EQ(bench.platform.Cpus().Registers(1), forged);
  EXPECT_EQ(bench.platform.State().lock, 1);
}

// The software SMI dispatcher names the raising CPU and dispatches only an
// SMI its chipset shows to be an APM write: forged registers on any other
// CPU are never read, whatever raised the SMI.
TEST(ForgedCall, TheSoftwareSmiRouteIgnoresForgedRegisters) {
  DispatcherBench bench;
  bench.platform.SetSoftwareSmiDispatchPresent(true);
  bench.Boot(2);
  CpuRegisters forged = SmiFunctionCallRegisters(kReleaseLock, kKey, 0);
  bench.platform.LoadRegisters(1, forged);

  EXPECT_EQ(bench.Call(0, kQueryLock, 0, 0).rax, kResultLocked);
  EXPECT_EQ(bench.platform.Cpus().Registers(1), forged);
  for (const Source& source : kOtherSources) {
    SCOPED_TRACE(source.name);
    bench.platform.RaiseSmiFrom(source.source);
    EXPECT_EQ(bench.platform.Cpus().Registers(1), forged);
  }
  EXPECT_EQ(bench.platform.State().lock, 1);
  EXPECT_EQ(bench.platform.Cpus().RefusedSaveStateCalls(), 0u);
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
