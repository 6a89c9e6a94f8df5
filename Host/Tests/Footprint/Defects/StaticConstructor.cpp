//
// A namespace-scope object with a constructor: the compiler emits a static
// initializer that nothing in firmware would run.
//
#include <Uefi.h>

extern UINT32 mSeed;

struct Counter {
  Counter() : Value(mSeed) {}
  UINT32 Value;
};

Counter mCounter;
