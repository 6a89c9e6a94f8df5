/** @file
  The register convention of SMI function calls: finding the CPU that raised
  a call, reading its words and answering it.

  Caution: the save states hold what software outside SMM put in the
  registers before the SMI, and any CPU may hold the call signature without
  having written the APM control port. Each register of a CPU is read at
  most once an SMI, into a local; the function number only selects a
  handler, and the two words travel in a block on the SMRAM stack. The save
  state's I/O record is written by the processor itself and is the one
  register no software can forge.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

EFI_SMM_CPU_PROTOCOL  *mSmmCpu;

///
/// A call as a CPU's save state holds it, read once.
///
typedef struct {
  ///
  /// FALSE when RCX or RDX could not be read: the CPU claims a call that
  /// cannot be served or answered.
  ///
  BOOLEAN                    WordsRead;
  UINT64                     FunctionNumber;
  SMI_FUNCTION_PARAMETERS    Parameters;
} SMI_FUNCTION_CPU_CALL;

//
// No CPU: what FindApmControlWriter() returns when no save state names one.
//
constexpr UINTN  NO_CALLING_CPU = MAX_UINTN;

//
// RDX carries the Argument in its low half and the incoming Result above.
//
constexpr UINTN  RDX_RESULT_SHIFT = 32;

//
// ReadCpuCall() and AnswerCpu() are inline so that ServeCpu(), the path of
// every call by registers, reads, serves and answers a CPU in one frame; the
// pass over several CPUs takes copies of its own.
//

/**
  Answers a CPU: RAX takes the Result word, RBX the status of the call, which
  also consumes the call signature.

  @param[in] CpuIndex  The calling CPU's index in the save state.
  @param[in] Result    The Result word.
  @param[in] Status    The status of the call.
**/
STATIC inline
VOID
EFIAPI
AnswerCpu (
  IN UINTN       CpuIndex,
  IN UINT32      Result,
  IN EFI_STATUS  Status
  )
{
  EFI_SMM_CPU_PROTOCOL  *SmmCpu;
  UINT64                Rax;
  UINT64                Rbx;

  //
  // A CPU whose save state cannot be written cannot be answered in any
  // other way either.
  //
  SmmCpu = mSmmCpu;
  Rax    = Result;
  SmmCpu->WriteSaveState (SmmCpu, sizeof (Rax), EFI_SMM_SAVE_STATE_REGISTER_RAX, CpuIndex, &Rax);
  Rbx = (UINT64)Status;
  SmmCpu->WriteSaveState (SmmCpu, sizeof (Rbx), EFI_SMM_SAVE_STATE_REGISTER_RBX, CpuIndex, &Rbx);
}

