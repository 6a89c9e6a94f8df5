// What `fpconfig decode` and `fpconfig table` print, line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FpConfigRecord.h"

namespace tessaloran::fpconfig {

//   record 87E2A4C00101 (6 bytes)
//   key stored=0xC0A4E287 plain=0x12345678
//   flags 0x01 locked=1 secondary=0 other=0x00
//   encoding 0x01 permuted
//   driver lock=1 secondary=0 key=0x12345678
// with a note on the record line for a short or long record, and on the
// driver line when the driver's read fails.
std::vector<std::string> DecodedRecordLines(const std::vector<uint8_t>& bytes, const DecodedRecord& record);

//   stored bit 7 = plain bit 4   (one line per bit)
//   ...
//   table: a permutation of bits 0-7 and its own inverse (checked on all 256 bytes)
std::vector<std::string> KeyBitTableLines();

}  // namespace tessaloran::fpconfig
