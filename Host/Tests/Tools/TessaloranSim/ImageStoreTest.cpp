// The simulator on an NV variable-store image: a copy of Debian's
// OVMF_VARS_4M.fd as --store, told from a text store by its content, and
// `show vars`, whose lines are those of fpconfig vars.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "HexText.h"
#include "NvStoreImage.h"
#include "ScratchDirectory.h"
#include "SimulatorProcess.h"
#include "VariableListing.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;

const std::string kStatusLine = "var 6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus attrs=0x00000007 size=1";
const std::string kRecordLine =
    "var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6";

std::filesystem::path CopyOvmfVars(const ScratchDirectory& directory, const std::string& name) {
  std::string bytes = ReadFile(std::filesystem::path("/usr/share/OVMF") / name);
  EXPECT_FALSE(bytes.empty()) << name << " is missing: install Debian's ovmf package";
  // Named like a text store: the content decides.
  return directory.Write("platform.store", bytes);
}

storage::NvStoreImage ReadImage(const std::filesystem::path& file) {
  std::string bytes = ReadFile(file);
  return storage::NvStoreImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST(ImageStore, RunOnAnOvmfStoreWritesTheDriversRecordIntoTheImage) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");

  SimulatorRun first = RunSimulator({"run", "--store", store.string(), "-"},
                                    "status 01\nrecord 000000000001\nboot\nsmi 0x85 0x12345678\nshow vars\n");
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(Lines(first.out).back(), kRecordLine);

  storage::NvStoreImage image = ReadImage(store);
  ASSERT_EQ(image.Variables().size(), 2u);
  EXPECT_EQ(image.Variables()[1].data, (std::vector<uint8_t>{0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01}));

  SimulatorRun second = RunSimulator({"run", "--store", store.string(), "-"}, "boot\nshow state\nshow vars\n");
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(Lines(second.out), (std::vector<std::string>{
                                   "boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0",
                                   "state enabled=1 lock=1 secondary=0 key=0x12345678",
                                   kStatusLine,
                                   kRecordLine,
                               }));
}

// A run that changes only the record leaves every other variable's bytes
// where they were: the image differs in the old record's state byte and in
// the space the new copy took.
TEST(ImageStore, OtherVariablesKeepTheirBytes) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.ms.fd");
  ASSERT_EQ(RunSimulator({"run", "--store", store.string(), "-"}, "status 01\nrecord 000000000001\n").exitStatus, 0);
  std::string before = ReadFile(store);
  size_t end = ReadImage(store).Space().usedBytes + 0x64;
  size_t variables = ReadImage(store).Variables().size();

  SimulatorRun run = RunSimulator({"run", "--store", store.string(), "-"}, "boot\nsmi 0x85 0x12345678\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  std::string after = ReadFile(store);
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  ASSERT_FALSE(changed.empty());
  EXPECT_LT(changed.front(), end) << "the old record's state byte";
  for (size_t i = 1; i < changed.size(); ++i) EXPECT_GE(changed[i], end) << "a byte of another variable changed";
  EXPECT_EQ(ReadImage(store).Variables().size(), variables);
}

