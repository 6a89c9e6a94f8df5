/*
 * Builds each JSON document as an ordered tree, so that keys come out in the order they are listed
 * here, and turns it into text through one shared helper. The variable list and the
 * single-variable document start from the same object, so the common fields look alike in both. A
 * record arrives already decoded; only the length word, the encoding name, the flag booleans and
 * the leftover flag bits are derived here.
 */
#include "JsonText.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "GuidText.h"
#include "HexText.h"
#include "Utf16Text.h"

namespace tessaloran::fpconfig {
namespace {

using json = nlohmann::ordered_json;

// The replace handler matters because the library's default one throws on invalid UTF-8: a store
// path with one such byte would otherwise cost the whole document.
std::string Dump(const json& document) { return document.dump(2, ' ', false, json::error_handler_t::replace); }

json VariableObject(const storage::StoredVariable& variable) {
  // The library takes a braced list for an object only when each element is a pair led by a
  // string; one entry of another shape would turn the result into an array.
  return {{"guid", GuidText(variable.guid)},
          {"name", Utf8FromUtf16(variable.name)},
          {"attributes", HexWord32(variable.attributes)},
          {"size", variable.data.size()}};
}

const char* EncodingName(uint8_t encoding) {
  if (encoding == FP_CONFIG_ENCODING_PLAIN) return "plain";
  if (encoding == FP_CONFIG_ENCODING_PERMUTED) return "permuted";
  return "other";
}

}  // namespace

std::string VariablesJson(const std::string& store, const std::vector<storage::StoredVariable>& variables,
                          const std::optional<std::string>& damage) {
  json list = json::array();
  std::transform(variables.begin(), variables.end(), std::back_inserter(list), VariableObject);
  return Dump({{"store", store}, {"variables", list}, {"damage", damage ? json(*damage) : json(nullptr)}});
}

std::string VariableJson(const storage::StoredVariable& variable) {
  json object = VariableObject(variable);
  object["data"] = HexBytes(variable.data);
  return Dump(object);
}

std::string DecodedRecordJson(const std::vector<uint8_t>& bytes, const DecodedRecord& record) {
  // The bits that have no boolean of their own: flags 0x85 gives locked true, secondary false and
  // otherFlags 0x84.
  unsigned other = record.flags & ~unsigned{FP_CONFIG_FLAG_LOCKED | FP_CONFIG_FLAG_SECONDARY};
  const char* length = record.size == kRecordSize ? "exact" : record.size < kRecordSize ? "short" : "long";
  return Dump({{"bytes", HexBytes(bytes)},
               {"size", record.size},
               {"length", length},
               {"storedKey", HexWord32(record.storedKey)},
               {"plainKey", HexWord32(record.plainKey)},
               {"flags", HexNumber(record.flags, 2)},
               {"locked", (record.flags & FP_CONFIG_FLAG_LOCKED) != 0},
               {"secondary", (record.flags & FP_CONFIG_FLAG_SECONDARY) != 0},
               {"otherFlags", HexNumber(other, 2)},
               {"encoding", HexNumber(record.encoding, 2)},
               {"encodingName", EncodingName(record.encoding)},
               {"driver",
                {{"readFails", record.readFails},
                 {"lock", record.loadsLock},
                 {"secondary", record.loadsSecondary},
                 {"key", HexWord32(record.loadsKey)}}}});
}

}  // namespace tessaloran::fpconfig
