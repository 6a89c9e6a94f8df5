// What a user reaches for: the package's variables by name, data in the hex
// forms dmpstore and efivar print, a stored record decoded and changed in
// one command, and JSON for scripts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "FpConfigCommands.h"
#include "HexData.h"
#include "InputError.h"
#include "OvmfVars.h"
#include "ScratchDirectory.h"

namespace tessaloran::fpconfig_tests {
namespace {

using test_support::CopyOvmfVars;
using test_support::ReadFile;
using test_support::ScratchDirectory;

using namespace fpconfig;

const std::string kRecordGuid = "89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26";
// The line that both GetCommand and UpdateRecordCommand print first for the record, so the tests
// add just what follows it.
const std::string kRecordLine = "var " + kRecordGuid + ":OrvaneTessaloranFpConfig attrs=0x00000007 size=6\n";

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Calls a command's function inside the test process, with string streams in place of standard
// output and error. The status it returns is the exit status the command asks for, so no program
// has to be started.
template <typename Command, typename Options>
Output Invoke(Command command, const Options& options) {
  std::ostringstream out;
  std::ostringstream err;
  int status = command(options, out, err);
  return {status, out.str(), err.str()};
}

// Leaves the GUID unset, so each command given these options has to find it from the name. The
// data matters only to SetCommand.
VariableOptions Named(const std::filesystem::path& store, const std::string& name, const std::string& data = "") {
  VariableOptions options;
  options.store = store.string();
  options.name = name;
  options.data = data;
  return options;
}

// A copy of OVMF_VARS_4M.fd provisioned with the lock set by 0x12345678.
std::filesystem::path ProvisionedStore(const ScratchDirectory& directory) {
  std::filesystem::path vars = CopyOvmfVars(directory, "OVMF_VARS_4M.fd");
  ProvisionOptions options;
  options.store = vars.string();
  options.status = "1";
  // With these fields the stored record is 87E2A4C00101, the value the tests below start from.
  options.fields = RecordOptions{"0x12345678", true, false, "0", "permuted"};
  std::ostringstream ignored;
  // A gtest ASSERT needs a function that returns void; an exception ends the calling test just as
  // well, before it works on a store that was not provisioned.
  if (ProvisionCommand(options, ignored, ignored) != 0) throw std::runtime_error("provision failed");
  return vars;
}

TEST(HexData, ReadsTheFormsPeopleAndDumpsWriteHexIn) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint8_t> bytes;
  };
  // Eighteen bytes fill one dump row of sixteen and start a second, so the offset 00000010 must be
  // skipped as well as 00000000. Bytes from 0x10 on also show that the digits are read as hex.
  const std::vector<uint8_t> eighteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x11, 0x12};
  const Case cases[] = {
      {"contiguous", "87E2A4C00101", {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01}},
      {"spaced, lower case", "87 e2 a4 c0 01 01\n", {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01}},
      {"dmpstore",
       "  00000000: 01 02 03 04 05 06 07 08-09 0A 0B 0C 0D 0E 0F 10  *................*\r\n"
       "  00000010: 11 12                                            *..*\r\n",
       eighteen},
      {"efivar",
       "00000000  01 02 03 04 05 06 07 08  09 0a 0b 0c 0d 0e 0f 10  |................|\n"
       "00000010  11 12                                             |..|\n",
       eighteen},
      {"eight digits that are data, not the offset", "DEADBEEF 01", {0xDE, 0xAD, 0xBE, 0xEF, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseHexData(c.text), c.bytes);
  }
  // In turn: half a byte, a 0x prefix, no hex digits at all, and a bad byte after good ones, which
  // must reject the whole text instead of returning the first two bytes.
  for (const char* bad : {"8", "0xFF", "zz", "01 02 x3"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseHexData(bad), InputError);
  }
}

TEST(FpConfigEdit, ThePackagesVariablesNeedNoGuid) {
  ScratchDirectory directory;
  std::filesystem::path vars = ProvisionedStore(directory);

  EXPECT_EQ(Invoke(GetCommand, Named(vars, "OrvaneTessaloranFpConfig")).out, kRecordLine + "data 87E2A4C00101\n");
  // The steps build on each other: provisioning stored this variable, this call overwrites it, and
  // the delete below removes it. The last read then gets status 3, for a variable that is not
  // there, as distinct from 2 for a mistake in the command line.
  EXPECT_EQ(Invoke(SetCommand, Named(vars, "OrvaneSecurityStatus", "00")).status, 0);
  EXPECT_NE(Invoke(GetCommand, Named(vars, "OrvaneSecurityStatus")).out.find("\ndata 00\n"), std::string::npos);
  EXPECT_EQ(Invoke(DeleteCommand, Named(vars, "OrvaneSecurityStatus")).status, 0);
  EXPECT_EQ(Invoke(GetCommand, Named(vars, "OrvaneSecurityStatus")).status, 3);

  Output other = Invoke(GetCommand, Named(vars, "Boot0000"));
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err,
            "fpconfig: GUID: needed for a variable other than OrvaneSecurityStatus and OrvaneTessaloranFpConfig\n");
}

