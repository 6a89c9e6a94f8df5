/** @file
  Host stand-in for PrintLib's UnicodeVSPrint: the format syntax of
  BasePrintLib, as far as the modules use it, with its texts for %r.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "PrintLib.h"

namespace {
//
// The texts BasePrintLib prints for %r.
//
const CHAR8 *const  mWarningString[] = {
  "Success",                  "Warning Unknown Glyph", "Warning Delete Failure", "Warning Write Failure",
  "Warning Buffer Too Small", "Warning Stale Data",    "Warning File System",    "Warning Reset Required"
};

// Entry n - 1 holds the text of error code n, since no error has code 0: code 14 reads entry 13,
// "Not Found". Inserting or dropping an entry shifts every later text.
const CHAR8 *const  mErrorString[] = {
  "Load Error",           "Invalid Parameter",  "Unsupported",      "Bad Buffer Size",
  "Buffer Too Small",     "Not Ready",          "Device Error",     "Write Protected",
  "Out of Resources",     "Volume Corrupt",     "Volume Full",      "No Media",
  "Media changed",        "Not Found",          "Access Denied",    "No Response",
  "No mapping",           "Time out",           "Not started",      "Already started",
  "Aborted",              "ICMP Error",         "TFTP Error",       "Protocol Error",
  "Incompatible Version", "Security Violation", "CRC Error",        "End of Media",
  "Reserved (29)",        "Reserved (30)",      "End of File",      "Invalid Language",
  "Compromised Data",     "IP Address Conflict", "HTTP Error"
};

const CHAR8  mHexStr[] = "0123456789ABCDEF";

//
// Writes characters into the caller's buffer, keeping room for the null.
//
struct OutputBuffer {
  CHAR16 *Buffer;
  UINTN  Capacity;   // characters, null included
  UINTN  Length;

  // Once Capacity - 1 characters are stored, further ones are dropped silently: a Capacity of 4
  // keeps three. Length therefore stays a valid index for the terminating null.
  void Put (CHAR16 Char) {
    if (Length + 1 < Capacity) {
      Buffer[Length++] = Char;
    }
  }
};

// Value is the magnitude alone; the sign comes through Negative. Width is a minimum, so a longer
// number is printed in full.
void
PutNumber (
  OutputBuffer &Out,
  UINT64       Value,
  bool         Negative,
  UINTN        Radix,
  UINTN        Width,
  bool         ZeroPad
  )
{
  // The longest case here is a 64-bit value in decimal, 20 digits. A radix below 8 could need more
  // than 24.
  CHAR8  Digits[24];
  UINTN  Count = 0;
  UINTN  Length;

  // Digits come out lowest first and are written back to front below. Testing after the first pass
  // makes 0 print as "0".
  do {
    Digits[Count++] = mHexStr[Value % Radix];
    Value          /= Radix;
  } while (Value != 0);

  // The sign counts towards the width, and goes after spaces but before zeros: -5 in width 4 gives
  // "  -5" or "-005".
  Length = Count + (Negative ? 1 : 0);
  if (!ZeroPad) {
    for ( ; Length < Width; Length++) {
      Out.Put (L' ');
    }
  }

  if (Negative) {
    Out.Put (L'-');
  }

  if (ZeroPad) {
    for ( ; Length < Width; Length++) {
      Out.Put (L'0');
    }
  }

  while (Count > 0) {
    Out.Put ((CHAR16)Digits[--Count]);
  }
}

void
PutAscii (
  OutputBuffer  &Out,
  const CHAR8   *Text
  )
{
  for ( ; *Text != '\0'; Text++) {
    // Going through UINT8 keeps a byte of 0x80 or above from being sign-extended where CHAR8 is
    // signed.
    Out.Put ((CHAR16)(UINT8)*Text);
  }
}
}  // namespace

extern "C" {
UINTN
EFIAPI
UnicodeVSPrint (
  OUT CHAR16        *StartOfBuffer,
  IN  UINTN         BufferSize,
  IN  CONST CHAR16  *FormatString,
  IN  VA_LIST       Marker  // NOLINT(readability-non-const-parameter): VA_ARG advances it
  )
{
  // The size arrives in bytes, and an odd last byte is ignored: 7 bytes make 3 characters.
  OutputBuffer  Out = { StartOfBuffer, BufferSize / sizeof (CHAR16), 0 };
  CONST CHAR16  *Format;
  bool          Long;
  bool          ZeroPad;
  UINTN         Width;
  INT64         Signed;
  UINT64        Value;
  RETURN_STATUS Status;
  UINTN         Index;

  if ((StartOfBuffer == NULL) || (Out.Capacity == 0)) {
    return 0;
  }

  for (Format = FormatString; *Format != L'\0'; Format++) {
    if (*Format != L'%') {
      Out.Put (*Format);
      continue;
    }

    Long    = false;
    ZeroPad = false;
    Width   = 0;
    Format++;
    // The 0 is only noted here; the loop below consumes it as a digit that adds nothing, so "%08x"
    // gives zero padding and width 8.
    if (*Format == L'0') {
      ZeroPad = true;
    }

    for ( ; (*Format >= L'0') && (*Format <= L'9'); Format++) {
      Width = Width * 10 + (UINTN)(*Format - L'0');
    }

    if ((*Format == L'l') || (*Format == L'L')) {
      Long = true;
      Format++;
    }

    //
    // Upstream's VA_ARG reads a narrow type from a full slot and casts it,
    // which clang-tidy takes for a branch clone and, for pointers, an
    // integer-to-pointer cast.
    //
    // NOLINTBEGIN(bugprone-branch-clone, performance-no-int-to-ptr)
    switch (*Format) {
      case L'X':
        ZeroPad = true;
        // fall through
      case L'x':
        // The cast through unsigned int stops sign extension: a 32-bit -1 prints as FFFFFFFF, not
        // as sixteen digits.
        Value = Long ? VA_ARG (Marker, UINT64) : (UINT64)(unsigned int)VA_ARG (Marker, int);
        PutNumber (Out, Value, false, 16, Width, ZeroPad && (Width != 0));
        break;
      case L'u':
        Value = Long ? VA_ARG (Marker, UINT64) : (UINT64)(unsigned int)VA_ARG (Marker, int);
        PutNumber (Out, Value, false, 10, Width, ZeroPad && (Width != 0));
        break;
      case L'd':
        Signed = Long ? VA_ARG (Marker, INT64) : (INT64)VA_ARG (Marker, int);
        // Negating in unsigned arithmetic also handles the lowest INT64, whose magnitude no INT64
        // can hold.
        PutNumber (Out, (Signed < 0) ? (UINT64)0 - (UINT64)Signed : (UINT64)Signed, Signed < 0, 10, Width, ZeroPad);
        break;
      case L's':
      case L'S': {
        const CHAR16  *Text = VA_ARG (Marker, CHAR16 *);
        if (Text == NULL) {
          PutAscii (Out, "<null string>");
        } else {
          for ( ; *Text != L'\0'; Text++) {
            Out.Put (*Text);
          }
        }

        break;
      }
      case L'a': {
        const CHAR8  *Text = VA_ARG (Marker, CHAR8 *);
        PutAscii (Out, (Text == NULL) ? "<null string>" : Text);
        break;
      }
      case L'c':
        Out.Put ((CHAR16)(VA_ARG (Marker, UINTN) & 0xFFFF));
        break;
      case L'r':
        Status = VA_ARG (Marker, RETURN_STATUS);
        // Clearing the top bit, which marks an error, leaves the code that indexes either table.
        Index  = (UINTN)(Status & ~MAX_BIT);
        if (RETURN_ERROR (Status) && (Index > 0) && (Index <= ARRAY_SIZE (mErrorString))) {
          PutAscii (Out, mErrorString[Index - 1]);
        } else if (!RETURN_ERROR (Status) && (Index < ARRAY_SIZE (mWarningString))) {
          PutAscii (Out, mWarningString[Index]);
        } else {
          // A code outside its table prints as eight hex digits of the low 32 bits: error 36 gives
          // 00000024 with a 64-bit status.
          PutNumber (Out, (UINT32)Status, false, 16, 8, true);
        }

        break;
      case L'%':
        Out.Put (L'%');
        break;
      case L'\0':
        // The format ended inside a specifier. Stepping back lets the loop's increment land on the
        // null again instead of passing it.
        Format--;
        break;
      default:
        Out.Put (*Format);
        break;
    }
    // NOLINTEND(bugprone-branch-clone, performance-no-int-to-ptr)
  }

  StartOfBuffer[Out.Length] = L'\0';
  return Out.Length;
}
}
