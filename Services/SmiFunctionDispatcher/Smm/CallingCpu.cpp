/** @file
  The register convention of SMI function calls: recognising the CPU that
  raised a call from the save states, reading its words and answering it.

  Caution: the save state holds what the calling CPU put in its registers
  before the SMI, outside SMM's control. Each register is read once into a
  local; the function number only selects a handler, and the two words travel
  in a block on the SMRAM stack.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

EFI_SMM_CPU_PROTOCOL  *mSmmCpu;

/**
  Reads one 64-bit register from a CPU's save state.

  @param[in]  Register  The register.
  @param[in]  CpuIndex  The CPU's index in the save state.
  @param[out] Value     The register's value.

  @retval EFI_SUCCESS  The register was read.
  @retval Others       The save state could not be read.
**/
STATIC
EFI_STATUS
ReadSaveStateRegister (
  IN  EFI_SMM_SAVE_STATE_REGISTER  Register,
  IN  UINTN                        CpuIndex,
  OUT UINT64                       *Value
  )
{
  return mSmmCpu->ReadSaveState (mSmmCpu, sizeof (*Value), Register, CpuIndex, Value);
}

/**
  Writes one 64-bit register to a CPU's save state.

  @param[in] Register  The register.
  @param[in] CpuIndex  The CPU's index in the save state.
  @param[in] Value     The value the CPU finds in the register after the SMI.
**/
STATIC
VOID
WriteSaveStateRegister (
  IN EFI_SMM_SAVE_STATE_REGISTER  Register,
  IN UINTN                        CpuIndex,
  IN UINT64                       Value
  )
{
  //
  // A CPU whose save state cannot be written cannot be answered in any
  // other way either.
  //
  mSmmCpu->WriteSaveState (mSmmCpu, sizeof (Value), Register, CpuIndex, &Value);
}

/**
  Answers a CPU: RAX takes the Result word, RBX the status of the call, which
  also consumes the call signature.

  @param[in] CpuIndex  The calling CPU's index in the save state.
  @param[in] Result    The Result word.
  @param[in] Status    The status of the call.
**/
STATIC
VOID
AnswerCpu (
  IN UINTN       CpuIndex,
  IN UINT32      Result,
  IN EFI_STATUS  Status
  )
{
  WriteSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RAX, CpuIndex, Result);
  WriteSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RBX, CpuIndex, (UINT64)Status);
}

/**
  Tells whether a CPU raised an SMI function call: it holds the call
  signature in RBX and the software SMI value in AL.

  @param[in] CpuIndex  The CPU's index in the save state.

  @retval TRUE   The CPU raised a call.
  @retval FALSE  It did not, or its save state could not be read.
**/
BOOLEAN
IsCallingCpu (
  IN UINTN  CpuIndex
  )
{
  UINT64  Rax;
  UINT64  Rbx;

  if (EFI_ERROR (ReadSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RBX, CpuIndex, &Rbx)) ||
      EFI_ERROR (ReadSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RAX, CpuIndex, &Rax)))
  {
    return FALSE;
  }

  return (BOOLEAN)((Rbx == SMI_FUNCTION_CALL_SIGNATURE) && ((UINT8)Rax == FixedPcdGet8 (PcdSmiFunctionSwSmiValue)));
}

/**
  Reads the parameter block a CPU passed in RDX: Argument in bits 31:0, the
  incoming Result in bits 63:32.

  @param[in]  CpuIndex    The calling CPU's index in the save state.
  @param[out] Parameters  The block.

  @retval EFI_SUCCESS  The block was read.
  @retval Others       The save state could not be read.
**/
STATIC
EFI_STATUS
ReadCallParameters (
  IN  UINTN                    CpuIndex,
  OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  EFI_STATUS  Status;
  UINT64      Rdx;

  Status = ReadSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RDX, CpuIndex, &Rdx);
  if (!EFI_ERROR (Status)) {
    Parameters->Argument = (UINT32)Rdx;
    Parameters->Result   = (UINT32)(Rdx >> 32);
  }

  return Status;
}

/**
  Serves the call a CPU raised, from its save state: the function number from
  RCX, the block from RDX; the answer goes to RAX (Result) and RBX (status).

  @param[in] CpuIndex  The calling CPU's index in the save state.
**/
VOID
ServeCpuCall (
  IN UINTN  CpuIndex
  )
{
  EFI_STATUS               Status;
  UINT64                   FunctionNumber;
  SMI_FUNCTION_PARAMETERS  Parameters;

  if (EFI_ERROR (ReadSaveStateRegister (EFI_SMM_SAVE_STATE_REGISTER_RCX, CpuIndex, &FunctionNumber)) ||
      EFI_ERROR (ReadCallParameters (CpuIndex, &Parameters)))
  {
    return;
  }

  Status = DispatchSmiFunction ((UINTN)FunctionNumber, &Parameters);
  AnswerCpu (CpuIndex, Parameters.Result, Status);
}

/**
  Finds the CPU that raised an SMI function call and serves it; when more than
  one CPU claims the call, answers each with EFI_ACCESS_DENIED and runs no
  handler.

  @retval TRUE   At least one CPU raised a call, and each was answered.
  @retval FALSE  No CPU raised a call.
**/
BOOLEAN
ServeRaisedCall (
  VOID
  )
{
  UINTN                    CpuIndex;
  UINTN                    CallingCpu;
  UINTN                    CallingCpuCount;
  SMI_FUNCTION_PARAMETERS  Parameters;

  CallingCpu      = 0;
  CallingCpuCount = 0;
  for (CpuIndex = 0; CpuIndex < gMmst->NumberOfCpus; CpuIndex++) {
    if (IsCallingCpu (CpuIndex)) {
      CallingCpu = CpuIndex;
      CallingCpuCount++;
    }
  }

  if (CallingCpuCount == 0) {
    return FALSE;
  }

  if (CallingCpuCount == 1) {
    ServeCpuCall (CallingCpu);
    return TRUE;
  }

  //
  // Serving one of them would be a guess: refuse them all, each with its own
  // Result word handed back unchanged.
  //
  for (CpuIndex = 0; CpuIndex < gMmst->NumberOfCpus; CpuIndex++) {
    if (IsCallingCpu (CpuIndex) && !EFI_ERROR (ReadCallParameters (CpuIndex, &Parameters))) {
      AnswerCpu (CpuIndex, Parameters.Result, EFI_ACCESS_DENIED);
    }
  }

  return TRUE;
}
