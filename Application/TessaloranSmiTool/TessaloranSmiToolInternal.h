/** @file
  Private definitions of the Tessaloran SMI tool: the SMI function call, the
  routes it can take into SMM, the raising routine, and the commands.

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

//
// UEFI strings from C++ wide literals (Docs/Review.md: where C++ departs).
//
static_assert (sizeof (wchar_t) == sizeof (CHAR16), "UEFI builds use a two-byte wchar_t");

#define TEXT16(Literal)  ((CONST CHAR16 *)(Literal))

#define SECURITY_STATUS_NAME_TEXT  TEXT16 (SECURITY_STATUS_VARIABLE_NAME)
#define FP_CONFIG_NAME_TEXT        TEXT16 (FP_CONFIG_VARIABLE_NAME)

///
/// The four registers of one call by the dispatcher's register convention
/// (Protocol/SmiFunctionDispatch.h): loaded before the SMI is raised, stored
/// back once it returns. The layout is fixed: the raising routine is written
/// in assembly.
///
typedef struct {
  UINT64    Rax;
  UINT64    Rbx;
  UINT64    Rcx;
  UINT64    Rdx;
} SMI_FUNCTION_REGISTERS;

static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rax) == 0x00, "the raising routine loads RAX from offset 0x00");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rbx) == 0x08, "the raising routine loads RBX from offset 0x08");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rcx) == 0x10, "the raising routine loads RCX from offset 0x10");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rdx) == 0x18, "the raising routine loads RDX from offset 0x18");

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

///
/// What the command line asked for, after the options were taken out.
///
#define TOOL_MAX_POSITIONALS  4

typedef struct {
  SMI_ROUTE       Route;
  BOOLEAN         CpuGiven;
  BOOLEAN         EncodingGiven;
  UINT8           Encoding;
  BOOLEAN         Secondary;
  BOOLEAN         Force;
  BOOLEAN         ShowKey;
  UINTN           PositionalCount;
  CONST CHAR16    *Positionals[TOOL_MAX_POSITIONALS];
} TOOL_OPTIONS;

/**
  Raises one SMI by the register convention, on the processor that calls it.

  Loads RAX, RBX, RCX and RDX from Registers, writes AL to the APM control
  port, and stores the four registers back once the SMI has returned. This
  is the one routine that touches the hardware; each architecture has its
  own source for it.

  The routine has C linkage: the X64 source is assembly.

  @param[in, out] Registers  The registers of the call.
**/
extern "C"
VOID
EFIAPI
RaiseSmiFunction (
  IN OUT SMI_FUNCTION_REGISTERS  *Registers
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

  @retval EFI_SUCCESS        Both variables were written.
  @retval EFI_ACCESS_DENIED  A variable exists and Force was not given.
  @retval Others             The variable service refused a read or a write.
**/
EFI_STATUS
ProvisionVariables (
  IN       UINT8         SecurityStatus,
  IN       BOOLEAN       Locked,
  IN       UINT32        Key,
  IN CONST TOOL_OPTIONS  *Options
  );

#endif
