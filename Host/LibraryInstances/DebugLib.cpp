/** @file
  Host stand-in for a DebugLib instance: where a platform's instance sends
  each message to a serial port or a debug console, this one appends it,
  formatted and headed by its level, to a log inside the image, which the
  simulated platform reads back (DriverImage::Symbol ("gHostDebugLog")).
  The format syntax is PrintLib's, as far as the modules use it: %a, %u,
  %x, %lu, %lx and %%.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <Library/DebugLib.h>

//
// The messages, each a line "LEVEL: text"; what does not fit is dropped
// whole, and counted.
//
CHAR8  gHostDebugLog[8192];
UINTN  gHostDebugLogLength;
UINTN  gHostDebugLogDropped;
}

namespace {
struct LogLine {
  CHAR8  Text[256];
  UINTN  Length;

  void Put (CHAR8 Char) {
    if (Length + 1 < sizeof (Text)) {
      Text[Length++] = Char;
    }
  }

  void PutString (CONST CHAR8 *String) {
    for ( ; (String != NULL) && (*String != '\0'); String++) {
      Put (*String);
    }
  }

  void PutNumber (UINT64 Value, UINT32 Base) {
    CHAR8  Digits[20];
    UINTN  Count;

    Count = 0;
    do {
      Digits[Count++] = "0123456789abcdef"[Value % Base];
      Value          /= Base;
    } while (Value != 0);

    while (Count > 0) {
      Put (Digits[--Count]);
    }
  }
};

CONST CHAR8 *
LevelName (
  UINTN  ErrorLevel
  )
{
  if ((ErrorLevel & DEBUG_ERROR) != 0) {
    return "ERROR: ";
  }

  if ((ErrorLevel & DEBUG_WARN) != 0) {
    return "WARN: ";
  }

  return "INFO: ";
}
}  // namespace

extern "C" {
VOID
EFIAPI
DebugPrint (
  IN  UINTN        ErrorLevel,
  IN  CONST CHAR8  *Format,
  ...
  )
{
  VA_LIST  Marker;
  LogLine  Line;
  BOOLEAN  Long;
  UINTN    Index;

  Line.Length = 0;
  Line.PutString (LevelName (ErrorLevel));
  VA_START (Marker, Format);
  // NOLINTBEGIN(bugprone-branch-clone, performance-no-int-to-ptr): VA_ARG is upstream's macro
  for ( ; *Format != '\0'; Format++) {
    if (*Format != '%') {
      Line.Put (*Format);
      continue;
    }

    Format++;
    Long = (BOOLEAN)((*Format == 'l') || (*Format == 'L'));
    if (Long) {
      Format++;
    }

    switch (*Format) {
      case 'a':
        Line.PutString (VA_ARG (Marker, CONST CHAR8 *));
        break;
      case 'u':
      case 'd':
        Line.PutNumber (Long ? VA_ARG (Marker, UINT64) : VA_ARG (Marker, UINT32), 10);
        break;
      case 'x':
      case 'X':
        Line.PutNumber (Long ? VA_ARG (Marker, UINT64) : VA_ARG (Marker, UINT32), 16);
        break;
      case '\0':
        Format--;
        break;
      default:
        Line.Put (*Format);
        break;
    }
  }

  // NOLINTEND(bugprone-branch-clone, performance-no-int-to-ptr)
  VA_END (Marker);

  if (gHostDebugLogLength + Line.Length >= sizeof (gHostDebugLog)) {
    gHostDebugLogDropped++;
    return;
  }

  for (Index = 0; Index < Line.Length; Index++) {
    gHostDebugLog[gHostDebugLogLength++] = Line.Text[Index];
  }
}

BOOLEAN
EFIAPI
DebugPrintEnabled (
  VOID
  )
{
  return TRUE;
}

BOOLEAN
EFIAPI
DebugPrintLevelEnabled (
  IN  CONST UINTN  ErrorLevel
  )
{
  return TRUE;
}
}
