// What is wrong with a store whose variable area is damaged: an NV image
// whose variables end at a header that is not one, with bytes other than
// erased flash after it, as a flipped bit or a write cut short leaves it.
//
// The firmware's variable driver reads such a store up to the bad header
// and, at its next boot, rebuilds the store from what it read: everything
// after the fault is gone. The tools read the variables before the fault
// and never write such a store back.
#pragma once

#include <optional>
#include <string>

namespace tessaloran::storage {

class NvStoreImage;

// nullopt for a sound store, otherwise one line: where the readable
// variables end, and what follows them up to the end of the store.
std::optional<std::string> DescribeDamage(const NvStoreImage& image);

}  // namespace tessaloran::storage
