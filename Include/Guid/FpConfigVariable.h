/** @file
  The FP configuration record: content of the UEFI variable
  "OrvaneTessaloranFpConfig", which the SMI services driver reads and rewrites
  and which other platform components create and provision.

  A component that writes the record with FP_CONFIG_ENCODING_PERMUTED must
  store each key byte permuted by FP_CONFIG_KEY_BIT_ORDER, or the driver will
  decode a different key.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef FP_CONFIG_VARIABLE_H_
#define FP_CONFIG_VARIABLE_H_

#define FP_CONFIG_VARIABLE_GUID \
  { \
    0x89efe6de, 0x9cf2, 0x4b7f, { 0x8f, 0x0b, 0xae, 0xbb, 0xa5, 0xa2, 0x5b, 0x26 } \
  }

#define FP_CONFIG_VARIABLE_NAME  L"OrvaneTessaloranFpConfig"

///
/// Number of LockKey bytes; the key is little-endian.
///
#define FP_CONFIG_KEY_SIZE  4

///
/// Flags bits the driver owns. Bits 2 to 7 carry no meaning for the driver
/// and are kept by every rewrite.
///
#define FP_CONFIG_FLAG_LOCKED     BIT0
#define FP_CONFIG_FLAG_SECONDARY  BIT1

///
/// Encoding values. Any other value stores the key bytes unchanged.
///
#define FP_CONFIG_ENCODING_PLAIN     0
#define FP_CONFIG_ENCODING_PERMUTED  1

///
/// Key bit table of FP_CONFIG_ENCODING_PERMUTED: bit 7 - j of a stored key
/// byte holds bit FP_CONFIG_KEY_BIT_ORDER[j] of the plain byte. The mapping
/// is its own inverse, so one routine encodes and decodes.
///
#define FP_CONFIG_KEY_BIT_ORDER  { 4, 1, 2, 7, 0, 5, 6, 3 }

#pragma pack(1)
typedef struct {
  UINT8    LockKey[FP_CONFIG_KEY_SIZE]; ///< Little-endian key, in the form Encoding names.
  UINT8    Flags;                       ///< FP_CONFIG_FLAG_*; other bits are kept as found.
  UINT8    Encoding;                    ///< FP_CONFIG_ENCODING_*; other values store the key unchanged.
} FP_CONFIG_RECORD;
#pragma pack()

STATIC_ASSERT (sizeof (FP_CONFIG_RECORD) == 6, "FP_CONFIG_RECORD is six bytes");
STATIC_ASSERT (OFFSET_OF (FP_CONFIG_RECORD, LockKey) == 0, "LockKey is at offset 0");
STATIC_ASSERT (OFFSET_OF (FP_CONFIG_RECORD, Flags) == FP_CONFIG_KEY_SIZE, "Flags follows the key");
STATIC_ASSERT (OFFSET_OF (FP_CONFIG_RECORD, Encoding) == FP_CONFIG_KEY_SIZE + 1, "Encoding ends the record");

///
/// The fewest bytes the driver accepts as a record: the whole key and Flags.
/// A record of this size has no Encoding byte: the driver reads the missing
/// byte as FP_CONFIG_ENCODING_PLAIN, and every rewrite keeps the size, so the
/// key stays plain. A shorter record could not carry the lock flag or the
/// whole key back to the variable; the driver treats it as one it cannot
/// read: it loads unlocked, and every service that would rewrite it answers
/// EFI_DEVICE_ERROR and writes nothing.
///
#define FP_CONFIG_RECORD_MINIMUM_SIZE  (FP_CONFIG_KEY_SIZE + 1)

STATIC_ASSERT (
  FP_CONFIG_RECORD_MINIMUM_SIZE == OFFSET_OF (FP_CONFIG_RECORD, Flags) + 1,
  "the shortest record ends with Flags"
  );

extern EFI_GUID  gFpConfigVariableGuid;

#endif
