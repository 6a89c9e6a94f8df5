/** @file
  Private definitions of the Tessaloran SMI services driver: the service
  state and the routines the entry, the store and the services share. The
  record, the function numbers and the result bits are the package's public
  definitions, shared with the components that provision and call the driver;
  the key's encoding and byte order are FpConfigRecordLib's.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef TESSALORAN_SMI_SERVICES_H_
#define TESSALORAN_SMI_SERVICES_H_

//
// C linkage for the EDK II headers (Docs/Review.md: where C++ departs).
//
extern "C" {
#include <PiMm.h>
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/SmmVarCheck.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Library/BaseMemoryLib.h>
#include <Library/FpConfigRecordLib.h>
#include <Library/MmServicesTableLib.h>
}

#include <TessaloranSmiFunctions.h>

//
// The function table ends with the first row whose handler is empty; its
// number is never registered.
//
constexpr UINTN  SMI_FUNCTION_TABLE_END = 0xFF;

/**
  Tells whether a name array holds exactly the characters of the package
  header's name literal, the terminating NUL included.

  @param[in] Name           The module's name array.
  @param[in] NameLength     Its number of characters.
  @param[in] Literal        The header's L"" name.
  @param[in] LiteralLength  Its number of characters.

  @retval TRUE   Both hold the same characters.
  @retval FALSE  They differ in length or in a character.
**/
STATIC
constexpr BOOLEAN
VariableNameMatches (
  IN CONST CHAR16   *Name,
  IN UINTN          NameLength,
  IN CONST wchar_t  *Literal,
  IN UINTN          LiteralLength
  )
{
  UINTN  Index = 0;

  if (NameLength != LiteralLength) {
    return FALSE;
  }

  for ( ; Index < NameLength; Index++) {
    if (Name[Index] != (CHAR16)Literal[Index]) {
      return FALSE;
    }
  }

  return TRUE;
}

//
// Service state, held in SMRAM. Zero when the image is loaded; rebuilt from
// the variables at every boot.
//
extern BOOLEAN                    mServiceEnabled;
extern UINT8                      mLockSet;
extern UINT8                      mSecondaryFlag;
extern UINT8                      mLockKey[FP_CONFIG_KEY_SIZE];
extern EFI_SMM_VARIABLE_PROTOCOL  *mSmmVariable;

//
// Whether the load read the FP configuration record: only a record that
// was loaded is protected, so that a board without one can be provisioned.
//
extern BOOLEAN  mFpConfigRecordLoaded;

//
// The record's name, which the store reads and writes and the protection
// registers: one copy, proven against FP_CONFIG_VARIABLE_NAME where it is
// defined (FpConfigStore.cpp).
//
extern CONST CHAR16  mFpConfigVariableName[ARRAY_SIZE (FP_CONFIG_VARIABLE_NAME)];

//
// The routines below that a service calls are EFIAPI like the services: the
// whole path of an SMI then keeps one calling convention, and no service
// frame has to save the ten XMM registers that the Microsoft convention
// preserves and the System V one does not.
//

/**
  The change that one service makes to the FP configuration record.

  Called between the read and the write-back of the record, with LockKey in
  plain form. It may also update the service state, which then changes only
  once the read has succeeded.

  @param[in, out] Record  The record as read, key decoded.
**/
typedef
VOID
(EFIAPI *FP_CONFIG_RECORD_CHANGE)(
  IN OUT FP_CONFIG_RECORD  *Record
  );

/**
  Loads the service state from the security status and the FP configuration
  record.

  @retval EFI_SUCCESS    The state is loaded; a missing or unreadable record
                         leaves the lock and the secondary flag clear.
  @retval EFI_NOT_FOUND  The security status could not be read; the state stays
                         all zero.
**/
EFI_STATUS
LoadServiceState (
  VOID
  );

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
  );

/**
  Makes the FP configuration record read-only to every writer outside SMM.

  @retval EFI_SUCCESS    The record is read-only to writers outside SMM.
  @retval EFI_NOT_FOUND  No record was loaded; nothing was registered.
  @retval Others         The variable check protocol is missing or refused the
                         property; the record stays as open as the platform
                         left it.
**/
EFI_STATUS
ProtectFpConfigRecord (
  VOID
  );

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
  );

/**
  Compares two lock keys in time independent of their content.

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
  );

/**
  Finds the MM services the driver needs, loads the service state and
  registers the SMI functions with the dispatcher: the start-up that both
  entry points share.

  @retval EFI_SUCCESS      The SMI functions are registered.
  @retval EFI_UNSUPPORTED  The security status could not be read.
  @retval Others           The status of a failed protocol lookup.
**/
EFI_STATUS
InitializeSmiServices (
  VOID
  );

//
// SMI function handlers.
//
EFI_STATUS
EFIAPI
SetLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

EFI_STATUS
EFIAPI
ReleaseLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

EFI_STATUS
EFIAPI
QueryLockService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

EFI_STATUS
EFIAPI
SetSecondaryFlagService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

EFI_STATUS
EFIAPI
ClearSecondaryFlagService (
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

#endif
