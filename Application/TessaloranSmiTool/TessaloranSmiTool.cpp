/** @file
  Tessaloran SMI tool: a UEFI Shell application that raises the SMI
  functions of the Tessaloran SMI services, prints their answers, and reads
  or creates the two variables the services keep.

  Caution: the command line is outside input. Every number is checked for
  its digits and its range before it is used, and each option is refused by
  the commands it does not belong to.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

//
// Options, as a set, for the commands that accept them.
//
constexpr UINT32  TOOL_OPTION_ROUTE     = BIT0;   ///< -c, --cpu
constexpr UINT32  TOOL_OPTION_PROVISION = BIT1;   ///< --encoding, --secondary, --force
constexpr UINT32  TOOL_OPTION_SHOW_KEY  = BIT2;   ///< --show-key

typedef
EFI_STATUS
(*TOOL_COMMAND_HANDLER)(
  IN CONST TOOL_OPTIONS  *Options
  );

typedef struct {
  CONST CHAR16            *Name;
  UINTN                   MinimumArguments;   ///< Positionals after the command name.
  UINTN                   MaximumArguments;
  UINT32                  AcceptedOptions;    ///< TOOL_OPTION_* set.
  TOOL_COMMAND_HANDLER    Handler;
} TOOL_COMMAND;

//
// UefiLib prints at most PcdUefiLibMaxPrintBufferSize characters a call
// (320 by default): the text goes out a line at a time.
//
STATIC CONST CHAR16  *CONST  mUsage[] = {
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
  TEXT16 (L"Options:\n"),
  TEXT16 (L"  -c        call through the MM communication buffer rather than by the\n"),
  TEXT16 (L"            dispatcher's register convention (software SMI on the APM port)\n"),
  TEXT16 (L"  --cpu N   raise the SMI from processor N (register convention; processor\n"),
  TEXT16 (L"            numbers as EFI_MP_SERVICES_PROTOCOL counts them, 0 the BSP)\n"),
  TEXT16 (L"  -h        this text (for -? the shell shows TessaloranSmiTool.man)\n"),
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

/**
  Tells whether a character is a digit in base 10 or base 16.

  @param[in] Char  The character.
  @param[in] Hex   Accept hexadecimal digits.

  @retval TRUE   Char is a digit.
  @retval FALSE  It is not.
**/
STATIC
BOOLEAN
IsDigitCharacter (
  IN CHAR16   Char,
  IN BOOLEAN  Hex
  )
{
  if ((Char >= L'0') && (Char <= L'9')) {
    return TRUE;
  }

  return (BOOLEAN)(Hex && (((Char >= L'a') && (Char <= L'f')) || ((Char >= L'A') && (Char <= L'F'))));
}

