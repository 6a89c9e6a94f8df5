/** @file
  Tessaloran SMI tool: a UEFI Shell application that raises the SMI
  functions of the Tessaloran SMI services, prints their answers, and reads
  or creates the two variables the services keep. This file holds its entry
  point and its commands.

  Caution: the command line is outside input. CommandLine.cpp takes the
  options out of it; each command is then given only as many arguments as
  it takes and only the options it belongs with, and every number is
  checked for its digits and its range (NumberArgument.cpp) before it is
  used.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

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
  Runs the command the positional arguments name.

  @param[in] Options  The options and the positional arguments.

  @return The command's status; EFI_INVALID_PARAMETER for an unknown
          command, a wrong number of arguments or an option the command does
          not take.
**/
STATIC
EFI_STATUS
RunCommand (
  IN CONST TOOL_OPTIONS  *Options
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

  if ((Options->Given & ~Command->AcceptedOptions) != 0) {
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

  Status = gBS->HandleProtocol (ImageHandle, &gEfiShellParametersProtocolGuid, (VOID **)&ShellParameters);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: start it from the UEFI Shell (no shell parameters - %r)\n"), Status);
    return Status;
  }

  Status = ParseCommandLine (ShellParameters->Argc, ShellParameters->Argv, &Options);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (Options.Help) {
    PrintUsage ();
    return EFI_SUCCESS;
  }

  return RunCommand (&Options);
}
