// The record codec: the bytes other platform components must write, what
// the driver loads from any record, and the key bit table it shares with
// the driver.
#include <gtest/gtest.h>

#include <sstream>

#include "FpConfigCommands.h"
#include "FpConfigRecord.h"
#include "HexText.h"

namespace tessaloran::fpconfig_tests {
namespace {

using namespace fpconfig;

// Checks the commands and functions that turn a key, flags and an encoding into a record and back.
// Encode and Decode run a command on string streams and return its status, output and error text,
// so a test compares whole outputs, byte for byte. The layout pinned here is four key bytes,
// lowest first, then a flags byte and an encoding byte. One test goes below the commands and
// round-trips EncodeRecord and DecodeRecord directly. The tests share no state and can run in any
// order.
struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

Output Encode(const RecordOptions& options) {
  std::ostringstream out;
  std::ostringstream err;
  int status = EncodeCommand(options, out, err);
  // The braces fill Output by position. Since out and err are both strings, swapping them would
  // still compile and only show up as failing comparisons.
  return {status, out.str(), err.str()};
}

Output Decode(const std::string& hex) {
  std::ostringstream out;
  std::ostringstream err;
  int status = DecodeCommand(DecodeOptions(hex), out, err);
  return {status, out.str(), err.str()};
}

TEST(FpConfigEncode, PrintsTheStoredBytes) {
  struct Case {
    RecordOptions options;
    const char* bytes;
  };
  // The options are key, locked, secondary, further flags and encoding. Permuted works on the bits
  // within a byte: 0x78 has bits 3 to 6 set, which land on bits 0, 7, 2 and 1 and give 0x87. The
  // named flags are ORed into the number, so secondary (0x02) with 0xF0 gives 0xF2, and locked
  // with 0x01 stays 0x01. The keys 0 and 0xFFFFFFFF look the same permuted or plain.
  const Case cases[] = {
      {{"0x12345678", true, false, "0", "permuted"}, "87E2A4C00101\n"},
      {{"0x12345678", true, false, "0", "plain"}, "785634120100\n"},
      {{"0x12345678", false, true, "0xF0", "plain"}, "78563412F200\n"},
      {{"0x12345678", true, true, "0", "7"}, "785634120307\n"},
      {{"0", false, false, "0", "1"}, "000000000001\n"},
      {{"0xFFFFFFFF", true, false, "0x01", "permuted"}, "FFFFFFFF0101\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Output output = Encode(c.options);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out, c.bytes);
    EXPECT_EQ(output.err, "");
  }
}

TEST(FpConfigEncode, EveryEncodingDecodesToTheSameKey) {
  // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop would
  // not end.
  for (unsigned encoding = 0; encoding < 256; ++encoding) {
    for (uint32_t key : {0x00000000u, 0x12345678u, 0xDEADBEEFu, 0x80000001u}) {
      // The lock flag has to be set here: with it clear the driver loads no key, and loadsKey
      // would be 0 instead of the key.
      std::vector<uint8_t> bytes = EncodeRecord(key, FP_CONFIG_FLAG_LOCKED, static_cast<uint8_t>(encoding));
      DecodedRecord decoded = DecodeRecord(bytes);
      ASSERT_EQ(decoded.plainKey, key) << encoding;
      ASSERT_EQ(decoded.loadsKey, key) << encoding;
      ASSERT_EQ(decoded.encoding, encoding);
    }
  }
}

TEST(FpConfigDecode, PrintsEveryFieldAndWhatTheDriverLoads) {
  struct Case {
    const char* hex;
    const char* lines;
  };
  // Decode describes a record of the wrong length instead of refusing it, so the status is 0 for
  // each row. Missing bytes are shown as 0. Five bytes still hold the key and the lock flag, so
  // the driver loads them; with four or seven bytes its read fails and the driver line shows lock
  // 0 and key 0, whatever the fields above it say.
  const Case cases[] = {
      {"87E2A4C00101",
       "record 87E2A4C00101 (6 bytes)\n"
       "key stored=0xC0A4E287 plain=0x12345678\n"
       "flags 0x01 locked=1 secondary=0 other=0x00\n"
       "encoding 0x01 permuted\n"
       "driver lock=1 secondary=0 key=0x12345678\n"},
      // Lock clear: the key is not loaded; bits 2-7 are shown apart.
      {"78563412FE00",
       "record 78563412FE00 (6 bytes)\n"
       "key stored=0x12345678 plain=0x12345678\n"
       "flags 0xFE locked=0 secondary=1 other=0xFC\n"
       "encoding 0x00 plain\n"
       "driver lock=0 secondary=1 key=0x00000000\n"},
      {"785634120180",
       "record 785634120180 (6 bytes)\n"
       "key stored=0x12345678 plain=0x12345678\n"
       "flags 0x01 locked=1 secondary=0 other=0x00\n"
       "encoding 0x80 other (the key bytes are used and stored unchanged)\n"
       "driver lock=1 secondary=0 key=0x12345678\n"},
      {"AABBCCDD01",
       "record AABBCCDD01 (5 bytes: short; the driver reads the missing Encoding as 0 and writes back 5 bytes)\n"
       "key stored=0xDDCCBBAA plain=0xDDCCBBAA\n"
       "flags 0x01 locked=1 secondary=0 other=0x00\n"
       "encoding 0x00 plain\n"
       "driver lock=1 secondary=0 key=0xDDCCBBAA\n"},
      {"87E2A4C0010100",
       "record 87E2A4C0010100 (7 bytes: long; the driver's 6-byte read fails)\n"
       "key stored=0xC0A4E287 plain=0x12345678\n"
       "flags 0x01 locked=1 secondary=0 other=0x00\n"
       "encoding 0x01 permuted\n"
       "driver lock=0 secondary=0 key=0x00000000 (the read fails: every lock or flag change answers "
       "EFI_DEVICE_ERROR)\n"},
      {"78563412",
       "record 78563412 (4 bytes: short; the driver's read fails: no room for the lock flag and the whole key)\n"
       "key stored=0x12345678 plain=0x12345678\n"
       "flags 0x00 locked=0 secondary=0 other=0x00\n"
       "encoding 0x00 plain\n"
       "driver lock=0 secondary=0 key=0x00000000 (the read fails: every lock or flag change answers "
       "EFI_DEVICE_ERROR)\n"},
      {"",
       "record (empty) (0 bytes: short; the driver's read fails: no room for the lock flag and the whole key)\n"
       "key stored=0x00000000 plain=0x00000000\n"
       "flags 0x00 locked=0 secondary=0 other=0x00\n"
       "encoding 0x00 plain\n"
       "driver lock=0 secondary=0 key=0x00000000 (the read fails: every lock or flag change answers "
       "EFI_DEVICE_ERROR)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    Output output = Decode(c.hex);
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, c.lines);
  }
}

TEST(FpConfigTable, PrintsTheDriversTableAndChecksIt) {
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(TableCommand(out, err), 0);
  // The listed pairs are swaps (7 with 4, 6 with 1, 5 with 2, 3 with 0), so applying the table
  // twice gives back the original byte and one table serves both encoding and decoding.
  EXPECT_EQ(out.str(),
            "stored bit 7 = plain bit 4\n"
            "stored bit 6 = plain bit 1\n"
            "stored bit 5 = plain bit 2\n"
            "stored bit 4 = plain bit 7\n"
            "stored bit 3 = plain bit 0\n"
            "stored bit 2 = plain bit 5\n"
            "stored bit 1 = plain bit 6\n"
            "stored bit 0 = plain bit 3\n"
            "table: a permutation of bits 0-7 and its own inverse (checked on all 256 bytes)\n");
}

TEST(FpConfigRecord, BadInputIsOneLineAndExitTwo) {
  struct Case {
    RecordOptions options;
    const char* message;
  };
  // Each row has one bad field, so the message can only come from that field. The limits are
  // tested one past the end: 0x100000000 for the key, 0x100 for the flags, 256 for the encoding.
  // The key \"1\" needs no 0x because it means the same in decimal and hex.
  const Case cases[] = {
      {{"0x100000000", false, false, "0", "plain"},
       "fpconfig: --key: number '0x100000000' out of range (at most 0xFFFFFFFF)\n"},
      {{"12ab", false, false, "0", "plain"}, "fpconfig: --key: bad number '12ab'\n"},
      // A key without 0x that reads differently in decimal is not guessed at.
      {{"12345678", false, false, "0", "plain"},
       "fpconfig: --key: '12345678' has no radix: write it in hex after 0x (0x12345678; the decimal 12345678 is "
       "0x00BC614E)\n"},
      {{"-1", false, false, "0", "plain"}, "fpconfig: --key: bad number '-1'\n"},
      {{"1", false, false, "0x100", "plain"}, "fpconfig: --flags: number '0x100' out of range (at most 0xFF)\n"},
      {{"1", false, false, "0", "rot13"},
       "fpconfig: --encoding: unknown encoding 'rot13' (plain, permuted, or a number 0 to 255)\n"},
      {{"1", false, false, "0", "256"},
       "fpconfig: --encoding: unknown encoding '256' (plain, permuted, or a number 0 to 255)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Output output = Encode(c.options);
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, c.message);
  }
  // Eleven digits leave the last byte half written; the input is refused as a whole, not decoded
  // up to the odd digit.
  Output bad = Decode("87E2A4C0010");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "fpconfig: HEX: hex data, line 1: '87E2A4C0010' is not hex bytes (two digits a byte)\n");
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
