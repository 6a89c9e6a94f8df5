/** @file
  Other platform components are C: the dispatcher interface has to compile
  as C11 too, with its layout checks.
**/

#include <Uefi.h>
#include <Protocol/SmiFunctionDispatch.h>

STATIC
EFI_STATUS
EFIAPI
RegisterAll (
  IN SMI_FUNCTION_DISPATCH_PROTOCOL  *Dispatch,
  IN SMI_FUNCTION_HANDLER            Handler
  )
{
  return Dispatch->Register (Dispatch, 0x85, Handler);
}

EFI_STATUS
EFIAPI
DispatchProtocolFromC (
  IN SMI_FUNCTION_DISPATCH_PROTOCOL  *Dispatch,
  IN SMI_FUNCTION_HANDLER            Handler
  )
{
  return RegisterAll (Dispatch, Handler);
}
