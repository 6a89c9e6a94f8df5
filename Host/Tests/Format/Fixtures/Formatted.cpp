/** @file
  A firmware-style source laid out by hand, badly: each fault below is one
  the formatter must mend. A call in a comment stays as written: Foo (
    Bar
    );
**/

#include "Example.h"

// Pairs a table of function numbers and handlers with a handler that locates a protocol, scans the
// table and registers its first entry, next to option and mask tables that the handler does not
// use.
typedef struct {
  UINTN              FunctionNumber;
  EXAMPLE_HANDLER    Handler;
} EXAMPLE_ENTRY;

// The array takes its size from its rows, so the ARRAY_SIZE loop in ExampleHandler follows when a
// row is added.
constexpr EXAMPLE_ENTRY  mExampleTable[] = {
  { EXAMPLE_FIRST,           FirstHandler  },
  { EXAMPLE_SECOND_FUNCTION, SecondHandler },
};

constexpr EXAMPLE_OPTION  mExampleOptions[] = {
  { L"-a",      NULL, 0,
    FLAG (Alpha), NO_VALUE,           { L"the first option's help, on a line of its own" } },
  { L"--beta",  L"N", MAX_UINT8,
    FLAG (Beta), VALUE (BetaCount), { NULL } },  // a comment keeps its line as written
  { L"--gamma", L"N", MAX_UINTN,
    FLAG (Gamma), VALUE (GammaCount), { NULL } }
};

constexpr UINT32  mExampleMasks[] = {
  0,         Mask (-1), Mask (-2),
  Mask (-3), Mask (-4), Mask (-5)
};

typedef
EFI_STATUS
(EFIAPI *EXAMPLE_CALLBACK)(
  IN OUT EXAMPLE_ENTRY  *Entry,
  IN     UINTN          Index
  );

STATIC
EFI_STATUS
EFIAPI
ExampleHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  )
{
  EFI_STATUS  Status;
  UINTN       Index;
  CHAR16      *Name;

  Name   = L"a ( in a string";
  // The protocol pointer lands in mExample, which the Register call below dereferences, so the
  // status has to be checked in between.
  Status = gMmst->MmLocateProtocol (
                    &gExampleProtocolGuid,
                    NULL,
                    (VOID **)&mExample
                    );
  if (EFI_ERROR (Status) ||
      (*CommBufferSize < sizeof (EXAMPLE_ENTRY)))
  {
    return Status;
  }

  // The scan finishes before anything is registered: a zero function number in any row ends the
  // handler with EFI_NOT_FOUND.
  for (Index = 0; Index < ARRAY_SIZE (mExampleTable); Index++) {
    if (mExampleTable[Index].FunctionNumber == 0) {
      return EFI_NOT_FOUND;
    }
  }

  // Index has run past the table by now, so Helper receives the row count, 2 for the table above.
  Status = mExample->Register (
                       mExample,
                       mExampleTable[0].FunctionNumber,
                       Helper (
                         Index,
                         Name
                         )
                       );
  return Status;
}
