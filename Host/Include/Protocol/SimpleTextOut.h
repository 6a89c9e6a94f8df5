/** @file
  Host stand-in for the UEFI simple text output protocol, as far as the
  modules reach it: OutputString, behind the
  console handles of the system table.

  Like the upstream header it is included by Uefi.h, after the base types.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SIMPLE_TEXT_OUT_H_
#define SIMPLE_TEXT_OUT_H_

#define EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID \
  { \
    0x387477c2, 0x69c7, 0x11d2, { 0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b } \
  }

typedef struct _EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_TEXT_STRING)(
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN CHAR16                           *String
  );

///
/// Members that the modules and the simulated platform never call are
/// untyped slots; the layout and names are those of the UEFI Specification.
///
struct _EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  VOID               *Reset;
  EFI_TEXT_STRING    OutputString;
  VOID               *TestString;
  VOID               *QueryMode;
  VOID               *SetMode;
  VOID               *SetAttribute;
  VOID               *ClearScreen;
  VOID               *SetCursorPosition;
  VOID               *EnableCursor;
  VOID               *Mode;
};

#endif
