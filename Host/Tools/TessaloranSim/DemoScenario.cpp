/*
 * Hands out two raw string literals, the demo's scenario and the store it starts from. Literals
 * live as long as the program, so the views never dangle. The scenario's first status and record
 * lines repeat the store's values, 01 and 000000000001, so a change to one needs the same change
 * in the other.
 */
#include "DemoScenario.h"

namespace tessaloran::sim {

// Everything between the delimiters is scenario text, the '#' lines included. The order matters,
// because each command works on the state the earlier ones left: the key 0x0BADF00D set before the
// second boot is the one the later release has to give. A record is six bytes in hex: in
// 29963D490101 the key bytes are 29963D49, Flags is 01 (locked) and Encoding is 01.
std::string_view DemoScenarioText() {
  return R"(# The Tessaloran SMI services through a whole lock lifecycle.
# Record bytes: LockKey (4, stored permuted: Encoding 1), Flags (bit 0 lock,
# bit 1 secondary), Encoding. Result bits: 0x80000000 unavailable,
# 0x40000000 locked, 0x20000000 not locked, 0x10000000 key mismatch.

# The platform as the demo's store holds it: security status 1, and a record
# with the lock clear, key 0, secondary clear, Encoding 1.
status 01
record 000000000001
show record

# Boot: the security status is 1, so all five functions are registered.
# Then the OS loader calls ExitBootServices: the SMIs that follow come from
# an operating system, and the variable service answers as at OS runtime
# (the record has runtime access: attributes 0x7, NV+BS+RT).
boot
exit-boot-services
show state
smi 0x88                 # query: not locked

# Set the lock with key 0x12345678; the record holds the key permuted.
smi 0x85 0x12345678
show record
smi 0x88                 # query: locked

# A second set is refused while the lock is held; the key stays.
smi 0x85 0xCAFEF00D
show record

# A wrong key does not release the lock.
smi 0x87 0xDEADBEEF
show record

# The right key releases it: lock clear, key 0.
smi 0x87 0x12345678
show record

# The secondary flag needs no key.
smi 0x8D
show record
smi 0x8E
show record

# Set the lock again, then reboot: the lock and its key come back from the
# record, and only that key releases it.
smi 0x85 0x0BADF00D
show record
boot
exit-boot-services
show state
smi 0x88
smi 0x87 0x12345678      # the old key no longer fits

# The same record created without runtime access (NV+BS, attributes 0x3):
# the driver loads it at boot, but after ExitBootServices the variable
# service hides it, so a release that must rewrite it fails with
# EFI_DEVICE_ERROR. Platforms create the record with NV+BS+RT (0x7).
record 29963D490101 attrs=0x3
boot
exit-boot-services
smi 0x87 0x0BADF00D
show record
record 29963D490101      # NV+BS+RT again

# A platform whose security status is not 1: the driver starts and registers
# its functions, but every one answers 0x80000000 and the record stays.
status 00
boot
exit-boot-services
show state
smi 0x85 0x0BADF00D
smi 0x87 0x0BADF00D
smi 0x88
smi 0x8D
smi 0x8E
show record
)";
}

// One variable a line: name, GUID, attributes, data in hex. Both variables have attributes 0x7, so
// they stay visible after ExitBootServices.
std::string_view DemoStoreText() {
  return R"(# The demo's platform: security status 1, record lock clear, key 0, secondary clear, Encoding 1.
OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01
OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 000000000001
)";
}

}  // namespace tessaloran::sim
