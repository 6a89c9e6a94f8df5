/*
 * Builds the line from a variable's GUID, name, attributes and data size, converting the name to
 * UTF-8 before escaping it; the data itself is not printed.
 */
#include "VariableListing.h"

#include "DisplayText.h"
#include "GuidText.h"
#include "HexText.h"
#include "Utf16Text.h"

namespace tessaloran::storage {

std::string VariableLine(const StoredVariable& variable) {
  return "var " + GuidText(variable.guid) + ":" + DisplayField(Utf8FromUtf16(variable.name)) +
         " attrs=" + HexWord32(variable.attributes) + " size=" + std::to_string(variable.data.size());
}

}  // namespace tessaloran::storage
