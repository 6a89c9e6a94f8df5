/*
 * Turns the raw numbers of an answer into one printable line. Status codes are looked up in two
 * tables, one for errors and one for success and warnings, and result bits are matched against a
 * third; whatever the tables lack is printed in hex, so no information is lost.
 */
#include "AnswerText.h"

#include <iterator>

#include "NumberText.h"

namespace tessaloran::os {

using number_text::HexNumber;
namespace {

// The UEFI specification's error codes (Appendix D), by their low bits.
constexpr const char* kErrorNames[] = {
    nullptr,
    "EFI_LOAD_ERROR",
    "EFI_INVALID_PARAMETER",
    "EFI_UNSUPPORTED",
    "EFI_BAD_BUFFER_SIZE",
    "EFI_BUFFER_TOO_SMALL",
    "EFI_NOT_READY",
    "EFI_DEVICE_ERROR",
    "EFI_WRITE_PROTECTED",
    "EFI_OUT_OF_RESOURCES",
    "EFI_VOLUME_CORRUPTED",
    "EFI_VOLUME_FULL",
    "EFI_NO_MEDIA",
    "EFI_MEDIA_CHANGED",
    "EFI_NOT_FOUND",
    "EFI_ACCESS_DENIED",
    "EFI_NO_RESPONSE",
    "EFI_NO_MAPPING",
    "EFI_TIMEOUT",
    "EFI_NOT_STARTED",
    "EFI_ALREADY_STARTED",
    "EFI_ABORTED",
    "EFI_ICMP_ERROR",
    "EFI_TFTP_ERROR",
    "EFI_PROTOCOL_ERROR",
    "EFI_INCOMPATIBLE_VERSION",
    "EFI_SECURITY_VIOLATION",
    "EFI_CRC_ERROR",
    "EFI_END_OF_MEDIA",
    nullptr,
    nullptr,
    "EFI_END_OF_FILE",
    "EFI_INVALID_LANGUAGE",
    "EFI_COMPROMISED_DATA",
    "EFI_IP_ADDRESS_CONFLICT",
    "EFI_HTTP_ERROR",
};

// Indexed by the status itself, as these codes have no error bit; entry 0 is success.
constexpr const char* kWarningNames[] = {
    "EFI_SUCCESS",
    "EFI_WARN_UNKNOWN_GLYPH",
    "EFI_WARN_DELETE_FAILURE",
    "EFI_WARN_WRITE_FAILURE",
    "EFI_WARN_BUFFER_TOO_SMALL",
    "EFI_WARN_STALE_DATA",
    "EFI_WARN_FILE_SYSTEM",
    "EFI_WARN_RESET_REQUIRED",
};

struct ResultBitName {
  UINT32 bit;
  const char* name;
};

constexpr ResultBitName kResultBitNames[] = {
    {SMI_RESULT_UNAVAILABLE, "UNAVAILABLE"},
    {SMI_RESULT_LOCKED, "LOCKED"},
    {SMI_RESULT_NOT_LOCKED, "NOT_LOCKED"},
    {SMI_RESULT_KEY_MISMATCH, "KEY_MISMATCH"},
};

}  // namespace

// The error bit picks the table and the remaining bits are the index: error code 14 gives
// EFI_NOT_FOUND. A gap in the error table (nullptr) or a code past its end falls through to the
// full status in hex, error bit included.
std::string EfiStatusName(EFI_STATUS status) {
  UINT64 code = status & ~kErrorBit;
  if ((status & kErrorBit) != 0) {
    if (code < std::size(kErrorNames) && kErrorNames[code] != nullptr) return kErrorNames[code];
  } else if (code < std::size(kWarningNames)) {
    return kWarningNames[code];
  }
  return HexNumber(status, 16);
}

std::string ResultBitsText(UINT32 result) {
  std::string text;
  // Starts as the whole result and loses each bit that gets a name; LOCKED with one unnamed bit
  // 0x00000001 left over prints as "LOCKED|0x00000001".
  UINT32 unnamed = result;
  for (const ResultBitName& name : kResultBitNames) {
    if ((result & name.bit) == 0) continue;
    text += (text.empty() ? "" : "|") + std::string(name.name);
    unnamed &= ~name.bit;
  }
  if (unnamed != 0) text += (text.empty() ? "" : "|") + HexNumber(unnamed, 8);
  return text.empty() ? "NONE" : text;
}

std::string AnswerLine(UINT64 function, UINT32 result, EFI_STATUS status) {
  return "Function " + HexNumber(function, 2) + " Result " + HexNumber(result, 8) + " " + ResultBitsText(result) +
         " Status " + EfiStatusName(status);
}

}  // namespace tessaloran::os
