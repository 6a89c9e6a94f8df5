/** @file
  Host stand-in for BaseMemoryLib: the memory helpers the driver uses.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
VOID *
EFIAPI
CopyMem (
  OUT VOID       *DestinationBuffer,
  IN  CONST VOID *SourceBuffer,
  IN  UINTN      Length
  )
{
  UINT8        *Destination;
  CONST UINT8  *Source;

  Destination = (UINT8 *)DestinationBuffer;
  Source      = (CONST UINT8 *)SourceBuffer;
  if (Destination < Source) {
    while (Length-- > 0) {
      *Destination++ = *Source++;
    }
  } else {
    while (Length-- > 0) {
      Destination[Length] = Source[Length];
    }
  }

  return DestinationBuffer;
}

VOID *
EFIAPI
ZeroMem (
  OUT VOID  *Buffer,
  IN  UINTN Length
  )
{
  volatile UINT8  *Bytes;

  Bytes = (volatile UINT8 *)Buffer;
  while (Length-- > 0) {
    *Bytes++ = 0;
  }

  return Buffer;
}
}
