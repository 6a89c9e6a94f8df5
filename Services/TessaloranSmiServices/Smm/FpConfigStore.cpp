/** @file
  FP configuration store: the security status, the FP configuration record and
  the encoding of its key, the service state, and the record update sequence
  that the services share.

  Caution: both variables can be written from outside SMM, so their content is
  untrusted. The record buffer is zeroed before every read, only the size that
  the read returned is written back, and the Flags bits and Encoding byte that
  the driver does not own are stored exactly as read.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

//
// The variable service takes a non-constant CHAR16 name, and a C++ wide
// literal is neither CHAR16 nor writable: the names are module arrays.
//
STATIC CHAR16  mSecurityStatusVariableName[] = {
  'O', 'r', 'v', 'a', 'n', 'e', 'S', 'e', 'c', 'u', 'r', 'i', 't', 'y', 'S', 't', 'a', 't', 'u', 's', 0
};

STATIC CHAR16  mFpConfigVariableName[] = {
  'O', 'r', 'v', 'a', 'n', 'e', 'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 'F', 'p', 'C', 'o', 'n', 'f', 'i', 'g', 0
};

static_assert (
  sizeof (mSecurityStatusVariableName) / sizeof (CHAR16) == sizeof (SECURITY_STATUS_VARIABLE_NAME) / sizeof (SECURITY_STATUS_VARIABLE_NAME[0]),
  "name length"
  );
static_assert (
  sizeof (mFpConfigVariableName) / sizeof (CHAR16) == sizeof (FP_CONFIG_VARIABLE_NAME) / sizeof (FP_CONFIG_VARIABLE_NAME[0]),
  "name length"
  );

//
// Bit 7 - j of a stored key byte holds bit mKeyBitOrder[j] of the plain byte.
// The table is the package's, so that every component that writes the record
// with the permuted encoding uses the same one.
//
constexpr UINT8  mKeyBitOrder[8] = FP_CONFIG_KEY_BIT_ORDER;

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

  for ( ; Index < 8; Index++) {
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

BOOLEAN                    mServiceEnabled;
UINT8                      mLockSet;
UINT8                      mSecondaryFlag;
UINT8                      mLockKey[FP_CONFIG_KEY_SIZE];
EFI_SMM_VARIABLE_PROTOCOL  *mSmmVariable;
BOOLEAN                    mFpConfigRecordLoaded;

/**
  Permutes the bits of each byte of a buffer in place.

  The permutation is its own inverse: the same call encodes and decodes.

  @param[in, out] Buffer  The bytes to permute.
  @param[in]      Length  The number of bytes.

  @retval TRUE   The bytes were permuted.
  @retval FALSE  Buffer is NULL or Length is 0; nothing was changed.
**/
BOOLEAN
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
    for (Bit = 0; Bit < 8; Bit++) {
      Permuted = (UINT8)(Permuted | (((Buffer[Index] >> mKeyBitOrder[Bit]) & 1U) << (7 - Bit)));
    }

    Buffer[Index] = Permuted;
  }

  return TRUE;
}

/**
  Decodes or encodes key bytes in place as an Encoding byte says.

  @param[in]      Encoding  The record's Encoding byte.
  @param[in, out] Buffer    The key bytes.
  @param[in]      Length    The number of key bytes.

  @retval EFI_SUCCESS    The bytes are in the other form, or Encoding is plain.
  @retval EFI_NOT_READY  Encoding is unknown, or the bytes could not be permuted;
                         the bytes are unchanged.
**/
EFI_STATUS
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
  Reads the FP configuration record and decodes its key.

  The buffer is zeroed first, so that a record shorter than six bytes leaves
  defined bytes past what was read.

  @param[out] Record      The record, key in plain form.
  @param[out] Attributes  The variable's attributes.
  @param[out] DataSize    The number of bytes read.

  @retval EFI_SUCCESS       The record was read.
  @retval EFI_DEVICE_ERROR  The variable could not be read.
