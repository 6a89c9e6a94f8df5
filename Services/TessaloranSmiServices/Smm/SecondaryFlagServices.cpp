/** @file
  Secondary-flag services: set (0x8D) and clear (0x8E) the secondary flag of
  the FP configuration record. They need no key and work whether the lock is
  set or not.

  Caution: the parameter block is input from outside SMM. The incoming Result
  word is read once, and written back only when the service is unavailable.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

/**
  Sets the secondary flag in the record.

  @param[in, out] Record  The record as read, key decoded.
**/
STATIC
VOID
EFIAPI
SetSecondaryFlag (
  IN OUT FP_CONFIG_RECORD  *Record
  )
{
  Record->Flags = (UINT8)(Record->Flags | FP_CONFIG_FLAG_SECONDARY);
}

/**
  Clears the secondary flag in the record.

  @param[in, out] Record  The record as read, key decoded.
**/
STATIC
VOID
EFIAPI
ClearSecondaryFlag (
  IN OUT FP_CONFIG_RECORD  *Record
  )
{
  Record->Flags = (UINT8)(Record->Flags & ~FP_CONFIG_FLAG_SECONDARY);
}

/**
  Moves the secondary flag to the state asked for.

  The decision rests on the held flag, not on the record: the held flag
  changes before the record is touched, and a call that asks for the state
  already held does nothing.

  @param[in, out] Parameters  The call's parameter block.
  @param[in]      Set         TRUE to set the flag, FALSE to clear it.

  @retval EFI_SUCCESS       The flag is in the state asked for, or the service
                            is unavailable.
  @retval EFI_DEVICE_ERROR  The record could not be read or written.
**/
STATIC
EFI_STATUS
EFIAPI
MoveSecondaryFlag (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters,
  IN     BOOLEAN                  Set
  )
{
  UINT8  Wanted;

  Wanted = (UINT8)(Set ? 1 : 0);

  if (!mServiceEnabled) {
    Parameters->Result |= SMI_RESULT_UNAVAILABLE;
    return EFI_SUCCESS;
  }

  if (mSecondaryFlag == Wanted) {
    return EFI_SUCCESS;
  }

  mSecondaryFlag = Wanted;
  return UpdateFpConfigRecord (Set ? SetSecondaryFlag : ClearSecondaryFlag);
}

/**
  SMI function 0x8D: sets the secondary flag.

  @param[in, out] Parameters  The call's parameter block.

  @retval EFI_SUCCESS       The flag is set, or the service is unavailable.
  @retval EFI_DEVICE_ERROR  The record could not be read or written.
**/
EFI_STATUS
EFIAPI
SetSecondaryFlagService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  return MoveSecondaryFlag (Parameters, TRUE);
}

/**
  SMI function 0x8E: clears the secondary flag.

  @param[in, out] Parameters  The call's parameter block.

  @retval EFI_SUCCESS       The flag is clear, or the service is unavailable.
  @retval EFI_DEVICE_ERROR  The record could not be read or written.
**/
EFI_STATUS
EFIAPI
ClearSecondaryFlagService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  return MoveSecondaryFlag (Parameters, FALSE);
}
