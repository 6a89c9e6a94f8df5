/** @file
  The record command: both variables of the SMI services read through the
  runtime services and printed decoded, one line each.

  Caution: the variables' content comes from the variable store, which other
  components write. Each is read into a fixed buffer with its size checked,
  and a short record is decoded from a zeroed buffer, as the driver decodes
  it. The lock key is a secret: it is shown only when asked for.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

/**
  Prints the security status variable on one line.

  @retval EFI_SUCCESS  The variable was read or found missing.
  @retval Others       The variable service failed.
**/
STATIC
EFI_STATUS
ShowSecurityStatus (
  VOID
  )
{
  EFI_STATUS  Status;
  UINT8       Data[VARIABLE_READ_SIZE];
  UINT32      Attributes;
  UINTN       DataSize;

  Status = ReadServiceVariable (SECURITY_STATUS_NAME_TEXT, &gSecurityStatusVariableGuid, &Attributes, &DataSize, Data);
  if (Status == EFI_NOT_FOUND) {
    Print (TEXT16 (L"%s - %r\n"), SECURITY_STATUS_NAME_TEXT, Status);
    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: record: %s - %r\n"), SECURITY_STATUS_NAME_TEXT, Status);
    return Status;
  }

  Print (TEXT16 (L"%s Attributes 0x%08x Size %lu Data "), SECURITY_STATUS_NAME_TEXT, Attributes, (UINT64)DataSize);
  PrintBytes (Data, DataSize);

  //
  // The driver reads exactly one byte: any other size leaves it unable to
  // read the status, and it refuses to load.
  //
  if (DataSize != SECURITY_STATUS_SIZE) {
    Print (TEXT16 (L" UNREADABLE\n"));
  } else if (Data[0] == SECURITY_STATUS_ENABLED) {
    Print (TEXT16 (L" ENABLED\n"));
  } else {
    Print (TEXT16 (L" DISABLED\n"));
  }

  return EFI_SUCCESS;
}

/**
  Prints the FP configuration record on one line, ending in UNREADABLE when
  the driver cannot take it as a record.

  @param[in] ShowKey  Also print the decoded lock key and the record's bytes.

  @retval EFI_SUCCESS  The variable was read or found missing.
  @retval Others       The variable service failed.
**/
STATIC
EFI_STATUS
ShowFpConfigRecord (
  IN BOOLEAN  ShowKey
  )
{
  EFI_STATUS        Status;
  UINT8             Data[VARIABLE_READ_SIZE];
  UINT32            Attributes;
  UINTN             DataSize;
  FP_CONFIG_RECORD  Record;

  Status = ReadServiceVariable (FP_CONFIG_NAME_TEXT, &gFpConfigVariableGuid, &Attributes, &DataSize, Data);
  if (Status == EFI_NOT_FOUND) {
    Print (TEXT16 (L"%s - %r\n"), FP_CONFIG_NAME_TEXT, Status);
    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: record: %s - %r\n"), FP_CONFIG_NAME_TEXT, Status);
    return Status;
  }

  //
  // Bytes past a short record read as zero, as the driver reads them.
  //
  CopyMem (&Record, Data, sizeof (Record));

  Print (TEXT16 (L"%s Attributes 0x%08x Size %lu "), FP_CONFIG_NAME_TEXT, Attributes, (UINT64)DataSize);
  PrintRecordFlags (Record.Flags);
  PrintRecordEncoding (Record.Encoding);
  if (!ShowKey) {
    Print (TEXT16 (L" LockKey HIDDEN"));
  } else {
    //
    // An unknown encoding leaves the key bytes as stored, as the driver uses
    // them.
    //
    ApplyKeyEncoding (Record.Encoding, Record.LockKey, FP_CONFIG_KEY_SIZE);
    Print (TEXT16 (L" LockKey 0x%08x Data "), FpConfigKeyFromBytes (Record.LockKey));
    PrintBytes (Data, DataSize);
  }

  //
  // The driver's read takes five or six bytes: a longer record does not fit
  // its buffer, a shorter one has no room for the lock flag and the whole
  // key. Either loads unlocked, and every change answers EFI_DEVICE_ERROR.
  //
  if ((DataSize < FP_CONFIG_RECORD_MINIMUM_SIZE) || (DataSize > sizeof (FP_CONFIG_RECORD))) {
    Print (TEXT16 (L" UNREADABLE"));
  }

  Print (TEXT16 (L"\n"));
  return EFI_SUCCESS;
}

/**
  Prints both variables, decoded, one line each.

  @param[in] ShowKey  Also print the lock key and the record's bytes.

  @retval EFI_SUCCESS  Both variables were read or found missing.
  @retval Others       A variable could not be read.
**/
EFI_STATUS
ShowVariables (
  IN BOOLEAN  ShowKey
  )
{
  EFI_STATUS  Status;

  Status = ShowSecurityStatus ();
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return ShowFpConfigRecord (ShowKey);
}