TEST(FpConfigEdit, TheStoredRecordIsDecodedAndChangedInOneCommand) {
  ScratchDirectory directory;
  std::filesystem::path vars = ProvisionedStore(directory);
  DecodeOptions decode;
  decode.store = vars.string();
  EXPECT_EQ(Invoke(DecodeCommand, decode).out,
            "record 87E2A4C00101 (6 bytes)\nkey stored=0xC0A4E287 plain=0x12345678\n"
            "flags 0x01 locked=1 secondary=0 other=0x00\nencoding 0x01 permuted\n"
            "driver lock=1 secondary=0 key=0x12345678\n");

  // Unlocking clears flag 0x01 and the secondary option sets 0x02, so the fifth byte goes from 01
  // to 02. The four key bytes before it and the encoding byte after it must stay as they were.
  RecordUpdateOptions unlock;
  unlock.store = vars.string();
  unlock.unlock = true;
  unlock.secondary = true;
  Output unlocked = Invoke(UpdateRecordCommand, unlock);
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_EQ(unlocked.out, kRecordLine + "flags 0x02 locked=0 secondary=1 other=0x00\n");
  EXPECT_EQ(Invoke(GetCommand, Named(vars, "OrvaneTessaloranFpConfig")).out, kRecordLine + "data 87E2A4C00201\n")
      << "the key stays, in its encoding";

  RecordUpdateOptions lock;
  lock.store = vars.string();
  lock.lockKey = "0xDEADBEEF";
  // The step before set this flag, so it has to be cleared again for the secondary=0 expected
  // below.
  lock.secondary = false;
  ASSERT_EQ(Invoke(UpdateRecordCommand, lock).status, 0);
  // The same decode options serve again, since they name the store and not its content: the
  // command reads the record anew.
  Output relocked = Invoke(DecodeCommand, decode);
  EXPECT_NE(relocked.out.find("driver lock=1 secondary=0 key=0xDEADBEEF\n"), std::string::npos) << relocked.out;

  struct Case {
    RecordUpdateOptions options;
    std::string message;
  };
  // Copied from the valid lock request, as is the decimal case below, so that each differs from a
  // working command in one point only.
  RecordUpdateOptions both = lock;
  both.unlock = true;
  RecordUpdateOptions nothing;
  nothing.store = vars.string();
  RecordUpdateOptions decimal = lock;
  decimal.lockKey = "12345678";
  for (const Case& c : {Case{both, "fpconfig: --lock and --unlock exclude each other\n"},
                        Case{nothing,
                             "fpconfig: nothing to change: give --lock KEY, --unlock, --secondary or "
                             "--no-secondary\n"},
                        Case{decimal,
                             "fpconfig: --lock: '12345678' has no radix: write it in hex after 0x "
                             "(0x12345678; the decimal 12345678 is 0x00BC614E)\n"}}) {
    // Read again for each case, so a refused update that still touched the file is reported under
    // the case that caused it.
    std::string before = ReadFile(vars);
    Output refused = Invoke(UpdateRecordCommand, c.options);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, c.message);
    EXPECT_EQ(ReadFile(vars), before);
  }
}

TEST(FpConfigEdit, JsonForScripts) {
  ScratchDirectory directory;
  std::filesystem::path vars = ProvisionedStore(directory);

  VarsOptions list(vars.string());
  list.json = true;
  nlohmann::json listing = nlohmann::json::parse(Invoke(VarsCommand, list).out);
  EXPECT_EQ(listing["store"], vars.string());
  EXPECT_TRUE(listing["damage"].is_null());
  // Provisioning wrote two variables, the security status and the record; the record is listed
  // second, hence index 1 below.
  ASSERT_EQ(listing["variables"].size(), 2u);
  EXPECT_EQ(listing["variables"][1]["name"], "OrvaneTessaloranFpConfig");
  EXPECT_EQ(listing["variables"][1]["guid"], kRecordGuid);
  EXPECT_EQ(listing["variables"][1]["attributes"], "0x00000007");
  // The size is a JSON number, while attributes and keys are strings that keep their 0x form.
  EXPECT_EQ(listing["variables"][1]["size"], 6);

  VariableOptions get = Named(vars, "OrvaneTessaloranFpConfig");
  get.json = true;
  EXPECT_EQ(nlohmann::json::parse(Invoke(GetCommand, get).out)["data"], "87E2A4C00101");

  DecodeOptions decode;
  // Here the record comes from the options and no store is read. Its six bytes are the full size
  // of a record, which the output calls "exact".
  decode.hex = "87E2A4C00101";
  decode.json = true;
  nlohmann::json record = nlohmann::json::parse(Invoke(DecodeCommand, decode).out);
  EXPECT_EQ(record["plainKey"], "0x12345678");
  EXPECT_EQ(record["locked"], true);
  EXPECT_EQ(record["length"], "exact");
  EXPECT_EQ(record["driver"]["lock"], true);
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
