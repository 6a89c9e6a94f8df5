/** @file
  Raises an SMI function call along one of its two routes: the dispatcher's
  register convention, from this processor or another one, or the MM
  communication buffer.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

//
// The communication buffer: the MM header followed by the call.
//
constexpr UINTN  SMI_COMMUNICATE_BUFFER_SIZE = OFFSET_OF (EFI_MM_COMMUNICATE_HEADER, Data) +
                                               sizeof (SMI_FUNCTION_COMMUNICATE);

/**
  Raises the SMI on the processor that runs it; EFI_MP_SERVICES_PROTOCOL
  calls it on an application processor.

  @param[in, out] Buffer  The SMI_FUNCTION_REGISTERS of the call.
**/
STATIC
VOID
EFIAPI
RaiseSmiFunctionOnProcessor (
  IN OUT VOID  *Buffer
  )
{
  RaiseSmiFunction ((SMI_FUNCTION_REGISTERS *)Buffer);
}

/**
  Raises the registers' SMI on the processor the route names.

  @param[in]      Route      The route; OnProcessor and ProcessorNumber are used.
  @param[in, out] Registers  The registers of the call.

  @retval EFI_SUCCESS  The SMI was raised and returned.
  @retval Others       The processor could not be found or started.
**/
STATIC
EFI_STATUS
RaiseOnProcessor (
  IN     CONST SMI_ROUTE         *Route,
  IN OUT SMI_FUNCTION_REGISTERS  *Registers
  )
{
  EFI_STATUS                Status;
  EFI_MP_SERVICES_PROTOCOL  *MpServices;
  UINTN                     ThisProcessor;

  if (!Route->OnProcessor) {
    RaiseSmiFunction (Registers);
    return EFI_SUCCESS;
  }

  Status = gBS->LocateProtocol (&gEfiMpServiceProtocolGuid, NULL, (VOID **)&MpServices);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: --cpu: no MP services protocol - %r\n"), Status);
    return Status;
  }

  Status = MpServices->WhoAmI (MpServices, &ThisProcessor);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: --cpu: WhoAmI - %r\n"), Status);
    return Status;
  }

  //
  // StartupThisAP refuses the calling processor, so a call "from" it is
  // simply made here.
  //
  if (Route->ProcessorNumber == ThisProcessor) {
    RaiseSmiFunction (Registers);
    return EFI_SUCCESS;
  }

  //
  // Blocking mode: no event, no time-out. The routine touches no service,
  // as code on an application processor must not.
  //
  Status = MpServices->StartupThisAP (
                         MpServices,
                         RaiseSmiFunctionOnProcessor,
                         Route->ProcessorNumber,
                         NULL,
                         0,
                         Registers,
                         NULL
                         );
  if (EFI_ERROR (Status)) {
    ErrorPrint (
      TEXT16 (L"TessaloranSmiTool: --cpu %lu: cannot start the processor - %r\n"),
      (UINT64)Route->ProcessorNumber,
      Status
      );
  }

  return Status;
}

/**
  Calls one SMI function by the register convention.

  @param[in]      Route  The route; the processor to raise the SMI from.
  @param[in, out] Call   The call.

  @retval EFI_SUCCESS      The dispatcher answered.
  @retval EFI_NO_RESPONSE  The signature came back: no SMM code took the call.
  @retval Others           The processor could not be started.
**/
STATIC
EFI_STATUS
CallByRegisters (
  IN     CONST SMI_ROUTE    *Route,
  IN OUT SMI_FUNCTION_CALL  *Call
  )
{
  EFI_STATUS              Status;
  SMI_FUNCTION_REGISTERS  Registers;

  Registers.Rax = FixedPcdGet8 (PcdSmiFunctionSwSmiValue);
  Registers.Rbx = SMI_FUNCTION_CALL_SIGNATURE;
  Registers.Rcx = Call->FunctionNumber;
  Registers.Rdx = LShiftU64 (Call->Result, 32) | Call->Argument;

  Status = RaiseOnProcessor (Route, &Registers);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // The dispatcher consumes the signature by writing the call's status over
  // it; a signature still in RBX means the SMI reached no dispatcher.
  //
  if (Registers.Rbx == SMI_FUNCTION_CALL_SIGNATURE) {
    ErrorPrint (
      TEXT16 (L"TessaloranSmiTool: function 0x%lx: no answer to SMI 0x%02x (no SMI function dispatcher?)\n"),
      Call->FunctionNumber,
      (UINT32)FixedPcdGet8 (PcdSmiFunctionSwSmiValue)
      );
    return EFI_NO_RESPONSE;
  }

  Call->Result = (UINT32)Registers.Rax;
  Call->Status = (EFI_STATUS)Registers.Rbx;
  return EFI_SUCCESS;
}

