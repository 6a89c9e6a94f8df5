/** @file
  Host stand-in for BaseMemoryLib: the memory helpers the driver uses.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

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
  //
  // Buffers that do not overlap and are both aligned go a word at a time,
  // as BaseMemoryLib copies them; volatile keeps the compiler from making
  // the loop a call to memcpy(), which a freestanding image does not have.
  //
  if ((((UINTN)Destination | (UINTN)Source) & (sizeof (UINT64) - 1)) == 0 &&
      ((Destination + Length <= Source) || (Source + Length <= Destination)))
  {
    for ( ; Length >= sizeof (UINT64); Length -= sizeof (UINT64)) {
      *(volatile UINT64 *)Destination = *(CONST UINT64 *)Source;
      Destination                    += sizeof (UINT64);
      Source                         += sizeof (UINT64);
    }
  }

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
  volatile UINT64  *Words;
  volatile UINT8   *Bytes;

  //
  // A word at a time where the buffer is aligned, as BaseMemoryLib does;
  // volatile keeps the compiler from making the loops a call to memset(),
  // which a freestanding image does not have.
  //
  Bytes = (volatile UINT8 *)Buffer;
  if (((UINTN)Buffer & (sizeof (UINT64) - 1)) == 0) {
    Words = (volatile UINT64 *)Buffer;
    for ( ; Length >= sizeof (UINT64); Length -= sizeof (UINT64)) {
      *Words++ = 0;
    }

    Bytes = (volatile UINT8 *)Words;
  }

  while (Length-- > 0) {
    *Bytes++ = 0;
  }

  return Buffer;
}
}
