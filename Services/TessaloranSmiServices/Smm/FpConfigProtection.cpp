/** @file
  Protection of the FP configuration record: once the driver has loaded the
  record, nothing outside SMM can rewrite or delete it.

  The record holds the lock and its key, so a writer that could replace or
  delete it would release the lock without the key. The driver therefore
  marks the record read-only through the variable driver's SMM variable
  check protocol. From End of DXE on, the variable driver answers
  EFI_WRITE_PROTECTED to every SetVariable of the record that does not come
  through EFI_SMM_VARIABLE_PROTOCOL: DXE drivers, UEFI applications and the
  operating system through the runtime services, for a rewrite and a
  deletion alike. Writes through EFI_SMM_VARIABLE_PROTOCOL, the driver's own,
  are trusted and go on as before, at boot time and at OS runtime.

  The property is set only for a record that the driver has loaded. A
  read-only property also refuses to create the variable, and a board whose
  record is missing (or cannot be read) must stay open to provisioning; the
  first boot that loads the record protects it.

  The property is registered inside SMRAM with the protocol's own service;
  the variable policy protocol would offer the same through a communication
  buffer outside SMRAM, which SMM code must not call out to.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

/**
  Makes the FP configuration record read-only to every writer outside SMM.

  A property that another platform component has already given the record
  keeps its attribute and size checks; the read-only bit is added to it.
  Neither adds anything to the driver's own writes: a property without
  attributes and with the widest size range checks nothing for them.

  @retval EFI_SUCCESS    The record is read-only to writers outside SMM.
  @retval EFI_NOT_FOUND  No record was loaded, so that the board can still be
                         provisioned; nothing was registered.
  @retval Others         The status of the failed protocol lookup or property
                         registration (EFI_ACCESS_DENIED once End of DXE has
                         passed); the record stays as open as the platform
                         left it.
**/
EFI_STATUS
ProtectFpConfigRecord (
  VOID
  )
{
  EFI_STATUS                    Status;
  EDKII_SMM_VAR_CHECK_PROTOCOL  *VarCheck;
  VAR_CHECK_VARIABLE_PROPERTY   Property;

  if (!mFpConfigRecordLoaded) {
    return EFI_NOT_FOUND;
  }

  Status = gMmst->MmLocateProtocol (&gEdkiiSmmVarCheckProtocolGuid, NULL, (VOID **)&VarCheck);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = VarCheck->SmmVariablePropertyGet ((CHAR16 *)mFpConfigVariableName, &gFpConfigVariableGuid, &Property);
  if (EFI_ERROR (Status)) {
    ZeroMem (&Property, sizeof (Property));
    Property.Revision = VAR_CHECK_VARIABLE_PROPERTY_REVISION;
    Property.MaxSize  = MAX_UINTN;
  }

  Property.Property |= VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY;
  return VarCheck->SmmVariablePropertySet ((CHAR16 *)mFpConfigVariableName, &gFpConfigVariableGuid, &Property);
}
