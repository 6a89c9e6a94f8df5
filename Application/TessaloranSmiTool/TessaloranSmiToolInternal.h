/** @file
  Private definitions of the Tessaloran SMI tool: the SMI function call, the
  routes it can take into SMM, and what its sources share; the raising
  routine has a header of its own, RaiseSmiFunction.h.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef TESSALORAN_SMI_TOOL_INTERNAL_H_
#define TESSALORAN_SMI_TOOL_INTERNAL_H_

//
// C linkage for the EDK II headers (Docs/Review.md: where C++ departs).
//
extern "C" {
#include <PiDxe.h>
#include <Guid/FpConfigVariable.h>
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Protocol/MmCommunication2.h>
#include <Protocol/MpService.h>
#include <Protocol/ShellParameters.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/FpConfigRecordLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <TessaloranSmiFunctions.h>
}

#include "RaiseSmiFunction.h"

//
// UEFI strings from C++ wide literals (Docs/Review.md: where C++ departs).
//
static_assert (sizeof (wchar_t) == sizeof (CHAR16), "UEFI builds use a two-byte wchar_t");

#define TEXT16(Literal)  ((CONST CHAR16 *)(Literal))

#define SECURITY_STATUS_NAME_TEXT  TEXT16 (SECURITY_STATUS_VARIABLE_NAME)
#define FP_CONFIG_NAME_TEXT        TEXT16 (FP_CONFIG_VARIABLE_NAME)

///
/// How a call reaches SMM.
///
typedef enum {
  SmiRouteRegisters,      ///< Register convention, software SMI on the APM port.
  SmiRouteCommunication   ///< EFI_MM_COMMUNICATION2_PROTOCOL with an SMI_FUNCTION_COMMUNICATE buffer.
} SMI_ROUTE_KIND;

typedef struct {
  SMI_ROUTE_KIND    Kind;
  BOOLEAN           OnProcessor;      ///< Raise from ProcessorNumber rather than from this processor.
  UINTN             ProcessorNumber;  ///< EFI_MP_SERVICES_PROTOCOL processor number.
} SMI_ROUTE;

///
/// One SMI function call and its answer.
///
typedef struct {
  UINT64        FunctionNumber;
  UINT32        Argument;
  UINT32        Result;   ///< In: the incoming Result word. Out: the answer.
  EFI_STATUS    Status;   ///< Out: the call's own status, as the dispatcher hands it back.
} SMI_FUNCTION_CALL;

//
// Options, as a set, for the commands that accept them.
//
constexpr UINT32  TOOL_OPTION_ROUTE     = BIT0;   ///< -c, --cpu
constexpr UINT32  TOOL_OPTION_PROVISION = BIT1;   ///< --encoding, --secondary, --force
constexpr UINT32  TOOL_OPTION_SHOW_KEY  = BIT2;   ///< --show-key

///
/// What the command line asked for, after the options were taken out.
///
#define TOOL_MAX_POSITIONALS  4

typedef struct {
  BOOLEAN         Help;             ///< -?, -h or --help.
  BOOLEAN         Communication;    ///< -c: Route.Kind is SmiRouteCommunication.
  SMI_ROUTE       Route;            ///< --cpu N sets OnProcessor and ProcessorNumber.
  BOOLEAN         EncodingGiven;
  UINT8           Encoding;
  BOOLEAN         Secondary;
  BOOLEAN         Force;
  BOOLEAN         ShowKey;
  UINT32          Given;            ///< The TOOL_OPTION_* set that was given.
  UINTN           PositionalCount;
  CONST CHAR16    *Positionals[TOOL_MAX_POSITIONALS];
} TOOL_OPTIONS;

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
  );

/**
  Prints the usage text, the options from the table the command line is
  parsed by.
**/
VOID
PrintUsage (
  VOID
  );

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
EFI_STATUS
ParseNumber (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  IN  UINT64        Maximum,
  OUT UINT64        *Value
  );

