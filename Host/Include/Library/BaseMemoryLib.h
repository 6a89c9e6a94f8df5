/** @file
  Host stand-in for BaseMemoryLib: the memory helpers the driver uses.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef BASE_MEMORY_LIB_H_
#define BASE_MEMORY_LIB_H_

#include <Base.h>

/**
  Copies a buffer; the two may overlap.

  @param[out] DestinationBuffer  Where to copy to.
  @param[in]  SourceBuffer       What to copy.
  @param[in]  Length             The number of bytes.

  @return DestinationBuffer.
**/
VOID *
EFIAPI
CopyMem (
  OUT VOID       *DestinationBuffer,
  IN  CONST VOID *SourceBuffer,
  IN  UINTN      Length
  );

/**
  Fills a buffer with zeros.

  @param[out] Buffer  The buffer.
  @param[in]  Length  The number of bytes.

  @return Buffer.
**/
VOID *
EFIAPI
ZeroMem (
  OUT VOID  *Buffer,
  IN  UINTN Length
  );

#endif
