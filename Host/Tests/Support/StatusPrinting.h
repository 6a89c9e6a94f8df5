// EFI_STATUS values in failure messages, by their EDK II names: a test
// compares Status{actual} with Status{EFI_SUCCESS}, and a failure prints
// "EFI_DEVICE_ERROR" where a bare EFI_STATUS would print a 64-bit number.
#pragma once

#include <ostream>

#include "EfiStatusText.h"

namespace tessaloran::test_support {

struct Status {
  EFI_STATUS value;
  bool operator==(const Status& other) const { return value == other.value; }
};

inline void PrintTo(const Status& status, std::ostream* out) { *out << EfiStatusName(status.value); }

}  // namespace tessaloran::test_support
