/** @file
  Private definitions of the SMI function dispatcher: the function table, the
  shared dispatch routine, and the adapters that bring calls to it from a
  CPU's registers or from a communication buffer.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMI_FUNCTION_DISPATCHER_H_
#define SMI_FUNCTION_DISPATCHER_H_

//
// The library and protocol headers declare C symbols; without the linkage
// block a C++ source would refer to mangled names and fail to link.
//
extern "C" {
#include <PiMm.h>
#include <Protocol/SmmCpu.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Library/ApmSmiSourceLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/MmServicesTableLib.h>
}

//
// The number of registrations the dispatcher holds. The table is fixed: an
// SMM driver allocates nothing once it runs SMIs.
//
constexpr UINTN  SMI_FUNCTION_TABLE_SIZE = 32;

//
// The table's index: a function number's low bits pick a slot, and a taken
// slot holds its row plus one; a number whose slot is taken by another goes
// to the next free one. With more slots than rows a free slot always ends
// the search, so a lookup takes the same steps whatever row the number has,
// and at most one step a row however the caller chooses the number.
//
constexpr UINTN  SMI_FUNCTION_INDEX_SIZE = 64;
constexpr UINTN  SMI_FUNCTION_INDEX_MASK = SMI_FUNCTION_INDEX_SIZE - 1;

static_assert ((SMI_FUNCTION_INDEX_SIZE & SMI_FUNCTION_INDEX_MASK) == 0, "the index's slots are picked by a mask");
static_assert (SMI_FUNCTION_INDEX_SIZE > SMI_FUNCTION_TABLE_SIZE, "a free slot ends every lookup");
static_assert (SMI_FUNCTION_TABLE_SIZE < MAX_UINT8, "a slot holds its row plus one in a byte");
static_assert (SMI_FUNCTION_APM_CONTROL_PORT == APM_SMI_SOURCE_CONTROL_PORT, "ApmSmiSourceLib speaks of the dispatcher's port");

///
/// One registration: a function number and its handler.
///
typedef struct {
  UINTN                   FunctionNumber;
  SMI_FUNCTION_HANDLER    Handler;
} SMI_FUNCTION_REGISTRATION;

extern SMI_FUNCTION_DISPATCH_PROTOCOL  mSmiFunctionDispatch;
extern SMI_FUNCTION_REGISTRATION       mSmiFunctionTable[SMI_FUNCTION_TABLE_SIZE];
extern UINTN                           mSmiFunctionCount;
extern UINT8                           mSmiFunctionIndex[SMI_FUNCTION_INDEX_SIZE];
extern BOOLEAN                         mSmiFunctionTableClosed;
extern EFI_SMM_CPU_PROTOCOL            *mSmmCpu;

/**
  Finds a function number's slot in the table's index: the slot that holds
  the number's row, or the free slot that ends the search when the number
  has none, which is where its registration goes. Inline, since both the
  lookup of every call and the registration search the index this way.

  @param[in] FunctionNumber  The SMI function number.

  @return The slot's position in mSmiFunctionIndex; the slot is 0 when the
          number is not registered.
**/
STATIC inline
UINTN
EFIAPI
FindSmiFunctionSlot (
  IN UINTN  FunctionNumber
  )
{
  UINTN  Slot;

  for (Slot = FunctionNumber & SMI_FUNCTION_INDEX_MASK; mSmiFunctionIndex[Slot] != 0; Slot = (Slot + 1) & SMI_FUNCTION_INDEX_MASK) {
    if (mSmiFunctionTable[(UINTN)mSmiFunctionIndex[Slot] - 1].FunctionNumber == FunctionNumber) {
      break;
    }
  }

  return Slot;
}

//
// The dispatcher's own routines are EFIAPI, as the handlers that the MM
// core calls are. Under GCC a routine of the Microsoft calling convention
// that calls one of the System V convention must keep xmm6-xmm15 and RSI
// and RDI across the call, which costs every SMI some 24 instructions in
// each handler; with one convention throughout, none.
//

/**
  Registers a handler for an SMI function number.

  @param[in] This            The dispatcher interface.
  @param[in] FunctionNumber  The SMI function number the handler serves.
  @param[in] Handler         The handler.

  @retval EFI_SUCCESS            The handler is registered.
  @retval EFI_INVALID_PARAMETER  This or Handler is NULL.
  @retval EFI_ACCESS_DENIED      SMM is locked; the table takes no new handler.
  @retval EFI_ALREADY_STARTED    A handler is already registered for
                                 FunctionNumber; it stays registered.
  @retval EFI_OUT_OF_RESOURCES   The table is full.
**/
EFI_STATUS
EFIAPI
SmiFunctionRegister (
  IN SMI_FUNCTION_DISPATCH_PROTOCOL  *This,
  IN UINTN                           FunctionNumber,
  IN SMI_FUNCTION_HANDLER            Handler
  );

/**
  Notification of gEfiSmmReadyToLockProtocolGuid: closes the table, as
  SmmLockBox closes its save service.

  @param[in] Protocol   The protocol's GUID.
  @param[in] Interface  NULL.
  @param[in] Handle     The handle the protocol was installed on.

  @retval EFI_SUCCESS  Always.
**/
EFI_STATUS
EFIAPI
SmiFunctionReadyToLockNotify (
  IN CONST EFI_GUID  *Protocol,
  IN VOID            *Interface,
  IN EFI_HANDLE      Handle
  );

