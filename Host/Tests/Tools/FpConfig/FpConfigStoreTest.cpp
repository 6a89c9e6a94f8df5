// fpconfig on stores: provisioning and single-variable edits on copies of
// Debian's OVMF variable stores and on text stores, and no store changed by
// a command that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "FpConfigCommands.h"
#include "GuidText.h"
#include "NvStoreImage.h"
#include "OvmfVars.h"
#include "ScratchDirectory.h"

namespace tessaloran::fpconfig_tests {
namespace {

using test_support::CopyOvmfVars;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

using namespace fpconfig;

// Runs the provision, set, get, delete and list commands on real store files in a scratch
// directory and compares status, output and the bytes of the file afterwards. Provision and
// Variable build the options, Invoke runs a command on string streams, and the expected listing
// lines are put together from the constants below. Tests of refusals read the store first, run the
// command, and require identical bytes after it. Some tests damage or build an image by hand,
// through the storage engine or by changing single bytes, to reach states the commands do not
// produce. No state is shared between tests, as each makes its own directory.
const std::string kRecordGuid = "89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26";
const std::string kStatusGuid = "6FFDA036-D369-48D9-99A7-4BD7C3102D2C";
// The two line constants are built from the GUID constants, so they have to stay below them:
// within one file, namespace-scope objects are initialized in the order they are written.
const std::string kStatusLine = "var " + kStatusGuid + ":OrvaneSecurityStatus attrs=0x00000007 size=1\n";
const std::string kRecordLine = "var " + kRecordGuid + ":OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n";

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Works for any command that takes its options first and then the two streams, output before
// error. The streams are local, so nothing a command prints carries over into the next call.
template <typename Command, typename... Arguments>
Output Invoke(Command command, const Arguments&... arguments) {
  std::ostringstream out;
  std::ostringstream err;
  int status = command(arguments..., out, err);
  return {status, out.str(), err.str()};
}

// Options for a locked record with a permuted key, no secondary flag and a status byte of 1. With
// the key 0x12345678 the stored record is 87E2A4C00101.
ProvisionOptions Provision(const std::filesystem::path& store, const std::string& key) {
  ProvisionOptions options;
  options.store = store.string();
  options.status = "1";
  options.fields = RecordOptions{key, true, false, "0", "permuted"};
  return options;
}

// Leaves the attributes unset, which lets the command choose: a new variable gets 0x7, and an
// existing one keeps what it has. Tests about attributes set the field themselves. The data is hex
// text, and stays empty for get and delete.
VariableOptions Variable(const std::filesystem::path& store, const std::string& name, const std::string& guid,
                         const std::string& data = "") {
  VariableOptions options;
  options.store = store.string();
  options.name = name;
  options.guid = guid;
  options.data = data;
  return options;
}

TEST(FpConfigProvision, WritesBothVariablesIntoAnOvmfStore) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");

  Output provision = Invoke(ProvisionCommand, Provision(vars, "0x12345678"));
  ASSERT_EQ(provision.status, 0) << provision.err;
  // The status variable is reported before the record, and the later listing of the store shows
  // the same order.
  EXPECT_EQ(provision.out, kStatusLine + kRecordLine);

  EXPECT_EQ(Invoke(VarsCommand, VarsOptions(vars.string())).out, kStatusLine + kRecordLine);
  Output record = Invoke(GetCommand, Variable(vars, "OrvaneTessaloranFpConfig", kRecordGuid));
  EXPECT_EQ(record.out, kRecordLine + "data 87E2A4C00101\n");
  EXPECT_EQ(Invoke(GetCommand, Variable(vars, "OrvaneSecurityStatus", kStatusGuid)).out, kStatusLine + "data 01\n");

  // The image is still one the engine reads, with only the two variables.
  std::string bytes = ReadFile(vars);
  // Parsing the file with the engine itself, not through a command, checks the image independently
  // of the tool's own listing.
  storage::NvStoreImage image(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(image.Variables().size(), 2u);

  // The same provisioning again, forced over the existing variables,
  // writes nothing.
  ProvisionOptions again = Provision(vars, "0x12345678");
  again.force = true;
  ASSERT_EQ(Invoke(ProvisionCommand, again).status, 0);
  // Comparing the whole file is stricter than comparing listings: a rewrite that stored the same
  // values in a fresh copy of the variables would list the same but change the bytes.
  EXPECT_EQ(ReadFile(vars), bytes);
}

TEST(FpConfigProvision, KeepsTheOtherVariablesOfAStore) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.ms.fd");
  // This store comes with variables already enrolled, so the listing is not empty. It shows names,
  // attributes and sizes but no data, and that is as far as the comparison below reaches.
  std::string before = Invoke(VarsCommand, VarsOptions(vars.string())).out;

