// Moving variables between a store file's list and the platform's variable
// store, which keeps them by name and GUID.
#pragma once

#include <vector>

#include "StoreFile.h"
#include "VariableStore.h"

namespace tessaloran::sim {

void LoadStore(VariableStore& store, const std::vector<StoredVariable>& variables);

// The variables the store holds now: those loaded first, in their order,
// then the driver's two, then any other, in name order.
std::vector<StoredVariable> CaptureStore(const VariableStore& store, const std::vector<StoredVariable>& loaded);

}  // namespace tessaloran::sim