/**
  Reads the call a CPU holds, each register once: the call signature in RBX
  and the software SMI value in AL claim a call; RCX is then the function
  number, RDX the Argument (bits 31:0) and the incoming Result (bits 63:32).

  @param[in]  CpuIndex  The CPU's index in the save state.
  @param[out] Call      The call's words; WordsRead is FALSE when RCX or RDX
                        could not be read.

  @retval TRUE   The CPU claims a call.
  @retval FALSE  It does not, or its RBX or RAX could not be read.
**/
STATIC inline
BOOLEAN
EFIAPI
ReadCpuCall (
  IN  UINTN                  CpuIndex,
  OUT SMI_FUNCTION_CPU_CALL  *Call
  )
{
  EFI_SMM_CPU_PROTOCOL  *SmmCpu;
  UINT64                Rax;
  UINT64                Rbx;
  UINT64                Rdx;

  SmmCpu = mSmmCpu;
  if (EFI_ERROR (SmmCpu->ReadSaveState (SmmCpu, sizeof (Rbx), EFI_SMM_SAVE_STATE_REGISTER_RBX, CpuIndex, &Rbx)) ||
      (Rbx != SMI_FUNCTION_CALL_SIGNATURE))
  {
    return FALSE;
  }

  if (EFI_ERROR (SmmCpu->ReadSaveState (SmmCpu, sizeof (Rax), EFI_SMM_SAVE_STATE_REGISTER_RAX, CpuIndex, &Rax)) ||
      ((UINT8)Rax != FixedPcdGet8 (PcdSmiFunctionSwSmiValue)))
  {
    return FALSE;
  }

  //
  // The words are looked at only once WordsRead says they were read.
  //
  Call->WordsRead = FALSE;
  if (EFI_ERROR (SmmCpu->ReadSaveState (SmmCpu, sizeof (Call->FunctionNumber), EFI_SMM_SAVE_STATE_REGISTER_RCX, CpuIndex, &Call->FunctionNumber)) ||
      EFI_ERROR (SmmCpu->ReadSaveState (SmmCpu, sizeof (Rdx), EFI_SMM_SAVE_STATE_REGISTER_RDX, CpuIndex, &Rdx)))
  {
    return TRUE;
  }

  Call->Parameters.Argument = (UINT32)Rdx;
  Call->Parameters.Result   = (UINT32)(Rdx >> RDX_RESULT_SHIFT);
  Call->WordsRead           = TRUE;
  return TRUE;
}

/**
  Serves a call read from a CPU's save state and answers the CPU: RAX takes
  the Result word, RBX the status.

  @param[in]      CpuIndex  The calling CPU's index in the save state.
  @param[in, out] Call      The call, as ReadCpuCall() read it; the handler
                            works on its parameter block.
**/
STATIC
VOID
EFIAPI
ServeCpuCall (
  IN     UINTN                  CpuIndex,
  IN OUT SMI_FUNCTION_CPU_CALL  *Call
  )
{
  EFI_STATUS  Status;

  if (!Call->WordsRead) {
    return;
  }

  Status = DispatchSmiFunction ((UINTN)Call->FunctionNumber, &Call->Parameters);
  AnswerCpu (CpuIndex, Call->Parameters.Result, Status);
}

/**
  Refuses a call with EFI_ACCESS_DENIED, handing the CPU its own Result word
  back unchanged.

  @param[in] CpuIndex  The CPU's index in the save state.
  @param[in] Call      The call, as ReadCpuCall() read it.
**/
STATIC
VOID
EFIAPI
RefuseCpuCall (
  IN UINTN                        CpuIndex,
  IN CONST SMI_FUNCTION_CPU_CALL  *Call
  )
{
  if (Call->WordsRead) {
    AnswerCpu (CpuIndex, Call->Parameters.Result, EFI_ACCESS_DENIED);
  }
}

/**
  Finds the CPU whose save state records that its SMI was raised by its own
  write of the software SMI value to the APM control port.

  Processors that keep an I/O record fill it for an SMI that an IN or OUT
  instruction raised; others, and QEMU, report none (EFI_NOT_FOUND).

  @return The one CPU named, or NO_CALLING_CPU when no CPU, or more than one,
          is named.
**/
STATIC
UINTN
EFIAPI
FindApmControlWriter (
  VOID
  )
{
  UINTN                       CpuIndex;
  UINTN                       Writer;
  UINTN                       WriterCount;
  EFI_SMM_SAVE_STATE_IO_INFO  IoInfo;

  Writer      = NO_CALLING_CPU;
  WriterCount = 0;
  for (CpuIndex = 0; CpuIndex < gMmst->NumberOfCpus; CpuIndex++) {
    if (EFI_ERROR (mSmmCpu->ReadSaveState (mSmmCpu, sizeof (IoInfo), EFI_SMM_SAVE_STATE_REGISTER_IO, CpuIndex, &IoInfo))) {
      continue;
    }

    if ((IoInfo.IoType == EFI_SMM_SAVE_STATE_IO_TYPE_OUTPUT) &&
        (IoInfo.IoPort == SMI_FUNCTION_APM_CONTROL_PORT) &&
        ((UINT8)IoInfo.IoData == FixedPcdGet8 (PcdSmiFunctionSwSmiValue)))
    {
      Writer = CpuIndex;
      WriterCount++;
    }
  }

  return (WriterCount == 1) ? Writer : NO_CALLING_CPU;
}

