/** @file
  The tool's command line: the table of its options, the one loop that
  takes them out of the arguments, and the usage text that lists them.

  Caution: the command line is outside input. An option is taken only when
  it matches a row of the table exactly; the value of an option that takes
  one is checked for its digits and its range before anything is set, and
  each positional argument is kept only while there is room for it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

//
// The most lines of help an option has under Options in the usage.
//
#define TOOL_OPTION_HELP_LINES  2

///
/// One option: what the user writes, whether it takes a value and how the
/// value is read, which commands take it, what it sets in TOOL_OPTIONS, and
/// its help.
///
typedef struct {
  CONST CHAR16    *Name;
  CONST CHAR16    *ValueName;   ///< The value's name in the usage; NULL: the option takes no value.
  UINT64          Maximum;      ///< The largest value; values are numbers (NumberArgument.cpp).
  UINT32          Set;          ///< The TOOL_OPTION_* set it belongs to; 0: every command takes it.
  UINTN           FlagOffset;   ///< The BOOLEAN of TOOL_OPTIONS the option sets to TRUE.
  UINTN           ValueOffset;  ///< Where the value goes in TOOL_OPTIONS.
  UINTN           ValueSize;    ///< The size of that field: 1, 4 or 8 bytes; 0 without a value.
  ///
  /// Its lines under Options in the usage; none for an option that the
  /// lines of the command taking it describe.
  ///
  CONST CHAR16    *Help[TOOL_OPTION_HELP_LINES];
} TOOL_OPTION;

//
// Where an option's flag and value lie in TOOL_OPTIONS.
//
#define OPTION_FLAG(Member)   OFFSET_OF (TOOL_OPTIONS, Member)
#define OPTION_VALUE(Member)  OFFSET_OF (TOOL_OPTIONS, Member), sizeof (((TOOL_OPTIONS *)NULL)->Member)
#define NO_OPTION_VALUE       0, 0

//
// In the order of the usage's Options. The UEFI Shell never passes an
// argument that starts with -? on: it runs its help command, which shows
// TessaloranSmiTool.man. -? stays for callers that start the tool another
// way; -h always reaches the tool.
//
STATIC CONST TOOL_OPTION  mOptions[] = {
  { TEXT16 (L"-c"),          NULL,          0,         TOOL_OPTION_ROUTE,
    OPTION_FLAG (Communication),     NO_OPTION_VALUE,
    { TEXT16 (L"call through the MM communication buffer rather than by the"),
      TEXT16 (L"dispatcher's register convention (software SMI on the APM port)") } },
  { TEXT16 (L"--cpu"),       TEXT16 (L"N"), MAX_UINTN, TOOL_OPTION_ROUTE,
    OPTION_FLAG (Route.OnProcessor), OPTION_VALUE (Route.ProcessorNumber),
    { TEXT16 (L"raise the SMI from processor N (register convention; processor"),
      TEXT16 (L"numbers as EFI_MP_SERVICES_PROTOCOL counts them, 0 the BSP)") } },
  { TEXT16 (L"--encoding"),  TEXT16 (L"E"), MAX_UINT8, TOOL_OPTION_PROVISION,
    OPTION_FLAG (EncodingGiven),     OPTION_VALUE (Encoding),              { NULL } },
  { TEXT16 (L"--secondary"), NULL,          0,         TOOL_OPTION_PROVISION,
    OPTION_FLAG (Secondary),         NO_OPTION_VALUE,                      { NULL } },
  { TEXT16 (L"--force"),     NULL,          0,         TOOL_OPTION_PROVISION,
    OPTION_FLAG (Force),             NO_OPTION_VALUE,                      { NULL } },
  { TEXT16 (L"--show-key"),  NULL,          0,         TOOL_OPTION_SHOW_KEY,
    OPTION_FLAG (ShowKey),           NO_OPTION_VALUE,                      { NULL } },
  { TEXT16 (L"-?"),          NULL,          0,         0,
    OPTION_FLAG (Help),              NO_OPTION_VALUE,                      { NULL } },
  { TEXT16 (L"-h"),          NULL,          0,         0,
    OPTION_FLAG (Help),              NO_OPTION_VALUE,
    { TEXT16 (L"this text (for -? the shell shows TessaloranSmiTool.man)") } },
  { TEXT16 (L"--help"),      NULL,          0,         0,
    OPTION_FLAG (Help),              NO_OPTION_VALUE,                      { NULL } }
};

//
// The usage around the list of options. UefiLib prints at most
// PcdUefiLibMaxPrintBufferSize characters a call (320 by default): the text
// goes out a line at a time.
//
STATIC CONST CHAR16 *CONST  mUsageBeforeOptions[] = {
  TEXT16 (L"TessaloranSmiTool: calls the Tessaloran SMI functions and reads their variables.\n"),
  TEXT16 (L"\n"),
  TEXT16 (L"Usage: TessaloranSmiTool [-c | --cpu N] COMMAND [ARGUMENTS]\n"),
  TEXT16 (L"\n"),
  TEXT16 (L"Commands:\n"),
  TEXT16 (L"  query                  is the lock set? (function 0x88)\n"),
  TEXT16 (L"  lock KEY               set the lock with KEY (0x85)\n"),
  TEXT16 (L"  unlock KEY             release the lock with KEY (0x87)\n"),
  TEXT16 (L"  secondary set|clear    set or clear the secondary flag (0x8D, 0x8E)\n"),
  TEXT16 (L"  raw FN [ARG [RESULT]]  call function FN with Argument ARG and incoming\n"),
  TEXT16 (L"                         Result RESULT (both 0 when left out)\n"),
  TEXT16 (L"  record [--show-key]    read both variables and decode them; the lock key\n"),
  TEXT16 (L"                         and the record's bytes only with --show-key\n"),
  TEXT16 (L"  provision STATUS [KEY] [--encoding E] [--secondary] [--force]\n"),
  TEXT16 (L"                         create both variables (non-volatile, boot and\n"),
  TEXT16 (L"                         runtime access) for a test board: the security\n"),
  TEXT16 (L"                         status byte STATUS (1 enables the services) and\n"),
  TEXT16 (L"                         the record, locked with KEY when KEY is given,\n"),
  TEXT16 (L"                         with the secondary flag when --secondary is given,\n"),
  TEXT16 (L"                         key stored in encoding E (default 1, permuted);\n"),
  TEXT16 (L"                         --force replaces variables that exist. The driver\n"),
  TEXT16 (L"                         reads them when it loads: reset the board after.\n"),
  TEXT16 (L"\n"),
  TEXT16 (L"Options:\n")
};

STATIC CONST CHAR16 *CONST  mUsageAfterOptions[] = {
  TEXT16 (L"\n"),
  TEXT16 (L"Numbers are decimal, or hexadecimal after 0x. KEY, ARG, RESULT: 32 bits;\n"),
  TEXT16 (L"FN: 64 bits; STATUS, E: 8 bits.\n"),
  TEXT16 (L"\n"),
  TEXT16 (L"Each call prints one line, for example\n"),
  TEXT16 (L"  Function 0x88 Result 0x40000000 LOCKED Status Success\n"),
  TEXT16 (L"naming the Result bits (UNAVAILABLE, LOCKED, NOT_LOCKED, KEY_MISMATCH;\n"),
  TEXT16 (L"NONE for 0) and the status the dispatcher handed back. The exit status is\n"),
  TEXT16 (L"that status; EFI_NO_RESPONSE when no SMM code answered; the failing status\n"),
  TEXT16 (L"of a refused route, argument or variable otherwise.\n")
};

//
// An option's help starts in this column of its usage line, after two
// spaces, the option and its value's name.
//
#define USAGE_HELP_COLUMN  12

#define USAGE_INDENT  L"            "

static_assert (ARRAY_SIZE (USAGE_INDENT) == USAGE_HELP_COLUMN + 1, "the indent reaches the help column");

STATIC CONST CHAR16 *CONST  mUsageIndent = TEXT16 (USAGE_INDENT);

/**
  Finds the option an argument names.

  @param[in] Argument  The argument.

  @return The option's row, or NULL when the argument names none.
**/
STATIC
CONST TOOL_OPTION *
FindOption (
  IN CONST CHAR16  *Argument
  )
{
  UINTN  Index;

  for (Index = 0; Index < ARRAY_SIZE (mOptions); Index++) {
    if (StrCmp (Argument, mOptions[Index].Name) == 0) {
      return &mOptions[Index];
    }
  }

  return NULL;
}

