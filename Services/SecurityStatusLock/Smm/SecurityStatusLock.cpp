/** @file
  Security status lock: makes "OrvaneSecurityStatus" read-only to every
  writer outside SMM once it exists.

  The status decides whether the Tessaloran SMI services serve at all; a
  writer that could change it could switch them off, or on, at the next
  boot. The variable driver's SMM variable check protocol marks it
  read-only: from End of DXE on, the variable driver answers
  EFI_WRITE_PROTECTED to every SetVariable of the status that does not come
  through EFI_SMM_VARIABLE_PROTOCOL (DXE drivers after End of DXE, UEFI
  applications, the operating system), for a rewrite and a deletion alike.
  Platform code that runs before End of DXE (a setup page, a provisioning
  driver) and SMM code still write it.

  A board without the status is left open, so that it can be provisioned: a
  read-only property refuses to create the variable too. The first boot
  that finds the status locks it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <PiSmm.h>
#include <Guid/SecurityStatusVariable.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/SmmVarCheck.h>
#include <Library/SmmServicesTableLib.h>
}

//
// The name as a CHAR16 array, proven against the header's literal. The
// protocols' prototypes take a non-constant name but never write it (the
// name is IN), so the calls cast the CONST away.
//
constexpr CHAR16  mSecurityStatusName[] = {
  'O', 'r', 'v', 'a', 'n', 'e', 'S', 'e', 'c', 'u', 'r', 'i', 't', 'y', 'S', 't', 'a', 't', 'u', 's', 0
};

/**
  Tells whether the name array holds exactly the characters of the package
  header's name literal, the terminating NUL included.

  @retval TRUE   Both hold the same characters.
  @retval FALSE  They differ in length or in a character.
**/
STATIC
constexpr BOOLEAN
SecurityStatusNameMatches (
  VOID
  )
{
  UINTN  Index = 0;

  if (ARRAY_SIZE (mSecurityStatusName) != ARRAY_SIZE (SECURITY_STATUS_VARIABLE_NAME)) {
    return FALSE;
  }

  for ( ; Index < ARRAY_SIZE (mSecurityStatusName); Index++) {
    if (mSecurityStatusName[Index] != (CHAR16)SECURITY_STATUS_VARIABLE_NAME[Index]) {
      return FALSE;
    }
  }

  return TRUE;
}

static_assert (SecurityStatusNameMatches (), "mSecurityStatusName spells SECURITY_STATUS_VARIABLE_NAME");

/**
  Entry point: makes the security status read-only outside SMM when it
  exists.

  A property that another platform component has already given the status
  keeps its attribute and size checks; the read-only bit is added to it.

  @param[in] ImageHandle  The image handle of the driver.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_SUCCESS    The status is read-only outside SMM, or does not exist
                         yet and stays open to provisioning.
  @retval Others         The status of the failed protocol lookup or property
                         registration (EFI_ACCESS_DENIED once End of DXE has
                         passed); the status stays open.
**/
EFI_STATUS
EFIAPI
SecurityStatusLockEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS                    Status;
  EFI_SMM_VARIABLE_PROTOCOL     *SmmVariable;
  EDKII_SMM_VAR_CHECK_PROTOCOL  *VarCheck;
  VAR_CHECK_VARIABLE_PROPERTY   Property;
  UINTN                         DataSize;

  Status = gSmst->SmmLocateProtocol (&gEfiSmmVariableProtocolGuid, NULL, (VOID **)&SmmVariable);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = gSmst->SmmLocateProtocol (&gEdkiiSmmVarCheckProtocolGuid, NULL, (VOID **)&VarCheck);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // A read of no bytes finds the variable without copying any of it.
  //
  DataSize = 0;
  Status   = SmmVariable->SmmGetVariable ((CHAR16 *)mSecurityStatusName, &gSecurityStatusVariableGuid, NULL, &DataSize, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_SUCCESS;
  }

  Status = VarCheck->SmmVariablePropertyGet ((CHAR16 *)mSecurityStatusName, &gSecurityStatusVariableGuid, &Property);
  if (EFI_ERROR (Status)) {
    Property.Revision   = VAR_CHECK_VARIABLE_PROPERTY_REVISION;
    Property.Property   = 0;
    Property.Attributes = 0;
    Property.MinSize    = 0;
    Property.MaxSize    = MAX_UINTN;
  }

  Property.Property |= VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY;
  return VarCheck->SmmVariablePropertySet ((CHAR16 *)mSecurityStatusName, &gSecurityStatusVariableGuid, &Property);
}
