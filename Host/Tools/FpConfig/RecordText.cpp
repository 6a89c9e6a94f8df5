/*
 * Turns a decoded record, or the key bit table, into the lines to print; they are returned without
 * line ends and nothing is written here. The decoding is done beforehand: the raw bytes serve only
 * for the first line, and the others show the fields of the DecodedRecord. The table lines end in
 * a verdict computed at run time by the two checks of the record code.
 */
#include "RecordText.h"

#include "HexText.h"

namespace tessaloran::fpconfig {
namespace {

std::string EncodingText(uint8_t encoding) {
  std::string number = HexNumber(encoding, 2);
  if (encoding == FP_CONFIG_ENCODING_PLAIN) return number + " plain";
  if (encoding == FP_CONFIG_ENCODING_PERMUTED) return number + " permuted";
  return number + " other (the key bytes are used and stored unchanged)";
}

std::string SizeNote(size_t size) {
  std::string bytes = std::to_string(size) + (size == 1 ? " byte" : " bytes");
  if (size == kRecordSize) return " (" + bytes + ")";
  // This test must precede the one for shorter records, which would match as well: a record that
  // lacks just its Encoding byte can still be read, while anything shorter fails.
  if (size == FP_CONFIG_RECORD_MINIMUM_SIZE) {
    return " (" + bytes + ": short; the driver reads the missing Encoding as 0 and writes back " + bytes + ")";
  }
  if (size < kRecordSize) {
    return " (" + bytes + ": short; the driver's read fails: no room for the lock flag and the whole key)";
  }
  return " (" + bytes + ": long; the driver's " + std::to_string(kRecordSize) + "-byte read fails)";
}

}  // namespace

std::vector<std::string> DecodedRecordLines(const std::vector<uint8_t>& bytes, const DecodedRecord& record) {
  std::vector<std::string> lines;
  // Empty data still gets a line, "record (empty) (0 bytes: short; ...", so the word after
  // "record" is never missing.
  lines.push_back("record " + (bytes.empty() ? std::string("(empty)") : HexBytes(bytes)) + SizeNote(record.size));
  lines.push_back("key stored=" + HexWord32(record.storedKey) + " plain=" + HexWord32(record.plainKey));
  // The bits left after the two named ones: flags 0x07 print as locked=1 secondary=1 other=0x04.
  unsigned other = record.flags & ~unsigned{FP_CONFIG_FLAG_LOCKED | FP_CONFIG_FLAG_SECONDARY};
  lines.push_back("flags " + HexNumber(record.flags, 2) +
                  " locked=" + std::to_string((record.flags & FP_CONFIG_FLAG_LOCKED) != 0 ? 1 : 0) +
                  " secondary=" + std::to_string((record.flags & FP_CONFIG_FLAG_SECONDARY) != 0 ? 1 : 0) +
                  " other=" + HexNumber(other, 2));
  lines.push_back("encoding " + EncodingText(record.encoding));
  std::string driver = "driver lock=" + std::to_string(record.loadsLock ? 1 : 0) +
                       " secondary=" + std::to_string(record.loadsSecondary ? 1 : 0) +
                       " key=" + HexWord32(record.loadsKey);
  // Appended to the line, not put in its place, so the lock, secondary and key values are printed
  // for a failed read too.
  if (record.readFails) driver += " (the read fails: every lock or flag change answers EFI_DEVICE_ERROR)";
  lines.push_back(driver);
  return lines;
}

std::vector<std::string> KeyBitTableLines() {
  std::vector<std::string> lines;
  for (unsigned j = 0; j < 8; ++j) {
    // Entries run from the high stored bit down: entry 0 holds the plain bit that lands in stored
    // bit 7, entry 7 the one for stored bit 0.
    lines.push_back("stored bit " + std::to_string(7 - j) + " = plain bit " + std::to_string(kKeyBitOrder[j]));
  }
  bool permutation = KeyBitOrderIsAPermutation();
  bool inverse = KeyBitOrderIsItsOwnInverse();
  // The two results are worded separately, because a permutation need not be its own inverse.
  lines.push_back(std::string("table: ") + (permutation ? "a permutation of bits 0-7" : "NOT a permutation") +
                  (inverse ? " and its own inverse" : ", NOT its own inverse") + " (checked on all 256 bytes)");
  return lines;
}

}  // namespace tessaloran::fpconfig
