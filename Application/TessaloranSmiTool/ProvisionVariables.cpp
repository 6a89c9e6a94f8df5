/** @file
  The provision command: both variables of the SMI services created for a
  test board, through the runtime services.

  Caution: a variable that exists is replaced only on request, and never on
  a board where the variable service keeps it read-only outside SMM: the
  check comes before anything is written. The existing content is read
  into a fixed buffer with its size checked.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

//
// Every variable the tool creates: non-volatile, reachable from boot
// services and runtime, as a test board keeps them.
//
constexpr UINT32  SERVICE_VARIABLE_ATTRIBUTES = EFI_VARIABLE_NON_VOLATILE |
                                                EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                EFI_VARIABLE_RUNTIME_ACCESS;

/**
  Finds whether a variable exists, and with which attributes.

  @param[in]  Name        The variable name.
  @param[in]  Guid        The vendor GUID.
  @param[out] Exists      TRUE when the variable exists.
  @param[out] Attributes  Its attributes, when it exists.

  @retval EFI_SUCCESS  Exists and Attributes are set.
  @retval Others       The variable service failed.
**/
STATIC
EFI_STATUS
FindServiceVariable (
  IN  CONST CHAR16  *Name,
  IN  EFI_GUID      *Guid,
  OUT BOOLEAN       *Exists,
  OUT UINT32        *Attributes
  )
{
  EFI_STATUS  Status;
  UINT8       Data[VARIABLE_READ_SIZE];
  UINTN       DataSize;

  *Exists = FALSE;
  Status  = ReadServiceVariable (Name, Guid, Attributes, &DataSize, Data);
  if (Status == EFI_NOT_FOUND) {
    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Status) && (Status != EFI_BUFFER_TOO_SMALL)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: provision: %s - %r\n"), Name, Status);
    return Status;
  }

  *Exists = TRUE;
  return EFI_SUCCESS;
}

/**
  Finds whether the variable service lets the tool replace a variable that
  exists, without changing it.

  A rewrite of the same data with the same attributes changes nothing in the
  store, but the variable driver checks a read-only variable before it looks
  at the data: on a board where the services driver runs, the record (and,
  where the platform locks it, the security status) is read-only to
  everything outside SMM, the shell included. Asking first keeps a refused
  provision from having written anything.

  @param[in] Name    The variable name.
  @param[in] Guid    The vendor GUID.
  @param[in] Holder  Who makes the variable read-only, for the error line.

  @retval EFI_SUCCESS          The variable is not read-only, or could not be
                               rewritten as it stands (longer than the tool
                               reads, or empty); the write itself will tell.
  @retval EFI_WRITE_PROTECTED  The variable is read-only outside SMM; an error
                               line was printed.
**/
STATIC
EFI_STATUS
CheckServiceVariableWritable (
  IN CONST CHAR16  *Name,
  IN EFI_GUID      *Guid,
  IN CONST CHAR16  *Holder
  )
{
  EFI_STATUS  Status;
  UINT8       Data[VARIABLE_READ_SIZE];
  UINTN       DataSize;
  UINT32      Attributes;

  Status = ReadServiceVariable (Name, Guid, &Attributes, &DataSize, Data);
  //
  // A write of no data or with no attributes would delete the variable.
  //
  if (EFI_ERROR (Status) || (DataSize == 0) || (Attributes == 0)) {
    return EFI_SUCCESS;
  }

  Status = gRT->SetVariable ((CHAR16 *)Name, Guid, Attributes, DataSize, Data);
  if (Status != EFI_WRITE_PROTECTED) {
    return EFI_SUCCESS;
  }

  ErrorPrint (
    TEXT16 (L"TessaloranSmiTool: provision: %s is read-only outside SMM on this board (%r): %s; nothing was written\n"),
    Name,
    Status,
    Holder
    );
  return EFI_WRITE_PROTECTED;
}

/**
  Writes one variable with the tool's attributes, deleting the old one first
  so that a variable with other attributes is replaced too.

  @param[in] Name            The variable name.
  @param[in] Guid            The vendor GUID.
  @param[in] Exists          The variable exists now.
  @param[in] OldAttributes   Its attributes, when it exists.
  @param[in] DataSize        The size of Data.
  @param[in] Data            The new content.

  @retval EFI_SUCCESS  The variable was written.
  @retval Others       The variable service refused; an error line was printed.
**/
STATIC
EFI_STATUS
WriteServiceVariable (
  IN CONST CHAR16  *Name,
  IN EFI_GUID      *Guid,
  IN BOOLEAN       Exists,
  IN UINT32        OldAttributes,
  IN UINTN         DataSize,
  IN VOID          *Data
  )
{
  EFI_STATUS  Status;

  if (Exists) {
    Status = gRT->SetVariable ((CHAR16 *)Name, Guid, OldAttributes, 0, NULL);
    if (EFI_ERROR (Status)) {
      ErrorPrint (TEXT16 (L"TessaloranSmiTool: provision: cannot delete the old %s - %r\n"), Name, Status);
      return Status;
    }
  }

  Status = gRT->SetVariable ((CHAR16 *)Name, Guid, SERVICE_VARIABLE_ATTRIBUTES, DataSize, Data);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: provision: cannot write %s - %r\n"), Name, Status);
  }

  return Status;
}