  ASSERT_EQ(Invoke(ProvisionCommand, Provision(vars, "0x12345678")).status, 0);

  // New variables are listed after the existing ones, whose lines and order stay as they were.
  EXPECT_EQ(Invoke(VarsCommand, VarsOptions(vars.string())).out, before + kStatusLine + kRecordLine);
}

TEST(FpConfigProvision, CreatesAMissingStoreAsAText) {
  ScratchDirectory directory;
  std::filesystem::path store = directory / "board.store";
  ProvisionOptions options = Provision(store, "0x12345678");
  // The record is given as raw hex here, in place of the separate fields; the six bytes have to
  // arrive in the store unchanged.
  options.fields.reset();
  options.record = "000000000001";

  ASSERT_EQ(Invoke(ProvisionCommand, options).status, 0);

  // A path with no file behind it gets the text format, with a heading line and the attributes
  // written as eight hex digits.
  EXPECT_EQ(ReadFile(store),
            "# tessaloran-sim variable store: NAME GUID ATTRS HEX\n"
            "OrvaneSecurityStatus " +
                kStatusGuid + " 0x00000007 01\nOrvaneTessaloranFpConfig " + kRecordGuid + " 0x00000007 000000000001\n");
  EXPECT_EQ(Invoke(VarsCommand, VarsOptions(store.string())).out, kStatusLine + kRecordLine);
}

TEST(FpConfigVariables, SetGetAndDeleteOnAnImage) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS.fd");
  const std::string guid = "01234567-89AB-CDEF-0123-456789ABCDEF";

  // The name is Grüße in UTF-8. The literal is split before the final e because a hex escape takes
  // in as many hex digits as follow it, and e is one: joined up, \\x9Fe would be a single value
  // too large for a char.
  Output set = Invoke(SetCommand, Variable(vars,
                                           "Gr\xC3\xBC\xC3\x9F"
                                           "e",
                                           guid, "0102"));
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "var " + guid +
                         ":Gr\xC3\xBC\xC3\x9F"
                         "e attrs=0x00000007 size=2\n");
  EXPECT_EQ(Invoke(GetCommand, Variable(vars,
                                        "Gr\xC3\xBC\xC3\x9F"
                                        "e",
                                        guid))
                .out,
            set.out + "data 0102\n");

  Output removed = Invoke(DeleteCommand, Variable(vars,
                                                  "Gr\xC3\xBC\xC3\x9F"
                                                  "e",
                                                  guid));
  ASSERT_EQ(removed.status, 0) << removed.err;
  // The blank image holds no other variables, so after the delete the listing is empty, with no
  // trace of the removed one.
  EXPECT_EQ(Invoke(VarsCommand, VarsOptions(vars.string())).out, "");
}

