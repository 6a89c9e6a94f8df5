/** @file
  The two variables of the SMI services, through the runtime services: read
  and decoded for the record command, created for the provision command.

  Caution: the variables' content comes from the variable store, which other
  components write. Reads go into fixed buffers with their size checked, and
  a short record is decoded from a zeroed buffer, as the driver decodes it.
  The lock key is a secret: it is shown only when asked for.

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

//
// Enough for either variable and for a record longer than six bytes, so
// that its true size is shown.
//
constexpr UINTN  VARIABLE_READ_SIZE = 64;

/**
  Reads one variable into a buffer of VARIABLE_READ_SIZE bytes.

  @param[in]  Name        The variable name.
  @param[in]  Guid        The vendor GUID.
  @param[out] Attributes  The attributes.
  @param[out] DataSize    The size of the data.
  @param[out] Data        VARIABLE_READ_SIZE bytes, zeroed past the data.

  @return The status of GetVariable: EFI_SUCCESS, EFI_NOT_FOUND,
          EFI_BUFFER_TOO_SMALL (DataSize and Attributes are still set), or an
          error of the variable service.
**/
STATIC
EFI_STATUS
ReadServiceVariable (
  IN  CONST CHAR16  *Name,
  IN  EFI_GUID      *Guid,
  OUT UINT32        *Attributes,
  OUT UINTN         *DataSize,
  OUT UINT8         *Data
  )
{
  ZeroMem (Data, VARIABLE_READ_SIZE);
  *Attributes = 0;
  *DataSize   = VARIABLE_READ_SIZE;
  return gRT->GetVariable ((CHAR16 *)Name, Guid, Attributes, DataSize, Data);
}

/**
  Prints bytes as one hexadecimal word, first byte first.

  @param[in] Data  The bytes.
  @param[in] Size  The number of bytes.
**/
STATIC
VOID
PrintBytes (
  IN CONST UINT8  *Data,
  IN UINTN        Size
  )
{
  UINTN  Index;

  for (Index = 0; Index < Size; Index++) {
    Print (TEXT16 (L"%02X"), (UINT32)Data[Index]);
  }
}

/**
  Prints the record's Flags byte decoded: LOCKED, SECONDARY, further bits in
  hexadecimal, or NONE.

  @param[in] Flags  The Flags byte.
**/
STATIC
VOID
PrintRecordFlags (
  IN UINT8  Flags
  )
{
  UINT8  Others;

  Print (TEXT16 (L"Flags 0x%02x "), (UINT32)Flags);
  Others = (UINT8)(Flags & ~(FP_CONFIG_FLAG_LOCKED | FP_CONFIG_FLAG_SECONDARY));
  if (Flags == 0) {
    Print (TEXT16 (L"NONE"));
  }

  if ((Flags & FP_CONFIG_FLAG_LOCKED) != 0) {
    Print (TEXT16 (L"LOCKED"));
  }

  if ((Flags & FP_CONFIG_FLAG_SECONDARY) != 0) {
    Print (TEXT16 (L"%sSECONDARY"), ((Flags & FP_CONFIG_FLAG_LOCKED) != 0) ? TEXT16 (L"|") : TEXT16 (L""));
  }

  if (Others != 0) {
    Print (TEXT16 (L"%s0x%02x"), (Others != Flags) ? TEXT16 (L"|") : TEXT16 (L""), (UINT32)Others);
  }
}

/**
  Prints the record's Encoding byte decoded.

  @param[in] Encoding  The Encoding byte.
**/
STATIC
VOID
PrintRecordEncoding (
  IN UINT8  Encoding
  )
{
  CONST CHAR16  *Name;

  if (Encoding == FP_CONFIG_ENCODING_PLAIN) {
    Name = TEXT16 (L"PLAIN");
  } else if (Encoding == FP_CONFIG_ENCODING_PERMUTED) {
    Name = TEXT16 (L"PERMUTED");
  } else {
    Name = TEXT16 (L"UNKNOWN");
  }

  Print (TEXT16 (L" Encoding 0x%02x %s"), (UINT32)Encoding, Name);
}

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
  IN       UINT8         SecurityStatus,
  IN       BOOLEAN       Locked,
  IN       UINT32        Key,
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
