//
// Thread-local storage, which no SMM environment sets up.
//
#include <Uefi.h>

thread_local UINT32 mPerThread;

UINT32
ReadPerThread(VOID) { return mPerThread; }
