/** @file
  FP configuration store: the security status, the FP configuration record
  (its key encoded by FpConfigRecordLib), the service state, and the record
  update sequence that the services share.

  Caution: both variables can be written from outside SMM, so their content is
  untrusted. The record buffer is zeroed before every read, a record too short
  to hold the lock flag and the whole key counts as unreadable, only the size
  that the read returned is written back, and the Flags bits and Encoding byte
  that the driver does not own are stored exactly as read.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

//
// The names as CHAR16 arrays, proven against the headers' literals below
// (Docs/Review.md: where C++ departs). The variable service's prototype
// takes a non-constant name but never writes it (the name is IN), so the
// calls cast the CONST away.
//
constexpr CHAR16  mSecurityStatusVariableName[] = {
  'O', 'r', 'v', 'a', 'n', 'e', 'S', 'e', 'c', 'u', 'r', 'i', 't', 'y', 'S', 't', 'a', 't', 'u', 's', 0
};

extern constexpr CHAR16  mFpConfigVariableName[] = {
  'O', 'r', 'v', 'a', 'n', 'e', 'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 'F', 'p', 'C', 'o', 'n', 'f', 'i', 'g', 0
};

static_assert (
  VariableNameMatches (
    mSecurityStatusVariableName,
    ARRAY_SIZE (mSecurityStatusVariableName),
    SECURITY_STATUS_VARIABLE_NAME,
    ARRAY_SIZE (SECURITY_STATUS_VARIABLE_NAME)
    ),
  "mSecurityStatusVariableName spells SECURITY_STATUS_VARIABLE_NAME"
  );
static_assert (
  VariableNameMatches (
    mFpConfigVariableName,
    ARRAY_SIZE (mFpConfigVariableName),
    FP_CONFIG_VARIABLE_NAME,
    ARRAY_SIZE (FP_CONFIG_VARIABLE_NAME)
    ),
  "mFpConfigVariableName spells FP_CONFIG_VARIABLE_NAME"
  );

BOOLEAN                    mServiceEnabled;
UINT8                      mLockSet;
UINT8                      mSecondaryFlag;
UINT8                      mLockKey[FP_CONFIG_KEY_SIZE];
EFI_SMM_VARIABLE_PROTOCOL  *mSmmVariable;
BOOLEAN                    mFpConfigRecordLoaded;

/**
  Reads the FP configuration record and decodes its key.

  The buffer is zeroed first, so that the missing Encoding byte of a
  five-byte record reads as plain. A record shorter than
  FP_CONFIG_RECORD_MINIMUM_SIZE counts as unreadable: it cannot hold the lock
  flag and the whole key, so no service may report a change of either that
  the write-back would drop.

  @param[out] Record      The record, key in plain form.
  @param[out] Attributes  The variable's attributes.
  @param[out] DataSize    The number of bytes read.

  @retval EFI_SUCCESS       The record was read.
  @retval EFI_DEVICE_ERROR  The variable could not be read, or it is shorter
                            than FP_CONFIG_RECORD_MINIMUM_SIZE.
**/
EFI_STATUS
EFIAPI
ReadFpConfigRecord (
  OUT FP_CONFIG_RECORD  *Record,
  OUT UINT32            *Attributes,
  OUT UINTN             *DataSize
  )
{
  EFI_STATUS  Status;

  //
  // Field by field: the header proves these three fields the whole record,
  // and the stores cost less than a call to ZeroMem on every update.
  //
  FpConfigKeyToBytes (0, Record->LockKey);
  Record->Flags    = 0;
  Record->Encoding = FP_CONFIG_ENCODING_PLAIN;
  *Attributes      = 0;
  *DataSize        = sizeof (*Record);
  Status           = mSmmVariable->SmmGetVariable (
                                     (CHAR16 *)mFpConfigVariableName,
                                     &gFpConfigVariableGuid,
                                     Attributes,
                                     DataSize,
                                     Record
                                     );
  if (EFI_ERROR (Status) || (*DataSize < FP_CONFIG_RECORD_MINIMUM_SIZE)) {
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
  @retval EFI_DEVICE_ERROR  The record could not be read or written, it is too
                            short to hold the change, or it has no attributes,
                            so that writing it back would delete it.
**/
EFI_STATUS
EFIAPI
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
  // A write with no attributes deletes a variable, and the record is not the
  // driver's to delete: such a record cannot be updated.
  //
  if (Attributes == 0) {
    return EFI_DEVICE_ERROR;
  }

  Change (&Record);

  ApplyKeyEncoding (Record.Encoding, Record.LockKey, FP_CONFIG_KEY_SIZE);
  Status = mSmmVariable->SmmSetVariable (
                           (CHAR16 *)mFpConfigVariableName,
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
                                   (CHAR16 *)mSecurityStatusVariableName,
                                   &gSecurityStatusVariableGuid,
                                   &Attributes,
                                   &DataSize,
                                   &SecurityStatus
                                   );
  if (EFI_ERROR (Status)) {
    return EFI_NOT_FOUND;
  }

  mServiceEnabled = (BOOLEAN)(SecurityStatus == SECURITY_STATUS_ENABLED);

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
