#include "StoredVariable.h"

namespace tessaloran::storage {

// Checks a variable's size and attributes in a fixed order and returns the first reason against
// it: with no data and attributes 0, the missing data is named.
std::optional<std::string> WhyNoStoreHolds(UINT32 attributes, size_t dataSize) {
  if (dataSize == 0) return std::string("upstream's variable service holds no variable of no data");
  if (attributes == 0) return std::string("upstream's variable service holds no variable of attributes 0");
  if ((attributes & kAttributeAppendWrite) != 0) {
    return std::string("upstream's variable service never stores the append-write attribute (0x40)");
  }
  return std::nullopt;
}

}  // namespace tessaloran::storage
