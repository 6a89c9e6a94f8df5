/** @file
  FP configuration record library: the key bit table of the permuted
  encoding, the proofs that one routine both encodes and decodes with it, and
  the byte order of the lock key.

  Caution: the key bytes come from the record variable, which can be written
  from outside SMM. The routines touch exactly the Length or
  FP_CONFIG_KEY_SIZE bytes they are given, and any byte value is a valid
  input.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

//
// C linkage for the class's interface (Docs/Review.md: where C++ departs).
//
extern "C" {
#include <Uefi.h>
#include <Library/FpConfigRecordLib.h>
}

//
// Bit 7 - j of a stored key byte holds bit mKeyBitOrder[j] of the plain byte.
// The table is the package's, so that every component that writes the record
// with the permuted encoding uses the same one.
//
constexpr UINT8  mKeyBitOrder[] = FP_CONFIG_KEY_BIT_ORDER;

static_assert (ARRAY_SIZE (mKeyBitOrder) == 8, "mKeyBitOrder has one entry a bit of a byte");

/**
  Gives the input bit that lands in output bit Position.

  @param[in] Position  An output bit position, 0 to 7.

  @return The input bit position, 0 to 7.
**/
STATIC
constexpr UINT8
KeyBitSource (
  IN UINT8  Position
  )
{
  return mKeyBitOrder[7 - Position];
}

/**
  Proves the table a permutation of the eight bit positions.

  @retval TRUE   Every position occurs once.
  @retval FALSE  A position is missing, repeated or out of range.
**/
STATIC
constexpr BOOLEAN
KeyBitOrderIsPermutation (
  VOID
  )
{
  UINT8  Seen  = 0;
  UINTN  Index = 0;

  for ( ; Index < ARRAY_SIZE (mKeyBitOrder); Index++) {
    if (mKeyBitOrder[Index] > 7) {
      return FALSE;
    }

    Seen = (UINT8)(Seen | (1U << mKeyBitOrder[Index]));
  }

  return (BOOLEAN)(Seen == 0xFF);
}

/**
  Proves the table its own inverse, and that it moves every bit: a stored key
  then never equals its plain form by accident of the table.

  @retval TRUE   Applying the table twice is the identity and no bit stays put.
  @retval FALSE  Otherwise.
**/
STATIC
constexpr BOOLEAN
KeyBitOrderIsFixedPointFreeInvolution (
  VOID
  )
{
  UINT8  Position = 0;

  for ( ; Position < 8; Position++) {
    if ((KeyBitSource (KeyBitSource (Position)) != Position) || (KeyBitSource (Position) == Position)) {
      return FALSE;
    }
  }

  return TRUE;
}

static_assert (KeyBitOrderIsPermutation (), "mKeyBitOrder holds every bit position once");
static_assert (KeyBitOrderIsFixedPointFreeInvolution (), "mKeyBitOrder is its own inverse and moves every bit");

/**
  Permutes the bits of each byte of a buffer in place by the key bit table.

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
  )
{
  UINTN  Index;
  UINTN  Bit;
  UINT8  Permuted;

  if ((Buffer == NULL) || (Length == 0)) {
    return FALSE;
  }

  for (Index = 0; Index < Length; Index++) {
    Permuted = 0;
    for (Bit = 0; Bit < ARRAY_SIZE (mKeyBitOrder); Bit++) {
      Permuted = (UINT8)(Permuted | (((Buffer[Index] >> mKeyBitOrder[Bit]) & 1U) << (7 - Bit)));
    }

    Buffer[Index] = Permuted;
  }

  return TRUE;
}

/**
  Decodes or encodes key bytes in place as a record's Encoding byte says.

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
  )
{
  if (Encoding == FP_CONFIG_ENCODING_PLAIN) {
    return EFI_SUCCESS;
  }

  if ((Encoding == FP_CONFIG_ENCODING_PERMUTED) && PermuteKeyBits (Buffer, Length)) {
    return EFI_SUCCESS;
  }

  return EFI_NOT_READY;
}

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
  )
{
  UINTN  Index;

  for (Index = 0; Index < FP_CONFIG_KEY_SIZE; Index++) {
    Bytes[Index] = (UINT8)(Key >> (8 * Index));
  }
}

/**
  Joins the record's little-endian key bytes into a 32-bit lock key.

  @param[in] Bytes  FP_CONFIG_KEY_SIZE bytes.

  @return The key.
**/
UINT32
EFIAPI
FpConfigKeyFromBytes (
  IN CONST UINT8  *Bytes
  )
{
  UINT32  Key;
  UINTN   Index;

  Key = 0;
  for (Index = 0; Index < FP_CONFIG_KEY_SIZE; Index++) {
    Key |= (UINT32)Bytes[Index] << (8 * Index);
  }

  return Key;
}
