// Moving variables between a store file and the platform's variable store,
// which keeps them by name and GUID.
#pragma once

#include <vector>

#include "StoredVariable.h"
#include "VariableService.h"
#include "VariableStoreDocument.h"

namespace tessaloran::sim {

void LoadStore(VariableService& store, const std::vector<storage::StoredVariable>& variables);

// The variables the store holds now: those loaded first, in their order,
// then the driver's two, then any other, in name order.
std::vector<storage::StoredVariable> CaptureStore(const VariableService& store,
                                                  const std::vector<storage::StoredVariable>& loaded);

// Brings a store file's content to the captured variables: each one that
// changed or is new is put, each loaded one that is gone is erased, and the
// rest is not touched (an image keeps their bytes where they are).
void UpdateStore(storage::VariableStoreDocument& document, const std::vector<storage::StoredVariable>& captured,
                 const std::vector<storage::StoredVariable>& loaded);

}  // namespace tessaloran::sim