/**
  Stores an option's value in its field of TOOL_OPTIONS.

  @param[in]  Option   The option; its value field is ValueSize bytes.
  @param[in]  Value    The value, at most the option's Maximum.
  @param[out] Options  The options.
**/
STATIC
VOID
StoreOptionValue (
  IN  CONST TOOL_OPTION  *Option,
  IN  UINT64             Value,
  OUT TOOL_OPTIONS       *Options
  )
{
  UINT8  *Field;

  Field = (UINT8 *)Options + Option->ValueOffset;
  if (Option->ValueSize == sizeof (UINT8)) {
    *Field = (UINT8)Value;
  } else if (Option->ValueSize == sizeof (UINT32)) {
    *(UINT32 *)Field = (UINT32)Value;
  } else {
    *(UINT64 *)Field = Value;
  }
}

/**
  Takes the options out of the command line and keeps the rest in order.

  @param[in]  Argc     The number of arguments, the tool's own name first.
  @param[in]  Argv     The arguments.
  @param[out] Options  The options and the positional arguments.

  @retval EFI_SUCCESS            Options is set.
  @retval EFI_INVALID_PARAMETER  An unknown option, a missing or bad option
                                 value, options that exclude each other, or
                                 too many arguments; an error line was
                                 printed.
**/
EFI_STATUS
ParseCommandLine (
  IN  UINTN         Argc,
  IN  CHAR16        **Argv,
  OUT TOOL_OPTIONS  *Options
  )
{
  EFI_STATUS         Status;
  UINTN              Index;
  CONST CHAR16       *Argument;
  CONST TOOL_OPTION  *Option;
  UINT64             Value;

  ZeroMem (Options, sizeof (*Options));

  for (Index = 1; Index < Argc; Index++) {
    Argument = Argv[Index];
    Option   = FindOption (Argument);
    if (Option != NULL) {
      if (Option->ValueName != NULL) {
        if (Index + 1 == Argc) {
          ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s needs a number\n"), Argument);
          return EFI_INVALID_PARAMETER;
        }

        Index++;
        Status = ParseNumber (Argument, Argv[Index], Option->Maximum, &Value);
        if (EFI_ERROR (Status)) {
          return Status;
        }

        StoreOptionValue (Option, Value, Options);
      }

      *(BOOLEAN *)((UINT8 *)Options + Option->FlagOffset) = TRUE;
      Options->Given                                     |= Option->Set;
    } else if (Argument[0] == L'-') {
      ErrorPrint (TEXT16 (L"TessaloranSmiTool: unknown option '%s' (-h lists the options)\n"), Argument);
      return EFI_INVALID_PARAMETER;
    } else if (Options->PositionalCount == TOOL_MAX_POSITIONALS) {
      ErrorPrint (TEXT16 (L"TessaloranSmiTool: too many arguments at '%s'\n"), Argument);
      return EFI_INVALID_PARAMETER;
    } else {
      Options->Positionals[Options->PositionalCount++] = Argument;
    }
  }

  //
  // The communication buffer is a boot service, which code on another
  // processor must not call.
  //
  if (Options->Communication && Options->Route.OnProcessor) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: -c and --cpu exclude each other (--cpu raises the SMI by registers)\n"));
    return EFI_INVALID_PARAMETER;
  }

  Options->Route.Kind = Options->Communication ? SmiRouteCommunication : SmiRouteRegisters;
  return EFI_SUCCESS;
}

