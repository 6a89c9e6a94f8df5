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

//
// The routines that run on every record access are EFIAPI like the library's
// interface, so that an EFIAPI caller that does not inline them saves no XMM
// registers around their calls.
//

//
// The table as masked shifts. A plain bit that the table moves up by
// Distance places is in mKeyBitUpMask[Distance], one it moves down in
// mKeyBitDownMask[Distance]. Every byte of a word gets the same masks, and no
// masked bit is shifted past the edge of its byte, so one word permutes four
// key bytes at once whatever their order in the word.
//

/**
  Gives the plain bits of a byte that the table moves by one distance, in
  every byte of a 32-bit word.

  @param[in] Distance  The output position less the input position, -7 to 7.

  @return The mask of the input bits, repeated in each byte.
**/
STATIC
constexpr UINT32
KeyBitShiftMask (
  IN INTN  Distance
  )
{
  UINT32  Mask     = 0;
  UINT8   Position = 0;

  for ( ; Position < 8; Position++) {
    if ((INTN)Position - (INTN)KeyBitSource (Position) == Distance) {
      Mask |= 1U << KeyBitSource (Position);
    }
  }

  return Mask * 0x01010101U;
}

constexpr UINT32  mKeyBitUpMask[] = {
  KeyBitShiftMask (0), KeyBitShiftMask (1), KeyBitShiftMask (2), KeyBitShiftMask (3),
  KeyBitShiftMask (4), KeyBitShiftMask (5), KeyBitShiftMask (6), KeyBitShiftMask (7)
};

constexpr UINT32  mKeyBitDownMask[] = {
  0,                    KeyBitShiftMask (-1), KeyBitShiftMask (-2), KeyBitShiftMask (-3),
  KeyBitShiftMask (-4), KeyBitShiftMask (-5), KeyBitShiftMask (-6), KeyBitShiftMask (-7)
};

/**
  Permutes the bits of each byte of a 32-bit word by the key bit table.

  Every distance has its term; the masks are constants, so the terms of the
  distances that the table does not use fold away, and what remains is one
  mask and shift for each distance it does.

  @param[in] Word  Four bytes, in any order.

  @return The four bytes, each permuted in its place.
**/
STATIC
constexpr UINT32
EFIAPI
PermuteKeyWord (
  IN UINT32  Word
  )
{
  return (Word & mKeyBitUpMask[0])
         | ((Word & mKeyBitUpMask[1]) << 1) | ((Word & mKeyBitDownMask[1]) >> 1)
         | ((Word & mKeyBitUpMask[2]) << 2) | ((Word & mKeyBitDownMask[2]) >> 2)
         | ((Word & mKeyBitUpMask[3]) << 3) | ((Word & mKeyBitDownMask[3]) >> 3)
         | ((Word & mKeyBitUpMask[4]) << 4) | ((Word & mKeyBitDownMask[4]) >> 4)
         | ((Word & mKeyBitUpMask[5]) << 5) | ((Word & mKeyBitDownMask[5]) >> 5)
         | ((Word & mKeyBitUpMask[6]) << 6) | ((Word & mKeyBitDownMask[6]) >> 6)
         | ((Word & mKeyBitUpMask[7]) << 7) | ((Word & mKeyBitDownMask[7]) >> 7);
}

/**
  Permutes one byte bit by bit, as the table reads: the definition that the
  word form is proven against.

  @param[in] Byte  A plain or stored byte.

  @return The byte permuted.
**/
STATIC
constexpr UINT8
PermuteKeyByteByTable (
  IN UINT8  Byte
  )
{
  UINT8  Permuted = 0;
  UINT8  Bit      = 0;

  for ( ; Bit < 8; Bit++) {
    Permuted = (UINT8)(Permuted | (((Byte >> mKeyBitOrder[Bit]) & 1U) << (7 - Bit)));
  }

  return Permuted;
}

/**
  Tells whether the word form permutes one byte value as the table does in
  each of the four bytes of a word, leaving the other bytes zero.

  @param[in] Value  A byte value, 0 to 0xFF.

  @retval TRUE   The word form agrees with the table in every byte.
  @retval FALSE  Otherwise.
**/
STATIC
constexpr BOOLEAN
KeyWordFormMatchesTableForByte (
  IN UINT32  Value
  )
{
  UINT32  Shift = 0;

  for ( ; Shift < 32; Shift += 8) {
    if (PermuteKeyWord (Value << Shift) != ((UINT32)PermuteKeyByteByTable ((UINT8)Value) << Shift)) {
      return FALSE;
    }
  }

  return TRUE;
}

/**
  Proves the word form equal to the table for every value of every byte of a
  word. Each term of the word form moves bits independently of the others, so
  the result for a whole word is the OR of the results for its bytes alone,
  and these 1024 cases cover every word.

  @retval TRUE   The word form permutes every byte value in every byte as the
                 table does.
  @retval FALSE  Otherwise.
**/
STATIC
constexpr BOOLEAN
KeyWordFormMatchesTable (
  VOID
  )
{
  UINT32  Value = 0;

  for ( ; Value < 0x100; Value++) {
    if (!KeyWordFormMatchesTableForByte (Value)) {
      return FALSE;
    }
  }

  return TRUE;
}

static_assert (KeyWordFormMatchesTable (), "the masked shifts permute every byte as mKeyBitOrder does");

/**
  Joins four bytes into a word, byte 0 lowest.

  @param[in] Bytes  Four bytes.

  @return The word.
**/
STATIC
UINT32
EFIAPI
BytesToWord (
  IN CONST UINT8  *Bytes
  )
{
  return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) | ((UINT32)Bytes[3] << 24);
}

/**
  Splits a word into four bytes, byte 0 lowest.

  @param[in]  Word   The word.
  @param[out] Bytes  Four bytes.
**/
STATIC
VOID
EFIAPI
WordToBytes (
  IN  UINT32  Word,
  OUT UINT8   *Bytes
  )
{
  Bytes[0] = (UINT8)Word;
  Bytes[1] = (UINT8)(Word >> 8);
  Bytes[2] = (UINT8)(Word >> 16);
  Bytes[3] = (UINT8)(Word >> 24);
}

static_assert (FP_CONFIG_KEY_SIZE == sizeof (UINT32), "a lock key is one 32-bit word");

/**
  Permutes the bits of each byte of a buffer in place by the key bit table.

  The permutation is its own inverse: the same call encodes and decodes.
  Whole groups of four bytes go through the word form at once, the rest one
  byte at a time.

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
  UINTN   Index;
  UINT32  Word;

  if ((Buffer == NULL) || (Length == 0)) {
    return FALSE;
  }

  for (Index = 0; Length - Index >= sizeof (Word); Index += sizeof (Word)) {
    Word = PermuteKeyWord (BytesToWord (&Buffer[Index]));
    WordToBytes (Word, &Buffer[Index]);
  }

  for ( ; Index < Length; Index++) {
    Buffer[Index] = (UINT8)PermuteKeyWord (Buffer[Index]);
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
  WordToBytes (Key, Bytes);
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
  return BytesToWord (Bytes);
}