// Every failing command leaves the store byte for byte as it was.
TEST(FpConfigVariables, FailedCommandsChangeNoStore) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.ms.fd");
  std::filesystem::path text = directory / "board.store";
  // The attributes are written as 0x7 and the heading line is left out, unlike the form the tool
  // writes. A command that wrote the store back with the same content would therefore still change
  // its bytes and be caught.
  WriteFile(text, "OrvaneSecurityStatus " + kStatusGuid + " 0x7 01\n");
  const std::string globalGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

  // The commands are stored as closures and run later in the loop. They capture by reference, so
  // the options and paths they use must stay alive and unchanged until then.
  struct Case {
    const char* what;
    std::function<Output()> run;
    std::string message;
  };
  VariableOptions badAttributes = Variable(vars, "A", kRecordGuid, "01");
  // 0x27 is the accepted 0x7 plus 0x20, the bit for time-based authenticated writes. The 0x5 below
  // has NV and RT but lacks BS, which runtime access requires.
  badAttributes.attributes = "0x27";
  VariableOptions runtimeOnly = Variable(vars, "A", kRecordGuid, "01");
  runtimeOnly.attributes = "0x5";
  ProvisionOptions badStatus = Provision(vars, "1");
  badStatus.status = "256";
  // PK is in the store already and is authenticated, so both deleting and rewriting it are
  // refused. In the size case 0x8400 * 2 hex digits make 33792 bytes of data; a 60-byte header and
  // the name A with its terminator, 4 bytes in UTF-16, bring it to 33856, 64 over the limit. The
  // text store refuses \"Boot 1\" because its fields are separated by spaces.
  const Case cases[] = {
      {"authenticated variable", [&] { return Invoke(DeleteCommand, Variable(vars, "PK", globalGuid)); },
       "fpconfig: " + globalGuid +
           ":PK is an authenticated variable (attrs 0x00000027): changing it needs a signed "
           "update\n"},
      {"authenticated rewrite", [&] { return Invoke(SetCommand, Variable(vars, "PK", globalGuid, "00")); },
       "fpconfig: " + globalGuid +
           ":PK is an authenticated variable (attrs 0x00000027): changing it needs a signed "
           "update\n"},
      {"attributes", [&] { return Invoke(SetCommand, badAttributes); },
       "fpconfig: --attrs: 0x00000027 not accepted: variables are written with NV (0x1), BS (0x2) and RT (0x4) "
       "only, NV and BS always\n"},
      {"runtime without boot services", [&] { return Invoke(SetCommand, runtimeOnly); },
       "fpconfig: --attrs: 0x00000005 not accepted: variables are written with NV (0x1), BS (0x2) and RT (0x4) "
       "only, NV and BS always\n"},
      {"status", [&] { return Invoke(ProvisionCommand, badStatus); },
       "fpconfig: --status: number '256' out of range (at most 0xFF)\n"},
      {"bad GUID", [&] { return Invoke(SetCommand, Variable(vars, "A", "89EFE6DE-9CF2-4B7F-8F0B", "01")); },
       "fpconfig: GUID: bad GUID '89EFE6DE-9CF2-4B7F-8F0B'\n"},
      {"no data", [&] { return Invoke(SetCommand, Variable(vars, "A", kRecordGuid, "")); },
       "fpconfig: HEX: no bytes (a variable holds at least one)\n"},
      {"name not UTF-8", [&] { return Invoke(SetCommand, Variable(vars, "\xFF", kRecordGuid, "01")); },
       "fpconfig: NAME: name is not UTF-8\n"},
      {"too large",
       [&] { return Invoke(SetCommand, Variable(vars, "A", kRecordGuid, std::string(size_t{0x8400} * 2, '0'))); },
       "fpconfig: variable 'A' is too large for this store: 33856 bytes with its header and name, at most 33792\n"},
      {"name a text store cannot hold", [&] { return Invoke(SetCommand, Variable(text, "Boot 1", kRecordGuid, "01")); },
       "fpconfig: variable name cannot be kept in a text store (printable ASCII only, no '#')\n"},
  };
  // Both stores are read once before the loop and compared after each command, so a failure is
  // pinned to the command that caused it, even if it touched the store it was not given.
  std::string imageBefore = ReadFile(vars);
  std::string textBefore = ReadFile(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output output = c.run();
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, c.message);
    EXPECT_EQ(ReadFile(vars), imageBefore);
    EXPECT_EQ(ReadFile(text), textBefore);
  }
  // A variable that is not there has a status of its own.
  for (auto command : {DeleteCommand, GetCommand}) {
    // Status 3 lets a script tell an absent variable from a command that failed, which gives 2.
    // Both commands have the same signature, which is what allows them in one list.
    Output missing = Invoke(command, Variable(vars, "Nothing", kRecordGuid));
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "fpconfig: " + vars.string() + ": no variable " + kRecordGuid + ":Nothing\n");
  }
  EXPECT_EQ(ReadFile(vars), imageBefore);
  // The two entries expected are the image and the text store. A third would be a file left behind
  // by one of the failed commands. The empty braces stand for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 2) << "a temporary was left";
}

