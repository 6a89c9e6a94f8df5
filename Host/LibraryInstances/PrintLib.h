/** @file
  Host stand-in for the part of PrintLib that UefiLib's Print reaches:
  UnicodeVSPrint, with the format syntax of BasePrintLib.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PRINT_LIB_H_
#define PRINT_LIB_H_

#include <Uefi.h>

#ifdef __cplusplus
extern "C" {
#endif

/**
  Formats a string into a buffer, as BasePrintLib does: %s and %S (CHAR16
  strings), %a (CHAR8 strings), %c, %d, %u, %x and %X (hexadecimal in capital
  letters; X pads with zeros), the l flag for 64-bit values, a width with an
  optional leading 0, %r (EFI_STATUS as text) and %%.

  @param[out] StartOfBuffer  The buffer.
  @param[in]  BufferSize     Its size in bytes.
  @param[in]  FormatString   The format.
  @param[in]  Marker         The arguments.

  @return The number of characters written, the terminating null not counted.
**/
UINTN
EFIAPI
UnicodeVSPrint (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  IN  VA_LIST       Marker
  );

#ifdef __cplusplus
}
#endif

#endif
