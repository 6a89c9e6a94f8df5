/** @file
  Reads one of the two variables of the SMI services into a fixed buffer,
  for the record and provision commands.

  Caution: the variables' content comes from the variable store, which other
  components write. The read goes into a buffer of VARIABLE_READ_SIZE bytes,
  whose size GetVariable is given, and which is zeroed past the data.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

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
