//
// A call that no library class of the .inf provides (AllocatePool belongs to
// MemoryAllocationLib, which the .inf does not list), and a GUID the .inf
// does not declare.
//
#include <Uefi.h>

extern "C" VOID *AllocatePool(UINTN Size);
extern "C" EFI_GUID gUndeclaredGuid;

VOID *AllocateRecord(VOID) { return AllocatePool(sizeof(gUndeclaredGuid.Data1) + gUndeclaredGuid.Data1); }