/**
  Prints one option's lines under Options in the usage: the option and its
  value's name, then its help from USAGE_HELP_COLUMN on.

  @param[in] Option  An option with help.
**/
STATIC
VOID
PrintOptionUsage (
  IN CONST TOOL_OPTION  *Option
  )
{
  UINTN  Length;
  UINTN  Line;

  Length = 2 + StrLen (Option->Name);
  Print (TEXT16 (L"  %s"), Option->Name);
  if (Option->ValueName != NULL) {
    Length += 1 + StrLen (Option->ValueName);
    Print (TEXT16 (L" %s"), Option->ValueName);
  }

  //
  // An option too long for the column gets one space before its help.
  //
  Print (TEXT16 (L"%s%s\n"), (Length < USAGE_HELP_COLUMN) ? mUsageIndent + Length : TEXT16 (L" "), Option->Help[0]);
  for (Line = 1; (Line < TOOL_OPTION_HELP_LINES) && (Option->Help[Line] != NULL); Line++) {
    Print (TEXT16 (L"%s%s\n"), mUsageIndent, Option->Help[Line]);
  }
}

/**
  Prints the usage text, the options from the table the command line is
  parsed by.
**/
VOID
PrintUsage (
  VOID
  )
{
  UINTN  Index;

  for (Index = 0; Index < ARRAY_SIZE (mUsageBeforeOptions); Index++) {
    Print (TEXT16 (L"%s"), mUsageBeforeOptions[Index]);
  }

  for (Index = 0; Index < ARRAY_SIZE (mOptions); Index++) {
    if (mOptions[Index].Help[0] != NULL) {
      PrintOptionUsage (&mOptions[Index]);
    }
  }

  for (Index = 0; Index < ARRAY_SIZE (mUsageAfterOptions); Index++) {
    Print (TEXT16 (L"%s"), mUsageAfterOptions[Index]);
  }
}