/**
  Finds a communication buffer that SMM accepts: a large enough region of
  the PI SMM communication region table, or else fresh runtime-services data.

  @param[out] Buffer     The buffer, SMI_COMMUNICATE_BUFFER_SIZE bytes.
  @param[out] Allocated  TRUE when the caller must free Buffer.

  @retval EFI_SUCCESS           Buffer is usable.
  @retval EFI_OUT_OF_RESOURCES  No region is large enough and no pool was left.
**/
STATIC
EFI_STATUS
GetCommunicationBuffer (
  OUT VOID     **Buffer,
  OUT BOOLEAN  *Allocated
  )
{
  EFI_STATUS                               Status;
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE  *RegionTable;
  EFI_MEMORY_DESCRIPTOR                    *Entry;
  UINT32                                   Index;

  *Buffer    = NULL;
  *Allocated = FALSE;

  Status = EfiGetSystemConfigurationTable (&gEdkiiPiSmmCommunicationRegionTableGuid, (VOID **)&RegionTable);
  if (!EFI_ERROR (Status) && (RegionTable != NULL)) {
    Entry = (EFI_MEMORY_DESCRIPTOR *)(RegionTable + 1);
    for (Index = 0; Index < RegionTable->NumberOfEntries; Index++) {
      if ((Entry->Type == EfiConventionalMemory) &&
          (EFI_PAGES_TO_SIZE ((UINTN)Entry->NumberOfPages) >= SMI_COMMUNICATE_BUFFER_SIZE))
      {
        *Buffer = (VOID *)(UINTN)Entry->PhysicalStart;
        return EFI_SUCCESS;
      }

      Entry = (EFI_MEMORY_DESCRIPTOR *)((UINT8 *)Entry + RegionTable->DescriptorSize);
    }
  }

  //
  // SMM refuses boot-services data; runtime-services data it accepts.
  //
  Status = gBS->AllocatePool (EfiRuntimeServicesData, SMI_COMMUNICATE_BUFFER_SIZE, Buffer);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: -c: no communication buffer - %r\n"), Status);
    return Status;
  }

  *Allocated = TRUE;
  return EFI_SUCCESS;
}

/**
  Calls one SMI function through the MM communication buffer.

  @param[in, out] Call  The call.

  @retval EFI_SUCCESS      The dispatcher answered.
  @retval EFI_NO_RESPONSE  The dispatcher refused the buffer.
  @retval Others           The protocol is missing, no buffer was found, or the
                           communication failed (EFI_NOT_FOUND: no handler for
                           the buffer's GUID).
**/
STATIC
EFI_STATUS
CallByCommunication (
  IN OUT SMI_FUNCTION_CALL  *Call
  )
{
  EFI_STATUS                      Status;
  EFI_MM_COMMUNICATION2_PROTOCOL  *MmCommunication;
  VOID                            *Buffer;
  BOOLEAN                         Allocated;
  EFI_MM_COMMUNICATE_HEADER       *Header;
  SMI_FUNCTION_COMMUNICATE        Message;
  UINTN                           CommSize;

  Status = gBS->LocateProtocol (&gEfiMmCommunication2ProtocolGuid, NULL, (VOID **)&MmCommunication);
  if (EFI_ERROR (Status)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: -c: no MM communication protocol - %r\n"), Status);
    return Status;
  }

  Status = GetCommunicationBuffer (&Buffer, &Allocated);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  ZeroMem (&Message, sizeof (Message));
  Message.FunctionNumber      = Call->FunctionNumber;
  Message.ReturnStatus        = (UINT64)EFI_NO_RESPONSE;
  Message.Parameters.Argument = Call->Argument;
  Message.Parameters.Result   = Call->Result;

  Header = (EFI_MM_COMMUNICATE_HEADER *)Buffer;
  CopyMem (&Header->HeaderGuid, &gSmiFunctionCommunicationGuid, sizeof (EFI_GUID));
  Header->MessageLength = sizeof (Message);
  CopyMem (Header->Data, &Message, sizeof (Message));

  CommSize = SMI_COMMUNICATE_BUFFER_SIZE;
  Status   = MmCommunication->Communicate (MmCommunication, Buffer, Buffer, &CommSize);
  if (EFI_ERROR (Status)) {
    ErrorPrint (
      TEXT16 (L"TessaloranSmiTool: -c: function 0x%lx: communication failed - %r\n"),
      Call->FunctionNumber,
      Status
      );
  } else if (CommSize < SMI_COMMUNICATE_BUFFER_SIZE) {
    //
    // The dispatcher returns no data for a buffer it refused to read.
    //
    ErrorPrint (
      TEXT16 (L"TessaloranSmiTool: -c: function 0x%lx: the dispatcher refused the buffer\n"),
      Call->FunctionNumber
      );
    Status = EFI_NO_RESPONSE;
  } else {
    CopyMem (&Message, Header->Data, sizeof (Message));
    Call->Result = Message.Parameters.Result;
    Call->Status = (EFI_STATUS)Message.ReturnStatus;
  }

  if (Allocated) {
    gBS->FreePool (Buffer);
  }

  return Status;
}

/**
  Calls one SMI function along a route.

  @param[in]      Route  How the call reaches SMM.
  @param[in, out] Call   The call; Result and Status are set when it was answered.

  @retval EFI_SUCCESS      The call was answered; Call->Status holds its status.
  @retval EFI_NO_RESPONSE  The SMI returned with nobody having answered.
  @retval Others           The route could not be taken; an error line was printed.
**/
EFI_STATUS
CallSmiFunction (
  IN     CONST SMI_ROUTE    *Route,
  IN OUT SMI_FUNCTION_CALL  *Call
  )
{
  if (Route->Kind == SmiRouteCommunication) {
    return CallByCommunication (Call);
  }

  return CallByRegisters (Route, Call);
}