/**
  Serves one SMI function call: the routine every way in ends at.

  Each way in has already copied the call's block onto the SMRAM stack, and
  the handler works on that copy, never on the caller's memory; the way in
  hands back only its Result word.

  @param[in]      FunctionNumber  The SMI function number.
  @param[in, out] Parameters      The way in's copy of the call's parameter
                                  block, in SMRAM. On return Result holds the
                                  handler's answer, or is unchanged when no
                                  handler ran.

  @retval EFI_NOT_FOUND        No handler is registered for FunctionNumber.
  @retval EFI_ALREADY_STARTED  A handler is running; this call was not served.
  @retval Others               The handler's status.
**/
EFI_STATUS
EFIAPI
DispatchSmiFunction (
  IN     UINTN                    FunctionNumber,
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

/**
  Serves the call a CPU holds, if it claims one, and answers the CPU: the
  call signature in RBX and the software SMI value in AL claim a call; RCX
  is then the function number, RDX the Argument (bits 31:0) and the incoming
  Result (bits 63:32). RAX takes the Result word, RBX the status. Each
  register is read once.

  @param[in] CpuIndex  The CPU's index in the save state, below
                       gMmst->NumberOfCpus.

  @retval TRUE   The CPU claims a call, and was answered unless its RCX or
                 RDX could not be read.
  @retval FALSE  It claims none, or its RBX or RAX could not be read;
                 nothing of it was written.
**/
BOOLEAN
EFIAPI
ServeCpu (
  IN UINTN  CpuIndex
  );

/**
  Finds the CPU that raised an SMI function call among several and serves
  it.

  Where a save state's I/O record names the CPU that wrote the APM control
  port, only that CPU is looked at. Where none is named, every CPU is looked
  at, and a call is served only when exactly one CPU claims it; when more
  than one does, each is answered with EFI_ACCESS_DENIED and no handler
  runs.

  @retval TRUE   A CPU raised a call, and each CPU that claimed one was
                 answered.
  @retval FALSE  No CPU raised a call.
**/
BOOLEAN
EFIAPI
ServeCallOfEveryCpu (
  VOID
  );

/**
  Finds the CPU that raised an SMI function call and serves it.

  Where a save state's I/O record names the CPU that wrote the APM control
  port, only that CPU is looked at. Where none is named, a call is served
  only when exactly one CPU claims it; when more than one does, each is
  answered with EFI_ACCESS_DENIED and no handler runs.

  @retval TRUE   A CPU raised a call, and each CPU that claimed one was
                 answered.
  @retval FALSE  No CPU raised a call.
**/
BOOLEAN
EFIAPI
ServeRaisedCall (
  VOID
  );

/**
  Root SMI handler: serves calls raised on the APM control port when the
  platform has no software SMI dispatcher.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         NULL for a root handler.
  @param[in, out] CommBuffer      NULL for a root handler.
  @param[in, out] CommBufferSize  NULL for a root handler.

  @retval EFI_SUCCESS                         The SMI was a call and was answered.
  @retval EFI_WARN_INTERRUPT_SOURCE_QUIESCED  The SMI is not a call; another
                                              handler owns it.
**/
EFI_STATUS
EFIAPI
ApmControlRootHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  );

/**
  Software SMI dispatch child: serves calls raised with the dispatcher's
  software SMI value, from the CPU the dispatch context names.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         The EFI_SMM_SW_REGISTER_CONTEXT of the registration.
  @param[in, out] CommBuffer      The EFI_SMM_SW_CONTEXT of this SMI.
  @param[in, out] CommBufferSize  The size of CommBuffer.

  @retval EFI_SUCCESS  Always; a CPU without the call signature is not answered.
**/
EFI_STATUS
EFIAPI
SwDispatchCallHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  );

/**
  GUID-keyed SMI handler for gSmiFunctionCommunicationGuid: serves a call
  carried in an MM communication buffer.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         Not used.
  @param[in, out] CommBuffer      The SMI_FUNCTION_COMMUNICATE payload.
  @param[in, out] CommBufferSize  In: the payload's size. Out: the size of the
                                  answer, 0 when the buffer was refused.

  @retval EFI_SUCCESS  Always, as the SMM core expects of a GUID-keyed handler;
                       the call's own status travels in ReturnStatus.
**/
EFI_STATUS
EFIAPI
CommunicationCallHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  );

/**
  Opens the ways in and publishes SMI_FUNCTION_DISPATCH_PROTOCOL: the
  start-up that the entry points of both module flavours share.

  @retval EFI_SUCCESS  The dispatcher is published and serves calls.
  @retval Others       The status of the failed lookup or registration.
**/
EFI_STATUS
EFIAPI
InitializeSmiFunctionDispatcher (
  VOID
  );

/**
  Tells whether a communication buffer as the MM core hands it to a
  GUID-keyed handler may be used: the check differs between the SMM core,
  which hands over the caller's buffer, and a Standalone MM core, which hands
  over its own copy in MMRAM.

  @param[in] Buffer  The start of the buffer.
  @param[in] Length  The buffer's size in bytes.

  @retval TRUE   The buffer may be read and written.
  @retval FALSE  It may not; the call is refused.
**/
BOOLEAN
EFIAPI
IsCommunicationBufferValid (
  IN EFI_PHYSICAL_ADDRESS  Buffer,
  IN UINT64                Length
  );

#endif