TEST(FpConfigVariables, AFullImageRefusesTheVariableAndStaysAsItWas) {
  ScratchDirectory directory;
  std::filesystem::path vars = directory / "small.fd";
  // The variable store in this small image runs from 0x48 to 0x1000. After its 28-byte header 3996
  // bytes are left for variables.
  std::vector<uint8_t> blank = storage::NvStoreImage::BlankImage({0x1000, 2, 0x1000});
  WriteFile(vars, std::string(blank.begin(), blank.end()));
  // Fifteen variables, A to O. Each takes 264 bytes: a 60-byte header, 4 bytes for the name with
  // its terminator, and 200 bytes of data from 400 hex digits. Together that is 3960, leaving 36,
  // so one more of the same size cannot fit. Changing the geometry, the data length or the last
  // letter moves this edge.
  for (char name = 'A'; name < 'P'; ++name) {
    ASSERT_EQ(Invoke(SetCommand, Variable(vars, std::string(1, name), kRecordGuid, std::string(400, 'a'))).status, 0);
  }
  std::string before = ReadFile(vars);

  // None of the stored variables has been deleted or replaced, so there is no dead space to
  // reclaim and the store is really full.
  Output full = Invoke(SetCommand, Variable(vars, "Z", kRecordGuid, std::string(400, 'a')));

  EXPECT_EQ(full.status, 2);
  // rfind with position 0 can only match at the start, so this tests for a prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(full.err.rfind("fpconfig: the image's variable store is full: variable 'Z' needs 264 bytes", 0), 0u)
      << full.err;
  EXPECT_EQ(ReadFile(vars), before);
}

// Attributes as the firmware's SetVariable treats them: a volatile variable
// cannot be kept in a store on disk, an existing variable keeps its
// attributes, a change of them is refused, and provisioning replaces
// nothing it was not told to.
TEST(FpConfigVariables, AttributesAndExistingVariablesAreKeptAsTheFirmwareKeepsThem) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  VariableOptions bootOnly = Variable(vars, "BootOnly", kRecordGuid, "01");
  // 0x3 is NV and BS without RT, which differs from the default 0x7. That difference is what later
  // shows whether a set without attributes keeps the old ones or applies the default.
  bootOnly.attributes = "0x3";
  ASSERT_EQ(Invoke(SetCommand, bootOnly).status, 0);
  std::string before = ReadFile(vars);
  const std::string bootOnlyName = kRecordGuid + ":BootOnly";

  struct Case {
    const char* what;
    std::function<Output()> run;
    std::string message;
  };
  VariableOptions volatileVariable = Variable(vars, "Volatile", kRecordGuid, "01");
  // 0x6 is BS and RT without NV. The provisioning case below uses 0x2, BS alone, to show that both
  // commands apply the same check.
  volatileVariable.attributes = "0x6";
  // Both the data and the attributes differ from the stored variable. The refusal has to cover the
  // whole write, so the new data must not get in either.
  VariableOptions changed = Variable(vars, "BootOnly", kRecordGuid, "02");
  changed.attributes = "0x7";
  ProvisionOptions volatileProvision = Provision(vars, "1");
  volatileProvision.attributes = "0x2";
  const Case refusals[] = {
      {"volatile set", [&] { return Invoke(SetCommand, volatileVariable); },
       "fpconfig: --attrs: 0x00000006 not accepted: variables are written with NV (0x1), BS (0x2) and RT (0x4) "
       "only, NV and BS always\n"},
      {"volatile provision", [&] { return Invoke(ProvisionCommand, volatileProvision); },
       "fpconfig: --attrs: 0x00000002 not accepted: variables are written with NV (0x1), BS (0x2) and RT (0x4) "
       "only, NV and BS always\n"},
      {"attributes changed", [&] { return Invoke(SetCommand, changed); },
       "fpconfig: " + bootOnlyName +
           " exists with attrs 0x00000003, not 0x00000007: the firmware refuses a change of attributes; delete the "
           "variable first\n"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    Output output = c.run();
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, c.message);
    EXPECT_EQ(ReadFile(vars), before);
  }

  // Without --attrs the variable keeps its own.
  Output kept = Invoke(SetCommand, Variable(vars, "BootOnly", kRecordGuid, "02"));
  EXPECT_EQ(kept.status, 0) << kept.err;
  // The data changed from 01 to 02 while the attributes stayed 0x3, so the default of 0x7 applies
  // to new variables only.
  EXPECT_EQ(kept.out, "var " + bootOnlyName + " attrs=0x00000003 size=1\n");

  ASSERT_EQ(Invoke(ProvisionCommand, Provision(vars, "0x1")).status, 0);
  std::string provisioned = ReadFile(vars);
  // A different key makes this a real replacement. The message names the status variable, the
  // first of the two, and the unchanged bytes show that the record was not replaced on its own.
  Output again = Invoke(ProvisionCommand, Provision(vars, "0x2"));
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "fpconfig: " + vars.string() + ": " + kStatusGuid +
                           ":OrvaneSecurityStatus exists already; --force replaces it\n");
  EXPECT_EQ(ReadFile(vars), provisioned);
  ProvisionOptions forced = Provision(vars, "0x2");
  forced.force = true;
  EXPECT_EQ(Invoke(ProvisionCommand, forced).status, 0);
  // Key 0x2 has only bit 1 set in its lowest byte, and the permutation moves that to bit 6, giving
  // 0x40. The first key, 0x1, would have read 08 here, so the forced write did take effect.
  EXPECT_EQ(Invoke(GetCommand, Variable(vars, "OrvaneTessaloranFpConfig", kRecordGuid)).out,
            kRecordLine + "data 400000000101\n");
}

