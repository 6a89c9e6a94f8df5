/** @file
  SMI function dispatcher interface.

  The dispatcher is a platform SMM component. Software raises an SMI for a
  function number; the dispatcher calls the handler registered for that number
  with a pointer to an SMI_FUNCTION_PARAMETERS block, and hands the block's
  Result word back to the caller when the handler returns. It never runs two
  handlers at the same time.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMI_FUNCTION_DISPATCH_H_
#define SMI_FUNCTION_DISPATCH_H_

#define SMI_FUNCTION_DISPATCH_PROTOCOL_GUID \
  { \
    0x9f5e8c5e, 0x0373, 0x4a08, { 0x8d, 0xb5, 0x1f, 0x91, 0x33, 0x16, 0xc5, 0xe4 } \
  }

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

/**
  Serves one SMI function call.

  @param[in, out] Parameters  The call's parameter block, lent for this call only.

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

  @param[in] This            The dispatcher interface.
  @param[in] FunctionNumber  The SMI function number the handler serves.
  @param[in] Handler         The handler.

  @retval EFI_SUCCESS  The handler is registered.
  @retval Others       The dispatcher refused the registration.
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

#endif