/**
  Reads a KEY or ARG argument: a 32-bit word, in hexadecimal after 0x, or a
  single decimal digit.

  @param[in]  What  The argument's name, for the error line.
  @param[in]  Text  The argument.
  @param[out] Word  The word.

  @retval EFI_SUCCESS            Word is set.
  @retval EFI_INVALID_PARAMETER  Text is no 32-bit number, or has no radix; an
                                 error line was printed.
**/
EFI_STATUS
ParseWord (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  OUT UINT32        *Word
  );

/**
  Calls one SMI function along a route.

  @param[in]      Route  How the call reaches SMM.
  @param[in, out] Call   The call; Result and Status are set when it was answered.

  @retval EFI_SUCCESS      The call was answered; Call->Status holds its status.
  @retval EFI_NO_RESPONSE  The SMI returned with nobody having answered.
  @retval Others           The route could not be taken (a missing protocol, a
                           processor that could not be started, a refused
                           communication buffer); an error line was printed.
**/
EFI_STATUS
CallSmiFunction (
  IN     CONST SMI_ROUTE    *Route,
  IN OUT SMI_FUNCTION_CALL  *Call
  );

/**
  Prints the answer of one call on one line.

  @param[in] Call  An answered call.
**/
VOID
PrintSmiAnswer (
  IN CONST SMI_FUNCTION_CALL  *Call
  );

/**
  Prints both variables, decoded, one line each.

  @param[in] ShowKey  Also print the lock key and the record's bytes.

  @retval EFI_SUCCESS  Both variables were read or found missing.
  @retval Others       A variable could not be read.
**/
EFI_STATUS
ShowVariables (
  IN BOOLEAN  ShowKey
  );

/**
  Creates both variables for a test board.

  @param[in] SecurityStatus  The security status byte.
  @param[in] Locked          Create the record locked with Key.
  @param[in] Key             The lock key, in plain form.
  @param[in] Options         Encoding, Secondary and Force.

  @retval EFI_SUCCESS          Both variables were written.
  @retval EFI_ACCESS_DENIED    A variable exists and Force was not given.
  @retval EFI_WRITE_PROTECTED  A variable that exists is read-only outside SMM;
                               nothing was written.
  @retval Others               The variable service refused a read or a write.
**/
EFI_STATUS
ProvisionVariables (
  IN UINT8               SecurityStatus,
  IN BOOLEAN             Locked,
  IN UINT32              Key,
  IN CONST TOOL_OPTIONS  *Options
  );

//
// Enough for either variable and for a record longer than six bytes, so
// that its true size is shown.
//
constexpr UINTN  VARIABLE_READ_SIZE = 64;

/**
  Reads one variable into a buffer of VARIABLE_READ_SIZE bytes.

  @param[in]  Name        The variable name.
  @param[in]  Guid        The vendor GUID.
  @param[out] Attributes  The attributes.
  @param[out] DataSize    The size of the data.
  @param[out] Data        VARIABLE_READ_SIZE bytes, zeroed past the data.

  @return The status of GetVariable: EFI_SUCCESS, EFI_NOT_FOUND,
          EFI_BUFFER_TOO_SMALL (DataSize and Attributes are still set), or an
          error of the variable service.
**/
EFI_STATUS
ReadServiceVariable (
  IN  CONST CHAR16  *Name,
  IN  EFI_GUID      *Guid,
  OUT UINT32        *Attributes,
  OUT UINTN         *DataSize,
  OUT UINT8         *Data
  );

/**
  Prints bytes as one hexadecimal word, first byte first.

  @param[in] Data  The bytes.
  @param[in] Size  The number of bytes.
**/
VOID
PrintBytes (
  IN CONST UINT8  *Data,
  IN UINTN        Size
  );

/**
  Prints the record's Flags byte decoded: LOCKED, SECONDARY, further bits in
  hexadecimal, or NONE.

  @param[in] Flags  The Flags byte.
**/
VOID
PrintRecordFlags (
  IN UINT8  Flags
  );

/**
  Prints the record's Encoding byte decoded.

  @param[in] Encoding  The Encoding byte.
**/
VOID
PrintRecordEncoding (
  IN UINT8  Encoding
  );

#endif
