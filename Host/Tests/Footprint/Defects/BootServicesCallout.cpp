//
// An MM_STANDALONE entry point that frees pool through gBS, as a DXE SMM
// driver's library instances may: a Standalone MM core hands out no boot
// services, so the module must not even refer to their table.
//
#include <Library/UefiBootServicesTableLib.h>
#include <Uefi.h>

extern "C" EFI_STATUS EFIAPI StandaloneMmDefectsEntryPoint(EFI_HANDLE ImageHandle, VOID *MmSystemTable) {
  return gBS->FreePool(MmSystemTable);
}