/**
  Reads a command-line number: decimal, or hexadecimal after 0x, nothing
  else around it.

  @param[in]  What     The argument's name, for the error line.
  @param[in]  Text     The argument.
  @param[in]  Maximum  The largest value accepted.
  @param[out] Value    The number.

  @retval EFI_SUCCESS            Value is set.
  @retval EFI_INVALID_PARAMETER  Text is no number in range; an error line was printed.
**/
STATIC
EFI_STATUS
ParseNumber (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  IN  UINT64        Maximum,
  OUT UINT64        *Value
  )
{
  EFI_STATUS    Status;
  BOOLEAN       Hex;
  CONST CHAR16  *Digits;
  CONST CHAR16  *Walker;
  CHAR16        *End;

  Hex    = (BOOLEAN)((Text[0] == L'0') && ((Text[1] == L'x') || (Text[1] == L'X')));
  Digits = Hex ? Text + 2 : Text;
  Status = (*Digits == L'\0') ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  for (Walker = Digits; !EFI_ERROR (Status) && (*Walker != L'\0'); Walker++) {
    if (!IsDigitCharacter (*Walker, Hex)) {
      Status = EFI_INVALID_PARAMETER;
    }
  }

  if (!EFI_ERROR (Status)) {
    Status = Hex ? StrHexToUint64S (Digits, &End, Value) : StrDecimalToUint64S (Digits, &End, Value);
  }

  if (EFI_ERROR (Status) || (*Value > Maximum)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s '%s' is not a number from 0 to 0x%lx\n"), What, Text, Maximum);
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

/**
  Calls one SMI function along the options' route and prints its answer.

  @param[in] Options         The options.
  @param[in] FunctionNumber  The function.
  @param[in] Argument        The Argument word.
  @param[in] Result          The incoming Result word.

  @return The call's status, or the failing status of the route.
**/
STATIC
EFI_STATUS
RunSmiFunction (
  IN CONST TOOL_OPTIONS  *Options,
  IN UINT64              FunctionNumber,
  IN UINT32              Argument,
  IN UINT32              Result
  )
{
  EFI_STATUS         Status;
  SMI_FUNCTION_CALL  Call;

  Call.FunctionNumber = FunctionNumber;
  Call.Argument       = Argument;
  Call.Result         = Result;
  Call.Status         = EFI_NO_RESPONSE;

  Status = CallSmiFunction (&Options->Route, &Call);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  PrintSmiAnswer (&Call);
  return Call.Status;
}

/**
  Reads a KEY or ARG argument: a 32-bit word, in hexadecimal after 0x, or a
  single decimal digit.

  A key is never shown back (record hides it), so a number that reads
  differently in decimal and in hexadecimal is refused rather than guessed:
  "lock 12345678" would otherwise set the key 0x00BC614E without a word.

  @param[in]  What  The argument's name, for the error line.
  @param[in]  Text  The argument.
  @param[out] Word  The word.

  @retval EFI_SUCCESS            Word is set.
  @retval EFI_INVALID_PARAMETER  Text is no 32-bit number, or has no radix; an
                                 error line was printed.
**/
STATIC
EFI_STATUS
ParseWord (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  OUT UINT32        *Word
  )
{
  EFI_STATUS  Status;
  UINT64      Value;
  BOOLEAN     Hex;

  Value  = 0;
  Status = ParseNumber (What, Text, MAX_UINT32, &Value);
  Hex    = (BOOLEAN)((Text[0] == L'0') && ((Text[1] == L'x') || (Text[1] == L'X')));
  if (!EFI_ERROR (Status) && !Hex && (StrLen (Text) > 1)) {
    ErrorPrint (
      TEXT16 (
        L"TessaloranSmiTool: %s '%s' has no radix: write it in hexadecimal after 0x"
        L" (0x%s; the decimal %s is 0x%08x)\n"
        ),
      What,
      Text,
      Text,
      Text,
      (UINT32)Value
      );
    Status = EFI_INVALID_PARAMETER;
  }

  *Word = (UINT32)Value;
  return Status;
}

/**
  Reads a KEY argument.

  @param[in]  Text  The argument.
  @param[out] Key   The key.

  @retval EFI_SUCCESS            Key is set.
  @retval EFI_INVALID_PARAMETER  Text is no 32-bit number, or has no radix.
**/
STATIC
EFI_STATUS
ParseKey (
  IN  CONST CHAR16  *Text,
  OUT UINT32        *Key
  )
{
  return ParseWord (TEXT16 (L"KEY"), Text, Key);
}

/**
  Asks whether the lock is set: query.

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunQuery (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  return RunSmiFunction (Options, SMI_FUNCTION_QUERY_LOCK, 0, 0);
}

/**
  Calls a function whose Argument is the key on the command line: the
  common part of lock KEY and unlock KEY.

  @param[in] Options         The options and the positional arguments.
  @param[in] FunctionNumber  The function to call with the key.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad key.
**/
STATIC
EFI_STATUS
RunKeyedFunction (
  IN CONST TOOL_OPTIONS  *Options,
  IN UINT64              FunctionNumber
  )
{
  EFI_STATUS  Status;
  UINT32      Key;

  Status = ParseKey (Options->Positionals[1], &Key);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return RunSmiFunction (Options, FunctionNumber, Key, 0);
}

/**
  Sets the lock with a key: lock KEY.

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunLock (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  return RunKeyedFunction (Options, SMI_FUNCTION_SET_LOCK);
}

/**
  Releases the lock with a key: unlock KEY.

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunUnlock (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  return RunKeyedFunction (Options, SMI_FUNCTION_RELEASE_LOCK);
}

/**
  Sets or clears the secondary flag: secondary set|clear.

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunSecondary (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  if (StrCmp (Options->Positionals[1], TEXT16 (L"set")) == 0) {
    return RunSmiFunction (Options, SMI_FUNCTION_SET_SECONDARY_FLAG, 0, 0);
  }

  if (StrCmp (Options->Positionals[1], TEXT16 (L"clear")) == 0) {
    return RunSmiFunction (Options, SMI_FUNCTION_CLEAR_SECONDARY_FLAG, 0, 0);
  }

  ErrorPrint (TEXT16 (L"TessaloranSmiTool: secondary: '%s' is neither set nor clear\n"), Options->Positionals[1]);
  return EFI_INVALID_PARAMETER;
}

/**
  Calls any function number: raw FN [ARG [RESULT]].

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunRaw (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  EFI_STATUS  Status;
  UINT64      FunctionNumber;
  UINT32      Argument;
  UINT64      Result;

  Argument = 0;
  Result   = 0;
  Status   = ParseNumber (TEXT16 (L"FN"), Options->Positionals[1], MAX_UINT64, &FunctionNumber);
  if (!EFI_ERROR (Status) && (Options->PositionalCount > 2)) {
    Status = ParseWord (TEXT16 (L"ARG"), Options->Positionals[2], &Argument);
  }

  if (!EFI_ERROR (Status) && (Options->PositionalCount > 3)) {
    Status = ParseNumber (TEXT16 (L"RESULT"), Options->Positionals[3], MAX_UINT32, &Result);
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  return RunSmiFunction (Options, FunctionNumber, Argument, (UINT32)Result);
}

/**
  Reads and decodes both variables: record [--show-key].

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunRecord (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  return ShowVariables (Options->ShowKey);
}

/**
  Creates both variables: provision STATUS [KEY].

  @param[in] Options  The options and the positional arguments.

  @return The status of the call, or EFI_INVALID_PARAMETER for a bad argument.
**/
STATIC
EFI_STATUS
RunProvision (
  IN CONST TOOL_OPTIONS  *Options
  )
{
  EFI_STATUS  Status;
  UINT64      SecurityStatus;
  UINT32      Key;

  Key    = 0;
  Status = ParseNumber (TEXT16 (L"STATUS"), Options->Positionals[1], MAX_UINT8, &SecurityStatus);
  if (!EFI_ERROR (Status) && (Options->PositionalCount > 2)) {
    Status = ParseKey (Options->Positionals[2], &Key);
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  return ProvisionVariables ((UINT8)SecurityStatus, (BOOLEAN)(Options->PositionalCount > 2), Key, Options);
}

STATIC CONST TOOL_COMMAND  mCommands[] = {
  { TEXT16 (L"query"),     0, 0, TOOL_OPTION_ROUTE,     RunQuery     },
  { TEXT16 (L"lock"),      1, 1, TOOL_OPTION_ROUTE,     RunLock      },
  { TEXT16 (L"unlock"),    1, 1, TOOL_OPTION_ROUTE,     RunUnlock    },
  { TEXT16 (L"secondary"), 1, 1, TOOL_OPTION_ROUTE,     RunSecondary },
  { TEXT16 (L"raw"),       1, 3, TOOL_OPTION_ROUTE,     RunRaw       },
  { TEXT16 (L"record"),    0, 0, TOOL_OPTION_SHOW_KEY,  RunRecord    },
  { TEXT16 (L"provision"), 1, 2, TOOL_OPTION_PROVISION, RunProvision }
};

/**
  Takes the options out of the command line and keeps the rest in order.

  @param[in]  Argc     The number of arguments, the tool's own name first.
  @param[in]  Argv     The arguments.
  @param[out] Options  The options and the positional arguments.
  @param[out] Given    The TOOL_OPTION_* set that was given.
  @param[out] Help     -?, -h or --help was given.

  @retval EFI_SUCCESS            Options is set.
  @retval EFI_INVALID_PARAMETER  An unknown option, a missing or bad option
                                 value, or too many arguments; an error line
                                 was printed.
**/
STATIC
EFI_STATUS
ParseCommandLine (
  IN  UINTN         Argc,
  IN  CHAR16        **Argv,
  OUT TOOL_OPTIONS  *Options,
  OUT UINT32        *Given,
  OUT BOOLEAN       *Help
  )
{
  EFI_STATUS    Status;
  UINTN         Index;
  CONST CHAR16  *Argument;
  UINT64        Value;

  ZeroMem (Options, sizeof (*Options));
  Options->Route.Kind = SmiRouteRegisters;
  *Given              = 0;
  *Help               = FALSE;

  for (Index = 1; Index < Argc; Index++) {
    Argument = Argv[Index];
    //
    // The UEFI Shell never passes an argument that starts with -? on: it
    // runs its help command, which shows TessaloranSmiTool.man. -? stays for
    // callers that start the tool another way; -h always reaches the tool.
    //
    if ((StrCmp (Argument, TEXT16 (L"-?")) == 0) || (StrCmp (Argument, TEXT16 (L"-h")) == 0) ||
        (StrCmp (Argument, TEXT16 (L"--help")) == 0))
    {
      *Help = TRUE;
    } else if (StrCmp (Argument, TEXT16 (L"-c")) == 0) {
      Options->Route.Kind = SmiRouteCommunication;
      *Given             |= TOOL_OPTION_ROUTE;
    } else if ((StrCmp (Argument, TEXT16 (L"--cpu")) == 0) || (StrCmp (Argument, TEXT16 (L"--encoding")) == 0)) {
      if (Index + 1 == Argc) {
        ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s needs a number\n"), Argument);
        return EFI_INVALID_PARAMETER;
      }

      Index++;
      if (StrCmp (Argument, TEXT16 (L"--cpu")) == 0) {
        Status = ParseNumber (Argument, Argv[Index], MAX_UINTN, &Value);
        Options->Route.OnProcessor     = TRUE;
        Options->Route.ProcessorNumber = (UINTN)Value;
        Options->CpuGiven              = TRUE;
        *Given                        |= TOOL_OPTION_ROUTE;
      } else {
        Status                  = ParseNumber (Argument, Argv[Index], MAX_UINT8, &Value);
        Options->EncodingGiven  = TRUE;
        Options->Encoding       = (UINT8)Value;
        *Given                 |= TOOL_OPTION_PROVISION;
      }

      if (EFI_ERROR (Status)) {
        return Status;
      }
    } else if (StrCmp (Argument, TEXT16 (L"--secondary")) == 0) {
      Options->Secondary = TRUE;
      *Given            |= TOOL_OPTION_PROVISION;
    } else if (StrCmp (Argument, TEXT16 (L"--force")) == 0) {
      Options->Force = TRUE;
      *Given        |= TOOL_OPTION_PROVISION;
    } else if (StrCmp (Argument, TEXT16 (L"--show-key")) == 0) {
      Options->ShowKey = TRUE;
      *Given          |= TOOL_OPTION_SHOW_KEY;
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
  if ((Options->Route.Kind == SmiRouteCommunication) && Options->CpuGiven) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: -c and --cpu exclude each other (--cpu raises the SMI by registers)\n"));
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

/**
  Runs the command the positional arguments name.

  @param[in] Options  The options and the positional arguments.
  @param[in] Given    The TOOL_OPTION_* set that was given.

  @return The command's status; EFI_INVALID_PARAMETER for an unknown
          command, a wrong number of arguments or an option the command does
          not take.
**/
STATIC
EFI_STATUS
RunCommand (
  IN CONST TOOL_OPTIONS  *Options,
  IN UINT32              Given
  )
{
  UINTN               Index;
  CONST TOOL_COMMAND  *Command;
  UINTN               Arguments;

  if (Options->PositionalCount == 0) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: no command (-h lists the commands)\n"));
    return EFI_INVALID_PARAMETER;
  }

  Command = NULL;
  for (Index = 0; Index < ARRAY_SIZE (mCommands); Index++) {
    if (StrCmp (Options->Positionals[0], mCommands[Index].Name) == 0) {
      Command = &mCommands[Index];
    }
  }

  if (Command == NULL) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: unknown command '%s' (-h lists the commands)\n"), Options->Positionals[0]);
    return EFI_INVALID_PARAMETER;
  }

  Arguments = Options->PositionalCount - 1;
  if ((Arguments < Command->MinimumArguments) || (Arguments > Command->MaximumArguments)) {
    if (Command->MaximumArguments == 0) {
      ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s takes no argument"), Command->Name);
    } else if (Command->MinimumArguments == Command->MaximumArguments) {
      ErrorPrint (
        TEXT16 (L"TessaloranSmiTool: %s takes %lu argument%s"),
        Command->Name,
        (UINT64)Command->MinimumArguments,
        (Command->MinimumArguments == 1) ? TEXT16 (L"") : TEXT16 (L"s")
        );
    } else {
      ErrorPrint (
        TEXT16 (L"TessaloranSmiTool: %s takes %lu to %lu arguments"),
        Command->Name,
        (UINT64)Command->MinimumArguments,
        (UINT64)Command->MaximumArguments
        );
    }

    ErrorPrint (TEXT16 (L", not %lu (-h shows them)\n"), (UINT64)Arguments);
    return EFI_INVALID_PARAMETER;
  }

  if ((Given & ~Command->AcceptedOptions) != 0) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s does not take the options given (-h shows them)\n"), Command->Name);
    return EFI_INVALID_PARAMETER;
  }

  return Command->Handler (Options);
}

/**
  Entry point of the tool, started by the UEFI Shell.

  @param[in] ImageHandle  The image handle; the shell parameters are on it.
  @param[in] SystemTable  The EFI system table.

  @return The status of the command, as RunCommand describes; the shell
          keeps it in %lasterror%.
**/
EFI_STATUS
EFIAPI
TessaloranSmiToolEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS                     Status;
  EFI_SHELL_PARAMETERS_PROTOCOL  *ShellParameters;
  TOOL_OPTIONS                   Options;
  UINT32                         Given;
  BOOLEAN                        Help;
  UINTN                          Index;

  Status = gBS->HandleProtocol (ImageHandle, &gEfiShellParametersProtocolGuid, (VOID **)&ShellParameters);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: start it from the UEFI Shell (no shell parameters - %r)\n"), Status);
    return Status;
  }

  Status = ParseCommandLine (ShellParameters->Argc, ShellParameters->Argv, &Options, &Given, &Help);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (Help) {
    for (Index = 0; Index < ARRAY_SIZE (mUsage); Index++) {
      Print (TEXT16 (L"%s"), mUsage[Index]);
    }

    return EFI_SUCCESS;
  }

  return RunCommand (&Options, Given);
}
