/** @file
  FP configuration record library: the lock key's byte order and its
  encoding in the record of the UEFI variable "OrvaneTessaloranFpConfig".

  Every component that reads or writes the record links this one instance,
  so that the SMI services driver, the shell tool and the host's record tool
  cannot disagree on the stored form of a key. The record's layout and the
  key bit table are in Guid/FpConfigVariable.h; the instance proves the table
  a permutation of the eight bit positions and its own inverse, which lets
  one routine both encode and decode.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef FP_CONFIG_RECORD_LIB_H_
#define FP_CONFIG_RECORD_LIB_H_

#include <Guid/FpConfigVariable.h>

/**
  Permutes the bits of each byte of a buffer in place by the key bit table:
  bit 7 - j of each resulting byte holds bit FP_CONFIG_KEY_BIT_ORDER[j] of
  the byte it replaces.

  The permutation is its own inverse: the same call encodes and decodes.

  @param[in, out] Buffer  The bytes to permute.
  @param[in]      Length  The number of bytes.

  @retval TRUE   The bytes were permuted.
  @retval FALSE  Buffer is NULL or Length is 0; nothing was changed.
**/
BOOLEAN
EFIAPI
PermuteKeyBits (
  IN OUT UINT8  *Buffer,
  IN     UINTN  Length
  );

/**
  Decodes or encodes key bytes in place as a record's Encoding byte says.

  FP_CONFIG_ENCODING_PLAIN leaves the bytes as they are;
  FP_CONFIG_ENCODING_PERMUTED permutes them with PermuteKeyBits; any other
  value leaves them as they are too, and the key is used and stored
  unchanged.

  @param[in]      Encoding  The record's Encoding byte.
  @param[in, out] Buffer    The key bytes.
  @param[in]      Length    The number of key bytes.

  @retval EFI_SUCCESS    The bytes are in the other form, or Encoding is plain.
  @retval EFI_NOT_READY  Encoding is unknown, or the bytes could not be permuted;
                         the bytes are unchanged.
**/
EFI_STATUS
EFIAPI
ApplyKeyEncoding (
  IN     UINT8  Encoding,
  IN OUT UINT8  *Buffer,
  IN     UINTN  Length
  );

/**
  Splits a 32-bit lock key into the record's little-endian key bytes.

  @param[in]  Key    The key.
  @param[out] Bytes  FP_CONFIG_KEY_SIZE bytes.
**/
VOID
EFIAPI
FpConfigKeyToBytes (
  IN  UINT32  Key,
  OUT UINT8   *Bytes
  );

/**
  Joins the record's little-endian key bytes into a 32-bit lock key.

  @param[in] Bytes  FP_CONFIG_KEY_SIZE bytes.

  @return The key.
**/
UINT32
EFIAPI
FpConfigKeyFromBytes (
  IN CONST UINT8  *Bytes
  );

#endif