**/
EFI_STATUS
ReadFpConfigRecord (
  OUT FP_CONFIG_RECORD  *Record,
  OUT UINT32            *Attributes,
  OUT UINTN             *DataSize
  )
{
  EFI_STATUS  Status;

  ZeroMem (Record, sizeof (*Record));
  *Attributes = 0;
  *DataSize   = sizeof (*Record);
  Status      = mSmmVariable->SmmGetVariable (
                                mFpConfigVariableName,
                                &gFpConfigVariableGuid,
                                Attributes,
                                DataSize,
                                Record
                                );
  if (EFI_ERROR (Status)) {
    return EFI_DEVICE_ERROR;
  }

  //
  // An unknown encoding leaves the key bytes as stored, and the driver works
  // with them as they are.
  //
  ApplyKeyEncoding (Record->Encoding, Record->LockKey, FP_CONFIG_KEY_SIZE);
  return EFI_SUCCESS;
}

/**
  Rewrites the FP configuration record with one service's change.

  Reads the record afresh, decodes the key, applies Change, encodes the key
  again and writes the record back with the attributes and size that the read
  returned.

  @param[in] Change  The service's change.

  @retval EFI_SUCCESS       The record was rewritten.
  @retval EFI_DEVICE_ERROR  The record could not be read or written, or it holds
                            no data or no attributes, so that writing it back
                            would delete it.
**/
EFI_STATUS
UpdateFpConfigRecord (
  IN FP_CONFIG_RECORD_CHANGE  Change
  )
{
  EFI_STATUS        Status;
  FP_CONFIG_RECORD  Record;
  UINT32            Attributes;
  UINTN             DataSize;

  Status = ReadFpConfigRecord (&Record, &Attributes, &DataSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // A write of no data or with no attributes deletes a variable, and the
  // record is not the driver's to delete: such a record cannot be updated.
  //
  if ((DataSize == 0) || (Attributes == 0)) {
    return EFI_DEVICE_ERROR;
  }

  Change (&Record);

  ApplyKeyEncoding (Record.Encoding, Record.LockKey, FP_CONFIG_KEY_SIZE);
  Status = mSmmVariable->SmmSetVariable (
                           mFpConfigVariableName,
                           &gFpConfigVariableGuid,
                           Attributes,
                           DataSize,
                           &Record
                           );
  if (EFI_ERROR (Status)) {
    return EFI_DEVICE_ERROR;
  }

  return EFI_SUCCESS;
}

/**
  Loads the service state from the security status and the FP configuration
  record.

  The record is loaded whatever the security status says. A later change of
  the security status takes effect at the next boot.

  @retval EFI_SUCCESS    The state is loaded; a missing or unreadable record
                         leaves the lock and the secondary flag clear.
  @retval EFI_NOT_FOUND  The security status could not be read; the state stays
                         all zero.
**/
EFI_STATUS
LoadServiceState (
  VOID
  )
{
  EFI_STATUS        Status;
  UINT8             SecurityStatus;
  FP_CONFIG_RECORD  Record;
  UINT32            Attributes;
  UINTN             DataSize;
  UINT8             Flags;

  SecurityStatus = 0;
  DataSize       = sizeof (SecurityStatus);
  Status         = mSmmVariable->SmmGetVariable (
                                   mSecurityStatusVariableName,
                                   &gSecurityStatusVariableGuid,
                                   &Attributes,
                                   &DataSize,
                                   &SecurityStatus
                                   );
  if (EFI_ERROR (Status)) {
    return EFI_NOT_FOUND;
  }

  mServiceEnabled = (BOOLEAN)(SecurityStatus == 1);

  Flags  = 0;
  Status = ReadFpConfigRecord (&Record, &Attributes, &DataSize);
  if (!EFI_ERROR (Status)) {
    Flags                 = Record.Flags;
    mFpConfigRecordLoaded = TRUE;
  }

  mLockSet       = (UINT8)((Flags & FP_CONFIG_FLAG_LOCKED) != 0);
  mSecondaryFlag = (UINT8)((Flags & FP_CONFIG_FLAG_SECONDARY) != 0);
  if (mLockSet == 1) {
    CopyMem (mLockKey, Record.LockKey, FP_CONFIG_KEY_SIZE);
  }

  return EFI_SUCCESS;
}
