// The one-line listing of a stored variable that `fpconfig vars` and the
// simulator's `show vars` print, and scripts parse:
//   var GUID:NAME attrs=0xAAAAAAAA size=N
// GUID upper case in registry form, NAME as UTF-8 with spaces, control and
// other invisible characters escaped (DisplayText.h), N the data size in
// decimal.
#pragma once

#include <string>

#include "StoredVariable.h"

namespace tessaloran::storage {

std::string VariableLine(const StoredVariable& variable);

}  // namespace tessaloran::storage
