// The CPU I/O services of the simulated SMM services table against what PI
// defines for them and upstream's SMM core does: widths and counts, the port
// range, the floating bus, and what a write reaches in the APM ports and
// SMI_STS.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "ApmControlPort.h"
#include "SmiStatusRegister.h"
#include "SmmCore.h"
#include "SmmCpuService.h"
#include "StatusPrinting.h"

namespace tessaloran {
namespace {

using test_support::Status;

// The SMM CPU driver with the chipset's ports claimed, as the simulated
// platform puts them together, with the SMIs that writes to the control
// port raise counted.
struct CpuIoBench {
  SmmCore core;
  SmmCpuService cpus;
  ApmControlPort apm;
  SmiStatusRegister smiStatus;
  unsigned smisRaised = 0;

  CpuIoBench() {
    apm.Attach(cpus);
    smiStatus.Attach(cpus);
    apm.SetSmiTrigger({&CountCpuSmi, &CountSmmSmi, this});
    cpus.Install(core);
  }

  static void CountCpuSmi(void* bench, size_t) { ++static_cast<CpuIoBench*>(bench)->smisRaised; }
  static void EFIAPI CountSmmSmi(void* bench) { ++static_cast<CpuIoBench*>(bench)->smisRaised; }

  EFI_STATUS Read(EFI_SMM_IO_WIDTH width, UINT64 address, UINTN count, void* buffer) {
    EFI_SMM_CPU_IO2_PROTOCOL& io = core.Smst()->SmmIo;
    return io.Io.Read(&io, width, address, count, buffer);
  }
  EFI_STATUS Write(EFI_SMM_IO_WIDTH width, UINT64 address, UINTN count, void* buffer) {
    EFI_SMM_CPU_IO2_PROTOCOL& io = core.Smst()->SmmIo;
    return io.Io.Write(&io, width, address, count, buffer);
  }
};

constexpr UINT16 kSmiStatus = SmiStatusRegister::kSmiStatusPort;

struct ReadCase {
  const char* what;
  EFI_SMM_IO_WIDTH width;
  UINT64 address;
  UINTN count;
  uint64_t expected;  // the bytes read, low byte first
};

TEST(SmmCpuIo, ReadsEachPortLowByteFirstAndTheFloatingBusElsewhere) {
  const ReadCase cases[] = {
      {"the control port", SMM_IO_UINT8, ApmControlPort::kControlPort, 1, 0xE6},
      {"the status port", SMM_IO_UINT8, ApmControlPort::kStatusPort, 1, 0x5A},
      {"both APM ports in one word", SMM_IO_UINT16, ApmControlPort::kControlPort, 1, 0x5AE6},
      {"the same port twice", SMM_IO_UINT8, ApmControlPort::kStatusPort, 2, 0x5A5A},
      {"SMI_STS whole", SMM_IO_UINT32, kSmiStatus, 1, SmiStatusRegister::kApmStatus | SmiStatusRegister::kTcoStatus},
      {"SMI_STS's second byte", SMM_IO_UINT8, kSmiStatus + 1, 1, SmiStatusRegister::kTcoStatus >> 8},
      {"a port nothing claims", SMM_IO_UINT8, 0x80, 1, 0xFF},
      {"the last port", SMM_IO_UINT8, 0xFFFF, 1, 0xFF},
      {"a word reaching past SMI_STS", SMM_IO_UINT16, kSmiStatus + 3, 1, 0xFF00},
  };
  for (const ReadCase& read : cases) {
    SCOPED_TRACE(read.what);
    CpuIoBench bench;
    bench.apm.WriteControl(0, 0xE6);
    bench.apm.WriteStatus(0x5A);
    bench.smiStatus.SetSourcesRecorded(true);
    bench.smiStatus.RecordApmWrite();
    bench.smiStatus.Record(SmiSource::kTcoTimeout);

    uint64_t bytes = 0;
    ASSERT_EQ(Status{bench.Read(read.width, read.address, read.count, &bytes)}, Status{EFI_SUCCESS});
    EXPECT_EQ(bytes, read.expected);
  }
}

TEST(SmmCpuIo, RefusesWhatTheCpuIoDriverRefuses) {
  CpuIoBench bench;
  uint64_t buffer = 0;
  EXPECT_EQ(Status{bench.Read(SMM_IO_UINT8, 0xB2, 1, nullptr)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Write(SMM_IO_UINT8, 0xB2, 1, nullptr)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Read(SMM_IO_UINT64, 0xB2, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Write(SMM_IO_UINT64, 0xB2, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Read(SMM_IO_UINT8, 0x10000, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Write(SMM_IO_UINT8, 0x10000, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Read(SMM_IO_UINT16, 0xFFFF, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{bench.Read(SMM_IO_UINT32, 0xFFFD, 1, &buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(buffer, 0u) << "a refused read writes nothing";
  EFI_SMM_CPU_IO2_PROTOCOL& io = bench.core.Smst()->SmmIo;
  EXPECT_EQ(Status{io.Mem.Read(&io, SMM_IO_UINT8, 0xFED00000, 1, &buffer)}, Status{EFI_UNSUPPORTED});
  EXPECT_EQ(bench.smisRaised, 0u);
}

TEST(SmmCpuIo, WritesReachThePortsTheyNameAndSmiStatusClearsTheBitsWrittenAsOne) {
  CpuIoBench bench;
  bench.smiStatus.SetSourcesRecorded(true);
  bench.smiStatus.RecordApmWrite();
  bench.smiStatus.Record(SmiSource::kTcoTimeout);
  bench.smiStatus.Record(SmiSource::kPeriodicTimer);

  // TCO_STS is bit 5 of the register's second byte: the other bits stay.
  UINT8 tco = SmiStatusRegister::kTcoStatus >> 8;
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT8, kSmiStatus + 1, 1, &tco)}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.smiStatus.Value(), SmiStatusRegister::kApmStatus | SmiStatusRegister::kPeriodicStatus);
  UINT32 all = 0xFFFFFFFF;
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT32, kSmiStatus, 1, &all)}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.smiStatus.Value(), 0u);

  // The status port takes the byte; the control port takes it and raises
  // an SMI, once a byte.
  UINT8 bytes[] = {0x11, 0x22};
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT8, ApmControlPort::kStatusPort, 1, bytes)}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.apm.Status(), 0x11);
  EXPECT_EQ(bench.smisRaised, 0u);
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT8, ApmControlPort::kControlPort, 2, bytes)}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.apm.Control(), 0x22);
  EXPECT_EQ(bench.smisRaised, 2u);
  UINT16 word = 0x4433;
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT16, ApmControlPort::kControlPort, 1, &word)}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.apm.Control(), 0x33);
  EXPECT_EQ(bench.apm.Status(), 0x44);
  EXPECT_EQ(bench.smisRaised, 3u);

  // A port nothing claims drops the write.
  ASSERT_EQ(Status{bench.Write(SMM_IO_UINT8, 0x80, 1, bytes)}, Status{EFI_SUCCESS});
}

}  // namespace
}  // namespace tessaloran
