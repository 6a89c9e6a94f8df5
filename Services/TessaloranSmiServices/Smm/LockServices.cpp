/** @file
  Lock services: set the lock with a caller's key (0x85), release it with the
  same key (0x87), and report whether it is set (0x88).

  Caution: the parameter block is input from outside SMM and may change while
  a service runs. Each service reads Argument at most once, into a local, and
  only once it knows it needs it; the presented key is compared in time
  independent of its value.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

/**
  Marks the record locked with the held key.

  @param[in, out] Record  The record as read, key decoded.
**/
STATIC
VOID
EFIAPI
LockRecord (
  IN OUT FP_CONFIG_RECORD  *Record
  )
{
  Record->Flags = (UINT8)(Record->Flags | FP_CONFIG_FLAG_LOCKED);
  CopyMem (Record->LockKey, mLockKey, FP_CONFIG_KEY_SIZE);
}

/**
  Marks the record unlocked with key 0, and clears the held lock.

  Runs only once the record has been read, so a failed read leaves the held
  lock as it was.

  @param[in, out] Record  The record as read, key decoded.
**/
STATIC
VOID
EFIAPI
UnlockRecord (
  IN OUT FP_CONFIG_RECORD  *Record
  )
{
  Record->Flags = (UINT8)(Record->Flags & ~FP_CONFIG_FLAG_LOCKED);
  FpConfigKeyToBytes (0, Record->LockKey);
  mLockSet = 0;
  FpConfigKeyToBytes (0, mLockKey);
}

/**
  Compares two lock keys in time independent of their content.

  Every byte is looked at and the verdict is computed without a branch on the
  key bytes: the duration of an SMI can be measured from outside SMM, and an
  early exit would reveal the key a byte at a time.

  @param[in] KeyA  FP_CONFIG_KEY_SIZE bytes.
  @param[in] KeyB  FP_CONFIG_KEY_SIZE bytes.

  @retval EFI_SUCCESS             The keys are equal.
  @retval EFI_SECURITY_VIOLATION  The keys differ.
**/
EFI_STATUS
EFIAPI
CompareLockKeys (
  IN CONST UINT8  *KeyA,
  IN CONST UINT8  *KeyB
  )
{
  UINTN  Difference;

  //
  // The keys as whole words: one XOR looks at every bit of both.
  //
  Difference = (UINTN)(FpConfigKeyFromBytes (KeyA) ^ FpConfigKeyFromBytes (KeyB));

  //
  // Difference is below 2^32: Difference - 1 has its top bit set exactly
  // when the keys are equal, and the mask built from it selects the status.
  //
  return (EFI_STATUS)(((Difference - 1) >> (sizeof (UINTN) * 8 - 1)) - 1) & EFI_SECURITY_VIOLATION;
}

/**
  SMI function 0x85: sets the lock with the key in Argument.

  A set lock has to be released before a new key can be set. The held state
  changes before the record is touched, so after a failed update the services
  treat the lock as set.

  @param[in, out] Parameters  The call's parameter block.

  @retval EFI_SUCCESS       The service answered through Result.
  @retval EFI_DEVICE_ERROR  The record could not be read or written.
**/
EFI_STATUS
EFIAPI
SetLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  UINT32  Argument;

  Parameters->Result = 0;

  if (!mServiceEnabled) {
    Parameters->Result = SMI_RESULT_UNAVAILABLE;
    return EFI_SUCCESS;
  }

  if (mLockSet == 1) {
    Parameters->Result = SMI_RESULT_LOCKED;
    return EFI_SUCCESS;
  }

  Argument = Parameters->Argument;
  FpConfigKeyToBytes (Argument, mLockKey);
  mLockSet = 1;
  return UpdateFpConfigRecord (LockRecord);
}

/**
  SMI function 0x87: releases the lock when Argument holds the record's key.

  The key held in the record is the one that releases the lock, and it
  replaces the held key as soon as it has been read. Failed attempts are not
  counted.

  @param[in, out] Parameters  The call's parameter block.

  @retval EFI_SUCCESS       The service answered through Result.
  @retval EFI_DEVICE_ERROR  The record could not be read or written.
**/
EFI_STATUS
EFIAPI
ReleaseLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  UINT32            Argument;
  EFI_STATUS        Status;
  FP_CONFIG_RECORD  Record;
  UINT32            Attributes;
  UINTN             DataSize;
  UINT8             PresentedKey[FP_CONFIG_KEY_SIZE];

  Parameters->Result = 0;

  if (!mServiceEnabled) {
    Parameters->Result = SMI_RESULT_UNAVAILABLE;
    return EFI_SUCCESS;
  }

  if (mLockSet == 0) {
    Parameters->Result = SMI_RESULT_NOT_LOCKED;
    return EFI_SUCCESS;
  }

  Status = ReadFpConfigRecord (&Record, &Attributes, &DataSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  CopyMem (mLockKey, Record.LockKey, FP_CONFIG_KEY_SIZE);

  Argument = Parameters->Argument;
  FpConfigKeyToBytes (Argument, PresentedKey);
  if (EFI_ERROR (CompareLockKeys (PresentedKey, mLockKey))) {
    Parameters->Result = SMI_RESULT_KEY_MISMATCH;
    return EFI_SUCCESS;
  }

  return UpdateFpConfigRecord (UnlockRecord);
}

/**
  SMI function 0x88: reports whether the lock is set.

  Answers from the held state alone; the record is not read.

  @param[in, out] Parameters  The call's parameter block.

  @retval EFI_SUCCESS  The service answered through Result.
**/
EFI_STATUS
EFIAPI
QueryLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  Parameters->Result = 0;

  if (!mServiceEnabled) {
    Parameters->Result = SMI_RESULT_UNAVAILABLE;
  } else if (mLockSet == 1) {
    Parameters->Result = SMI_RESULT_LOCKED;
  }

  return EFI_SUCCESS;
}
