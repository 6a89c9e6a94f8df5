// tessaloran-smi's exit statuses: one for each way a call can end, so that
// a script can act on the status alone. --help lists them.
#pragma once

namespace tessaloran::os {

enum ExitStatus : int {
  kExitDone = 0,                 // answered, and the function did what was asked (or the record was read)
  kExitCallFailed = 1,           // answered with an error status (EFI_DEVICE_ERROR, EFI_NOT_FOUND, ...)
  kExitUsage = 2,                // the command line, the key or --cpu is wrong
  kExitNoPrivilege = 3,          // no access to the APM control port: not root, or no CAP_SYS_RAWIO, or lockdown
  kExitNoAnswer = 4,             // nothing answered any try
  kExitRefused = 5,              // the dispatcher refused every try (EFI_ACCESS_DENIED, EFI_ALREADY_STARTED)
  kExitBusy = 6,                 // another caller kept the lock file, or it could not be opened
  kExitUnavailable = 7,          // SMI_RESULT_UNAVAILABLE: the security status did not read 1 at boot
  kExitAlreadyLocked = 8,        // SMI_RESULT_LOCKED from lock: the key was kept
  kExitNotLocked = 9,            // SMI_RESULT_NOT_LOCKED from unlock
  kExitKeyMismatch = 10,         // SMI_RESULT_KEY_MISMATCH from unlock
  kExitNoEfivarfs = 11,          // record: no efivarfs where it should be mounted
  kExitVariableMissing = 12,     // record: a variable is not there (missing, or without runtime access)
  kExitVariableUnreadable = 13,  // record: a variable's file could not be read
  kExitOutputLost = 14,          // standard output could not be written (a full disk, a closed stream)
};

}  // namespace tessaloran::os
