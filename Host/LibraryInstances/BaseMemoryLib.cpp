/** @file
  Host stand-in for BaseMemoryLib: the memory helpers the driver uses.

  They move memory as MdePkg's BaseMemoryLib instance does, eight bytes at a
  time where both ends are 8-byte aligned, four where they are 4-byte
  aligned, else byte by byte, so that the instructions the bench counts in a
  module's image are those a firmware build spends. The accesses are
  volatile, as there, so that the compiler cannot turn the loops into calls
  of the C library, which an image does not link.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

namespace {

//
// Copies Length bytes a Word at a time (both buffers aligned to it), the
// bytes left over one by one: from the lowest address up when the
// destination lies below the source, else from the highest down, so that
// overlapping buffers copy as memmove() does.
//
template <typename Word>
void
CopyWords (
  UINT8        *Destination,
  CONST UINT8  *Source,
  UINTN        Length
  )
{
  UINTN  Tail;

  Tail = Length % sizeof (Word);
  if (Destination < Source) {
    for ( ; Length >= sizeof (Word); Length -= sizeof (Word)) {
      *(volatile Word *)Destination = *(CONST Word *)Source;
      Destination                  += sizeof (Word);
      Source                       += sizeof (Word);
    }

    while (Tail-- > 0) {
      *(volatile UINT8 *)Destination++ = *Source++;
    }

    return;
  }

  while (Tail-- > 0) {
    Length--;
    ((volatile UINT8 *)Destination)[Length] = Source[Length];
  }

  while (Length > 0) {
    Length                                  -= sizeof (Word);
    *(volatile Word *)(Destination + Length) = *(CONST Word *)(Source + Length);
  }
}

template <typename Word>
void
ZeroWords (
  UINT8  *Buffer,
  UINTN  Length
  )
{
  for ( ; Length >= sizeof (Word); Length -= sizeof (Word)) {
    *(volatile Word *)Buffer = 0;
    Buffer                  += sizeof (Word);
  }

  while (Length-- > 0) {
    *(volatile UINT8 *)Buffer++ = 0;
  }
}

}  // namespace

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
  UINTN        Alignment;

  Destination = (UINT8 *)DestinationBuffer;
  Source      = (CONST UINT8 *)SourceBuffer;
  if ((Length == 0) || (Destination == Source)) {
    return DestinationBuffer;
  }

  Alignment = (UINTN)Destination | (UINTN)Source;
  if (((Alignment & 0x7) == 0) && (Length >= sizeof (UINT64))) {
    CopyWords<UINT64> (Destination, Source, Length);
  } else if (((Alignment & 0x3) == 0) && (Length >= sizeof (UINT32))) {
    CopyWords<UINT32> (Destination, Source, Length);
  } else {
    CopyWords<UINT8> (Destination, Source, Length);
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
  UINT8  *Bytes;

  Bytes = (UINT8 *)Buffer;
  if ((((UINTN)Bytes & 0x7) == 0) && (Length >= sizeof (UINT64))) {
    ZeroWords<UINT64> (Bytes, Length);
  } else if ((((UINTN)Bytes & 0x3) == 0) && (Length >= sizeof (UINT32))) {
    ZeroWords<UINT32> (Bytes, Length);
  } else {
    ZeroWords<UINT8> (Bytes, Length);
  }

  return Buffer;
}
}
