// The fpconfig subcommands, apart from their command-line syntax: each takes
// its arguments as the user typed them, writes only to the streams it is
// given, and returns the process's exit status. A failed command changes no
// store: a store is written back only once everything has succeeded.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tessaloran::fpconfig {

inline constexpr int kExitSuccess = 0;
// The store could not be written back (it is then as it was).
inline constexpr int kExitWriteFailure = 1;
// Bad input: an argument, an option, a store's content or format, a change
// the store cannot take.
inline constexpr int kExitInputError = 2;
// get or delete of a variable the store does not hold.
inline constexpr int kExitNoSuchVariable = 3;

// How the record's fields are given: --key with the flag options, as
// `encode` and `provision` take them.
struct RecordOptions {
  std::string key;
  bool locked = false;
  bool secondary = false;
  std::string flags = "0";
  std::string encoding = "permuted";
};

struct ProvisionOptions {
  std::string store;
  std::string status;
  std::optional<std::string> record;  // raw record bytes, instead of the fields
  std::optional<RecordOptions> fields;
  // Absent: new variables get kDefaultAttributes (NV, BS, RT), existing ones
  // keep theirs.
  std::optional<std::string> attributes;
  // Replace variables the store holds already.
  bool force = false;
};

struct VariableOptions {
  std::string store;
  std::string name;
  // Empty for the package's two variables, which fpconfig knows by name.
  std::string guid;
  std::string data;                             // set only: hex, in any form HexData.h reads
  std::optional<std::vector<uint8_t>> rawData;  // set only: the bytes themselves, instead of data
  std::optional<std::string> attributes;        // set only; as for provision
  bool json = false;                            // get only
};

struct DecodeOptions {
  DecodeOptions() = default;
  explicit DecodeOptions(std::string recordHex) : hex(std::move(recordHex)) {}

  std::string hex;    // the record's bytes, or
  std::string store;  // the store whose record is decoded
  bool json = false;
};

struct VarsOptions {
  VarsOptions() = default;
  explicit VarsOptions(std::string path) : store(std::move(path)) {}

  std::string store;
  bool json = false;
};

// Changes to the record of a store, as the driver's services make them.
struct RecordUpdateOptions {
  std::string store;
  std::optional<std::string> lockKey;  // set the lock with this key
  bool unlock = false;                 // clear the lock (the key is kept)
  std::optional<bool> secondary;       // set or clear the secondary flag
};

int EncodeCommand(const RecordOptions& options, std::ostream& out, std::ostream& err);
int DecodeCommand(const DecodeOptions& options, std::ostream& out, std::ostream& err);
int TableCommand(std::ostream& out, std::ostream& err);
int ProvisionCommand(const ProvisionOptions& options, std::ostream& out, std::ostream& err);
int VarsCommand(const VarsOptions& options, std::ostream& out, std::ostream& err);
int GetCommand(const VariableOptions& options, std::ostream& out, std::ostream& err);
int SetCommand(const VariableOptions& options, std::ostream& out, std::ostream& err);
int DeleteCommand(const VariableOptions& options, std::ostream& out, std::ostream& err);
int UpdateRecordCommand(const RecordUpdateOptions& options, std::ostream& out, std::ostream& err);

// "fpconfig: MESSAGE", the one line every error prints.
std::string ErrorLine(const std::string& message);

}  // namespace tessaloran::fpconfig
