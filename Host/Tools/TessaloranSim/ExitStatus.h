// The simulator's exit statuses, which scripts and tests rely on.
#pragma once

namespace tessaloran::sim {

inline constexpr int kExitSuccess = 0;
// The platform could not be set up: the driver image would not load, or the
// store file could not be written back.
inline constexpr int kExitPlatformFailure = 1;
// The input is wrong: a scenario or store file line, an unreadable file, or
// the command line itself.
inline constexpr int kExitInputError = 2;

}  // namespace tessaloran::sim