// Lock changes made after ExitBootServices, as an OS makes them, fill the
// store as flash fills: each one appends a copy of the record, and once the
// free space is gone the variable service answers EFI_OUT_OF_RESOURCES, which
// the driver reports as EFI_DEVICE_ERROR. The image is still whole, and the
// next boot's first lock change reclaims it.
TEST(ImageStore, LockChangesAtOsRuntimeFillTheStoreUntilTheNextBoot) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  ASSERT_EQ(RunSimulator({"run", "--store", store.string(), "-"}, "status 01\nrecord 000000000001\n").exitStatus, 0);
  // A copy of the record: header, "OrvaneTessaloranFpConfig" with its NUL,
  // six bytes.
  constexpr size_t kCopySize = 0x3C + 50 + 6;
  size_t room = ReadImage(store).Space().freeBytes / kCopySize;

  // Set and release in turn: every change rewrites the record.
  std::string scenario = "boot\nexit-boot-services\n";
  for (size_t i = 0; i <= room; ++i) scenario += i % 2 == 0 ? "smi 0x85 0x12345678\n" : "smi 0x87 0x12345678\n";
  scenario += "show record\n";
  SimulatorRun run = RunSimulator({"run", "--store", store.string(), "-"}, scenario);

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), room + 3);
  auto failed = [](const std::string& line) { return line.find("-> EFI_DEVICE_ERROR") != std::string::npos; };
  EXPECT_EQ(std::count_if(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(room), failed), 0)
      << "every lock change the free space had room for was written";
  EXPECT_TRUE(failed(lines[room + 1])) << lines[room + 1];
  // The record as the last change that was written left it.
  std::string lastWritten = room % 2 == 1 ? "87E2A4C00101" : "000000000001";
  EXPECT_EQ(lines.back(), "record " + lastWritten + " attrs=0x00000007");
  storage::NvStoreImage full = ReadImage(store);
  EXPECT_LT(full.Space().freeBytes, kCopySize);
  EXPECT_EQ(HexBytes(full.Variables().back().data), lastWritten);

  // Release first if the lock is set; the first change written reclaims.
  SimulatorRun next = RunSimulator({"run", "--store", store.string(), "-"},
                                   "boot\nsmi 0x87 0x12345678\nsmi 0x85 0xCAFEF00D\nshow state\n");
  ASSERT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(Lines(next.out)[2],
            "smi 0x85 arg=0xCAFEF00D result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=1");
  EXPECT_EQ(Lines(next.out)[3], "state enabled=1 lock=1 secondary=0 key=0xCAFEF00D");
  storage::NvStoreImage reclaimed = ReadImage(store);
  EXPECT_LT(reclaimed.Space().usedBytes, 4 * kCopySize) << "compacted to the live variables";
  EXPECT_EQ(reclaimed.Variables().size(), 2u);
}

TEST(ImageStore, DamagedImageIsRefusedBeforeTheRunAndKept) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  std::string bytes = ReadFile(store);
  bytes[0x48 + 0x15] = 0x00;  // the variable store header's state
  store = directory.Write("platform.store", bytes);

  SimulatorRun run = RunSimulator({"run", "--store", store.string(), "-"}, "status 01\nshow record\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessaloran-sim: " + store.string() +
                         ": bad NV variable-store image: variable store at offset 0x48 is not formatted and healthy "
                         "(format 0x5A, state 0x00; expected 0x5A, 0xFE)\n");
  EXPECT_EQ(ReadFile(store), bytes);
}

// One byte flipped in the first variable header of a provisioned store: a
// boot would rebuild the store from the variables before the damage, none,
// and erase the record; the run is refused and the file is left as it was.
TEST(ImageStore, DamagedVariableAreaIsRefusedBeforeTheRunAndKept) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  ASSERT_EQ(RunSimulator({"run", "--store", store.string(), "-"}, "status 01\nrecord 000000000001\n").exitStatus, 0);
  std::string bytes = ReadFile(store);
  bytes[0x65] = static_cast<char>(bytes[0x65] ^ 0x01);
  store = directory.Write("OVMF_VARS_4M.fd", bytes);

  SimulatorRun run = RunSimulator({"run", "--store", store.string(), "-"}, "boot\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tessaloran-sim: " + store.string() +
                              ": damaged variable area: no valid variable header at offset 0x64, and ",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(ReadFile(store), bytes);
}

// A run that changes no variable leaves the file alone: same inode, same
// modification time.
TEST(ImageStore, RunThatChangesNothingDoesNotRewriteTheFile) {
  ScratchDirectory directory;
  std::filesystem::path store = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  ASSERT_EQ(RunSimulator({"run", "--store", store.string(), "-"}, "status 01\nrecord 000000000001\n").exitStatus, 0);
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), past, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(store.c_str(), &before), 0);

  ASSERT_EQ(RunSimulator({"run", "--store", store.string(), "-"}, "show vars\nshow record\n").exitStatus, 0);

  struct stat after {};
  ASSERT_EQ(stat(store.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
}

TEST(ShowVars, ListsTheStoreWithTheListingLine) {
  SimulatorRun run =
      RunSimulator({"run", "-"}, "status 01\nrecord 0102 attrs=0x3\nshow vars\nrecord missing\nshow vars\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                kStatusLine,
                "var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000003 size=2",
                kStatusLine,
            }));
  EXPECT_EQ(storage::VariableLine({u"OrvaneSecurityStatus",
                                   {0x6FFDA036, 0xD369, 0x48D9, {0x99, 0xA7, 0x4B, 0xD7, 0xC3, 0x10, 0x2D, 0x2C}},
                                   7,
                                   {1}}),
            kStatusLine)
      << "one writer for the line";
}

}  // namespace
}  // namespace tessaloran::sim_tests
