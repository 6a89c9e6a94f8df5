//
// What a module may use: its own globals, a library class it lists, a GUID
// it declares, and an entry point the footprint reports a stack frame for.
//
extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Uefi.h>

extern EFI_GUID gFpConfigVariableGuid;
}

UINT32 mSeed;

EFI_STATUS
EFIAPI
DefectsEntryPoint(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  UINT8 Copy[sizeof(EFI_GUID)];

  CopyMem(Copy, &gFpConfigVariableGuid, sizeof(Copy));
  mSeed = Copy[0];
  return EFI_SUCCESS;
}