// One byte flipped in the first variable header of a provisioned store:
// the listing names the damage and fails, and no command writes the store.
TEST(FpConfigVariables, ADamagedVariableAreaIsReportedAndNeverWritten) {
  ScratchDirectory directory;
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  ASSERT_EQ(Invoke(ProvisionCommand, Provision(vars, "0x12345678")).status, 0);
  std::string bytes = ReadFile(vars);
  // The first variable header starts at 0x64, and its first two bytes are the start marker 0x55AA,
  // stored low byte first. The flip turns the 0x55 at 0x65 into 0x54, and the scan no longer finds
  // a header there.
  bytes[0x65] = static_cast<char>(bytes[0x65] ^ 0x01);
  WriteFile(vars, bytes);
  const std::string damage =
      "fpconfig: " + vars.string() + ": damaged variable area: no valid variable header at offset 0x64, and ";

  Output listing = Invoke(VarsCommand, VarsOptions(vars.string()));
  EXPECT_EQ(listing.status, 2);
  EXPECT_EQ(listing.out, "");
  EXPECT_EQ(listing.err.rfind(damage, 0), 0u) << listing.err;
  // The damage is in the very first header, so the count of variables before it is 0.
  EXPECT_NE(listing.err.find("0 live variables readable before it\n"), std::string::npos) << listing.err;

  // This is the same provisioning that writes nothing on an intact store. It must be refused here
  // all the same, so the damage check cannot depend on there being something to write.
  ProvisionOptions forced = Provision(vars, "0x12345678");
  forced.force = true;
  const std::function<Output()> writers[] = {
      [&] { return Invoke(ProvisionCommand, forced); },
      [&] { return Invoke(SetCommand, Variable(vars, "A", kRecordGuid, "01")); },
      [&] { return Invoke(DeleteCommand, Variable(vars, "OrvaneSecurityStatus", kStatusGuid)); },
  };
  for (const auto& writer : writers) {
    Output output = writer();
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err.rfind(damage, 0), 0u) << output.err;
    EXPECT_NE(output.err.find("; a damaged store is not written back"), std::string::npos) << output.err;
    // Exactly one newline means the refusal is a single line, with no second report after it.
    EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1);
    EXPECT_EQ(ReadFile(vars), bytes);
  }
}

// Names read from an image are shown escaped: a newline cannot forge a
// second listing line, a space cannot forge a field, an escape sequence
// does not reach the terminal.
TEST(FpConfigVariables, NamesFromAnImageCannotForgeOutput) {
  ScratchDirectory directory;
  std::vector<uint8_t> blank = storage::NvStoreImage::BlankImage(storage::NvImageGeometry::Ovmf4M());
  // The names are written through the engine, to put into the image what a foreign tool or
  // firmware could have left there.
  storage::NvStoreImage image(blank);
  EFI_GUID guid = ParseGuid(kRecordGuid);
  // The GUID text is widened character by character into UTF-16, which is correct because it is
  // plain ASCII. Printed raw, this name would end the line after A and start a second one that
  // looks like a genuine entry.
  ASSERT_EQ(
      image.Write({u"A\nvar " + std::u16string(kRecordGuid.begin(), kRecordGuid.end()) + u":Forged", guid, 7, {1}},
                  storage::SpacePolicy::kFailWhenFull),
      EFI_SUCCESS);
  ASSERT_EQ(image.Write({u"\x1B[2JB attrs=0x00000007", guid, 7, {1}}, storage::SpacePolicy::kFailWhenFull),
            EFI_SUCCESS);
  std::filesystem::path vars = directory / "vars.fd";
  WriteFile(vars, std::string(image.Bytes().begin(), image.Bytes().end()));

  Output listing = Invoke(VarsCommand, VarsOptions(vars.string()));

  EXPECT_EQ(listing.status, 0);
  // Newline, space and escape come out as \\x0A, \\x20 and \\x1B, so a line still splits into its
  // fields at the spaces. The second name ends in a false attrs field, which stays attached to the
  // name while the real one follows.
  EXPECT_EQ(listing.out, "var " + kRecordGuid + ":A\\x0Avar\\x20" + kRecordGuid + ":Forged attrs=0x00000007 size=1\n" +
                             "var " + kRecordGuid + ":\\x1B[2JB\\x20attrs=0x00000007 attrs=0x00000007 size=1\n");
  // Names given on the command line are escaped in error messages too.
  Output missing = Invoke(GetCommand, Variable(vars, "\x1B[2J", kRecordGuid));
  EXPECT_EQ(missing.err, "fpconfig: " + vars.string() + ": no variable " + kRecordGuid + ":\\x1B[2J\n");
}

