// Moving variables between a store file's list and the platform's variable
// store, which keeps them by name and GUID but cannot list them.
#pragma once

#include <vector>

#include "StoreFile.h"
#include "VariableStore.h"

namespace tessaloran::sim {

void LoadStore(VariableStore& store, const std::vector<StoredVariable>& variables);

// The variables the store holds now, among every one that can exist: those
// loaded, the driver's two, and any the driver wrote. Loaded ones come first,
// in their order.
std::vector<StoredVariable> CaptureStore(const VariableStore& store, const std::vector<StoredVariable>& loaded);

}  // namespace tessaloran::sim