/**
  Serves the call a CPU holds, if it claims one, and answers the CPU.

  @param[in] CpuIndex  The CPU's index in the save state, below
                       gMmst->NumberOfCpus.

  @retval TRUE   The CPU claims a call, and was answered unless its RCX or
                 RDX could not be read.
  @retval FALSE  It claims none; nothing of it was written.
**/
BOOLEAN
EFIAPI
ServeCpu (
  IN UINTN  CpuIndex
  )
{
  SMI_FUNCTION_CPU_CALL  Call;

  if (!ReadCpuCall (CpuIndex, &Call)) {
    return FALSE;
  }

  ServeCpuCall (CpuIndex, &Call);
  return TRUE;
}

/**
  Finds the CPU that raised an SMI function call among several and serves
  it.

  Where a save state's I/O record names the CPU that wrote the APM control
  port, only that CPU is looked at: what other CPUs hold in their registers
  is not a call. Where none is named, every CPU is looked at, and a call is
  served only when exactly one CPU claims it; when more than one does, each
  is answered with EFI_ACCESS_DENIED and no handler runs, since serving one
  of them would be a guess.

  @retval TRUE   A CPU raised a call, and each CPU that claimed one was
                 answered.
  @retval FALSE  No CPU raised a call.
**/
BOOLEAN
EFIAPI
ServeCallOfEveryCpu (
  VOID
  )
{
  UINTN                  CpuIndex;
  UINTN                  CallingCpu;
  UINTN                  CallingCpuCount;
  SMI_FUNCTION_CPU_CALL  FirstCall;
  SMI_FUNCTION_CPU_CALL  LaterCall;
  SMI_FUNCTION_CPU_CALL  *Call;

  CallingCpu = FindApmControlWriter ();
  if (CallingCpu != NO_CALLING_CPU) {
    return ServeCpu (CallingCpu);
  }

  //
  // One pass, each CPU's registers read once: the first claim is kept until
  // a second shows that the call must be refused.
  //
  CallingCpuCount = 0;
  Call            = &FirstCall;
  for (CpuIndex = 0; CpuIndex < gMmst->NumberOfCpus; CpuIndex++) {
    if (!ReadCpuCall (CpuIndex, Call)) {
      continue;
    }

    CallingCpuCount++;
    if (CallingCpuCount == 1) {
      CallingCpu = CpuIndex;
      Call       = &LaterCall;
      continue;
    }

    if (CallingCpuCount == 2) {
      DEBUG ((DEBUG_WARN, "%a: more than one CPU claims the call; all are refused\n", gEfiCallerBaseName));
      RefuseCpuCall (CallingCpu, &FirstCall);
    }

    RefuseCpuCall (CpuIndex, &LaterCall);
  }

  if (CallingCpuCount == 0) {
    return FALSE;
  }

  if (CallingCpuCount == 1) {
    ServeCpuCall (CallingCpu, &FirstCall);
  }

  return TRUE;
}

/**
  Finds the CPU that raised an SMI function call and serves it.

  @retval TRUE   A CPU raised a call, and each CPU that claimed one was
                 answered.
  @retval FALSE  No CPU raised a call.
**/
BOOLEAN
EFIAPI
ServeRaisedCall (
  VOID
  )
{
  //
  // With one CPU an I/O record can name that CPU or none, and either way it
  // is the one CPU looked at: its record would change nothing.
  //
  if (gMmst->NumberOfCpus == 1) {
    return ServeCpu (0);
  }

  return ServeCallOfEveryCpu ();
}