/**
  Creates both variables for a test board.

  @param[in] SecurityStatus  The security status byte.
  @param[in] Locked          Create the record locked with Key.
  @param[in] Key             The lock key, in plain form.
  @param[in] Options         Encoding, Secondary and Force.

  @retval EFI_SUCCESS          Both variables were written.
  @retval EFI_ACCESS_DENIED    A variable exists and Force was not given.
  @retval EFI_WRITE_PROTECTED  A variable that exists is read-only outside SMM;
                               nothing was written.
  @retval Others               The variable service refused a read or a write.
**/
EFI_STATUS
ProvisionVariables (
  IN UINT8               SecurityStatus,
  IN BOOLEAN             Locked,
  IN UINT32              Key,
  IN CONST TOOL_OPTIONS  *Options
  )
{
  EFI_STATUS        Status;
  BOOLEAN           StatusExists;
  UINT32            StatusAttributes;
  BOOLEAN           RecordExists;
  UINT32            RecordAttributes;
  FP_CONFIG_RECORD  Record;

  Status = FindServiceVariable (SECURITY_STATUS_NAME_TEXT, &gSecurityStatusVariableGuid, &StatusExists, &StatusAttributes);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = FindServiceVariable (FP_CONFIG_NAME_TEXT, &gFpConfigVariableGuid, &RecordExists, &RecordAttributes);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // Replacing a locked record releases the lock without its key: only on
  // request, and before anything is written.
  //
  if ((StatusExists || RecordExists) && !Options->Force) {
    ErrorPrint (
      TEXT16 (L"TessaloranSmiTool: provision: %s exists; --force replaces both variables\n"),
      StatusExists ? SECURITY_STATUS_NAME_TEXT : FP_CONFIG_NAME_TEXT
      );
    return EFI_ACCESS_DENIED;
  }

  if (RecordExists) {
    Status = CheckServiceVariableWritable (
               FP_CONFIG_NAME_TEXT,
               &gFpConfigVariableGuid,
               TEXT16 (L"the services driver protects the record it loaded; change it with unlock and lock, or provision the flash image offline")
               );
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  if (StatusExists) {
    Status = CheckServiceVariableWritable (
               SECURITY_STATUS_NAME_TEXT,
               &gSecurityStatusVariableGuid,
               TEXT16 (L"the platform locks it; provision the flash image offline")
               );
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  Record.Encoding = Options->EncodingGiven ? Options->Encoding : (UINT8)FP_CONFIG_ENCODING_PERMUTED;
  Record.Flags    = (UINT8)((Locked ? FP_CONFIG_FLAG_LOCKED : 0) | (Options->Secondary ? FP_CONFIG_FLAG_SECONDARY : 0));
  FpConfigKeyToBytes (Locked ? Key : 0, Record.LockKey);
  ApplyKeyEncoding (Record.Encoding, Record.LockKey, FP_CONFIG_KEY_SIZE);

  Status = WriteServiceVariable (
             SECURITY_STATUS_NAME_TEXT,
             &gSecurityStatusVariableGuid,
             StatusExists,
             StatusAttributes,
             sizeof (SecurityStatus),
             &SecurityStatus
             );
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Print (
    TEXT16 (L"Provisioned %s Attributes 0x%08x Data %02X\n"),
    SECURITY_STATUS_NAME_TEXT,
    SERVICE_VARIABLE_ATTRIBUTES,
    (UINT32)SecurityStatus
    );

  Status = WriteServiceVariable (
             FP_CONFIG_NAME_TEXT,
             &gFpConfigVariableGuid,
             RecordExists,
             RecordAttributes,
             sizeof (Record),
             &Record
             );
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Print (TEXT16 (L"Provisioned %s Attributes 0x%08x "), FP_CONFIG_NAME_TEXT, SERVICE_VARIABLE_ATTRIBUTES);
  PrintRecordFlags (Record.Flags);
  PrintRecordEncoding (Record.Encoding);
  Print (TEXT16 (L"\n"));
  return EFI_SUCCESS;
}