TEST(FpConfigVariables, UnknownAndDamagedStoresAreRefused) {
  ScratchDirectory directory;
  std::filesystem::path binary = directory / "binary";
  // The length is passed explicitly, because the first byte is zero and a plain C string would end
  // there.
  WriteFile(binary, std::string("\x00\x01\x02", 3));
  std::filesystem::path damaged = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  std::string bytes = ReadFile(damaged);
  // Offset 0x32 is the checksum in the firmware volume header. The _FVH signature at 0x28 is left
  // intact, so the file is still recognized as an image and then refused as a bad one, not as an
  // unknown format.
  bytes[0x32] ^= 0x01;
  WriteFile(damaged, bytes);

  Output unknown = Invoke(VarsCommand, VarsOptions(binary.string()));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "fpconfig: " + binary.string() +
                             ": unknown store format: not a text store (byte 0x00 at offset 0) and not an NV "
                             "variable-store image (no \"_FVH\" at offset 0x28)\n");
  Output bad = Invoke(ProvisionCommand, Provision(damaged, "1"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("fpconfig: " + damaged.string() +
                              ": bad NV variable-store image: firmware volume header checksum is wrong",
                          0),
            0u)
      << bad.err;
  EXPECT_EQ(ReadFile(damaged), bytes);
  // Listing a store that does not exist is an error, whereas provisioning creates it.
  Output missing = Invoke(VarsCommand, VarsOptions((directory / "none").string()));
  EXPECT_EQ(missing.err, "fpconfig: " + (directory / "none").string() + ": cannot read: No such file or directory\n");
}

// Images that once made set exit 0 and lose data: a copy of OVMF_VARS.fd
// cut short at nothing (it became a text store), and a store header whose
// Size (0xFB6) ends the store off the 4-byte header boundary (a reclaim
// then moved records where no scan finds them). Both are refused untouched.
TEST(FpConfigVariables, ImagesThatWouldLoseTheWriteAreRefusedUntouched) {
  ScratchDirectory directory;
  std::filesystem::path empty = directory / "OVMF_VARS.fd";
  // The file exists but has no content. That is treated differently from a missing path, which
  // provisioning turns into a new text store.
  WriteFile(empty, "");
  std::filesystem::path unaligned = directory / "unaligned.fd";
  std::vector<uint8_t> blank = storage::NvStoreImage::BlankImage({0x1000, 2, 0x1000});
  // The store header starts at 0x48 with a 16-byte GUID, and the size follows low byte first, so
  // this changes its lowest byte. The store then ends at 0x48 + 0xFB6 = 0xFFE, two bytes short of
  // the 4-byte boundary at 0x1000.
  blank[0x48 + 0x10] = 0xB6;  // Size 0xFB8 becomes 0xFB6
  WriteFile(unaligned, std::string(blank.begin(), blank.end()));

  struct Case {
    std::filesystem::path store;
    std::string message;
  };
  const Case cases[] = {
      {empty, ": empty file: neither an NV variable-store image nor a text store"},
      {unaligned,
       ": bad NV variable-store image: variable store at offset 0x48 of size 0xFB6 ends at offset 0xFFE, not on a "
       "4-byte boundary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store.string());
    std::string before = ReadFile(c.store);
    // The variable is small and valid, so the refusal can only be due to the store.
    Output set = Invoke(SetCommand, Variable(c.store, "OrvaneSecurityStatus", kStatusGuid, "01"));
    EXPECT_EQ(set.status, 2);
    EXPECT_EQ(set.err.rfind("fpconfig: " + c.store.string() + c.message, 0), 0u) << set.err;
    EXPECT_EQ(ReadFile(c.store), before);
  }
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
