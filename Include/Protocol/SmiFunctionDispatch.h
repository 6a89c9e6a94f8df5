/** @file
  SMI function dispatcher interface.

  The dispatcher is a platform SMM component. Software raises an SMI for a
  function number; the dispatcher calls the handler registered for that number
  with a pointer to an SMI_FUNCTION_PARAMETERS block in SMRAM, and hands the
  block's Result word back to the caller when the handler returns. It never
  runs two handlers at the same time.

  Calls arrive in two ways, served from the same registrations.

  1. A software SMI raised by a CPU, with the words in its registers.

     Before the CPU writes the software SMI value to the APM control port
     (I/O port 0xB2, "out 0xB2, al"):
       AL   the software SMI value, PcdSmiFunctionSwSmiValue of the platform
            (TessaloranPkg.dec, default 0xE6). Bits 63:8 of RAX are ignored.
       RBX  SMI_FUNCTION_CALL_SIGNATURE.
       RCX  the SMI function number.
       RDX  bits 31:0 the Argument word, bits 63:32 the incoming Result word.

     After the SMI returns, on that CPU:
       RAX  the Result word, zero-extended.
       RBX  the EFI_STATUS of the call (see "Call status" below). The signature
            is thereby consumed: a CPU that raised one call is answered once.
       RCX, RDX unchanged.

     SMIs are broadcast to every CPU, and on some platforms neither the SMM
     core nor the save state's I/O record names the CPU that raised one. The
     dispatcher therefore reads the save state of every CPU and serves a call
     only when exactly one CPU holds SMI_FUNCTION_CALL_SIGNATURE in RBX and the
     software SMI value in AL:
       - no CPU matches: the SMI is not a call; no register of any CPU is
         written;
       - more than one CPU matches: no handler runs; each matching CPU gets
         RBX = EFI_ACCESS_DENIED and RAX = its own incoming Result word.
     Where the platform produces EFI_SMM_SW_DISPATCH2_PROTOCOL, the dispatcher
     registers for the software SMI value and takes the CPU the dispatch
     context names (SwSmiCpuIndex); that CPU must hold the signature, and a
     CPU without it is not answered. Where it does not, the dispatcher
     registers a root SMI handler that reads the APM control port and leaves
     every other command to the platform's other handlers.

     Only a write to the APM control port serves a call: registers loaded
     without one are served by no SMI. The root handler serves the port's
     byte only for an SMI that the platform's ApmSmiSourceLib does not show
     to have another source, and acknowledges it: an ICH-family chipset's
     APM_STS bit is cleared; on a chipset without one (QEMU's Q35) the byte
     is replaced by PcdApmSmiSourceIdleCommand, so the port does not keep
     the software SMI value after a call. Where a save state's I/O record
     names the CPU whose OUT raised the SMI, only that CPU is looked at: it
     is served when it holds the call, and no other CPU is answered. Callers
     add nothing for this.

  2. A UEFI caller through EFI_MM_COMMUNICATION2_PROTOCOL.

     The communication buffer is an EFI_MM_COMMUNICATE_HEADER with HeaderGuid
     gSmiFunctionCommunicationGuid, followed by one SMI_FUNCTION_COMMUNICATE
     (MessageLength at least sizeof (SMI_FUNCTION_COMMUNICATE)). The buffer must
     lie in memory that SMM may reach: a buffer from the
     EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, or runtime-services data.
     Boot-services data is refused by the SMM core (EFI_ACCESS_DENIED from
     Communicate) on platforms that enforce it after SMM ready-to-lock.
     The dispatcher copies the payload into SMRAM once, serves the call and
     copies the answer back once: FunctionNumber and Parameters.Argument are
     read, ReturnStatus and Parameters.Result are written. A payload shorter
     than SMI_FUNCTION_COMMUNICATE, or one that overlaps SMRAM, is not read
     or written at all, and the communication reports no data returned
     (CommSize comes back as the size of the header alone); callers that
     preset ReturnStatus to a value no call returns can tell such a refusal
     from an answer.

  Call status (RBX, or ReturnStatus):
    the handler's own status        the handler ran; Result is its answer.
    EFI_NOT_FOUND                   no handler is registered for the number;
                                    Result is the incoming word.
    EFI_ACCESS_DENIED               more than one CPU raised a call at once;
                                    no handler ran; Result is the incoming word.
    EFI_ALREADY_STARTED             a call arrived while a handler was running
                                    (a handler that calls the dispatcher
                                    again); no handler ran; Result is the
                                    incoming word.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMI_FUNCTION_DISPATCH_H_
#define SMI_FUNCTION_DISPATCH_H_

#define SMI_FUNCTION_DISPATCH_PROTOCOL_GUID \
  { \
    0x9f5e8c5e, 0x0373, 0x4a08, { 0x8d, 0xb5, 0x1f, 0x91, 0x33, 0x16, 0xc5, 0xe4 } \
  }

///
/// HeaderGuid of the communication buffer that carries an SMI function call.
///
#define SMI_FUNCTION_COMMUNICATION_GUID \
  { \
    0x4ffb879a, 0x8c1b, 0x4ca0, { 0xac, 0x1d, 0xbc, 0x4e, 0xda, 0xae, 0x1e, 0x3a } \
  }

///
/// RBX of the CPU that raises an SMI function call: "SMIFCALL".
///
#define SMI_FUNCTION_CALL_SIGNATURE  SIGNATURE_64 ('S', 'M', 'I', 'F', 'C', 'A', 'L', 'L')

///
/// The APM control port; writing the software SMI value to it raises the SMI.
///
#define SMI_FUNCTION_APM_CONTROL_PORT  0xB2

typedef struct _SMI_FUNCTION_DISPATCH_PROTOCOL SMI_FUNCTION_DISPATCH_PROTOCOL;

///
/// The parameter block of one SMI function call: two little-endian words.
///
typedef struct {
  ///
  /// The handler's answer, handed back to the caller.
  ///
  UINT32    Result;
  ///
  /// The caller's 32-bit input.
  ///
  UINT32    Argument;
} SMI_FUNCTION_PARAMETERS;

STATIC_ASSERT (sizeof (SMI_FUNCTION_PARAMETERS) == 8, "SMI_FUNCTION_PARAMETERS is two UINT32 words");
STATIC_ASSERT (OFFSET_OF (SMI_FUNCTION_PARAMETERS, Result) == 0, "Result is word 0");
STATIC_ASSERT (OFFSET_OF (SMI_FUNCTION_PARAMETERS, Argument) == 4, "Argument is word 1");

///
/// The payload of a communication buffer with HeaderGuid
/// gSmiFunctionCommunicationGuid.
///
typedef struct {
  ///
  /// In: the SMI function number.
  ///
  UINT64                     FunctionNumber;
  ///
  /// Out: the EFI_STATUS of the call, as RBX carries it for a software SMI.
  ///
  UINT64                     ReturnStatus;
  ///
  /// In: Argument and the incoming Result. Out: Result.
  ///
  SMI_FUNCTION_PARAMETERS    Parameters;
} SMI_FUNCTION_COMMUNICATE;

STATIC_ASSERT (sizeof (SMI_FUNCTION_COMMUNICATE) == 24, "SMI_FUNCTION_COMMUNICATE is 24 bytes");
STATIC_ASSERT (OFFSET_OF (SMI_FUNCTION_COMMUNICATE, FunctionNumber) == 0, "FunctionNumber is at offset 0");
STATIC_ASSERT (OFFSET_OF (SMI_FUNCTION_COMMUNICATE, ReturnStatus) == 8, "ReturnStatus is at offset 8");
STATIC_ASSERT (OFFSET_OF (SMI_FUNCTION_COMMUNICATE, Parameters) == 16, "Parameters is at offset 16");

/**
  Serves one SMI function call.

  @param[in, out] Parameters  The call's parameter block, in SMRAM, lent for
                              this call only.

  @retval EFI_SUCCESS       The handler answered through Parameters->Result.
  @retval EFI_DEVICE_ERROR  The handler could not read or write its data.
**/
typedef
EFI_STATUS
(EFIAPI *SMI_FUNCTION_HANDLER)(
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  );

/**
  Registers a handler for an SMI function number.

  A registration lasts until the platform resets. The dispatcher keeps its
  registrations in a fixed table; the reference dispatcher holds 32, and
  takes none once the platform has signalled SMM ready-to-lock: by then
  every SMM driver has been dispatched.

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
typedef
EFI_STATUS
(EFIAPI *SMI_FUNCTION_DISPATCH_REGISTER)(
  IN SMI_FUNCTION_DISPATCH_PROTOCOL  *This,
  IN UINTN                           FunctionNumber,
  IN SMI_FUNCTION_HANDLER            Handler
  );

///
/// The dispatcher's interface, published in the SMM protocol database.
///
struct _SMI_FUNCTION_DISPATCH_PROTOCOL {
  SMI_FUNCTION_DISPATCH_REGISTER    Register;
};

extern EFI_GUID  gSmiFunctionDispatchProtocolGuid;
extern EFI_GUID  gSmiFunctionCommunicationGuid;

#endif
