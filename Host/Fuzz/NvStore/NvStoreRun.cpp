#include "NvStoreRun.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "GuidText.h"
#include "HexText.h"
#include "InputError.h"
#include "NvStoreImage.h"
#include "NvStoreLayout.h"
#include "TextStore.h"
#include "Utf16Text.h"
#include "VariableStoreDocument.h"

namespace tessaloran::fuzz {
namespace {

using storage::NvStoreImage;
using storage::SpacePolicy;
using storage::StoredVariable;
using namespace storage::nvlayout;

// Names of the fuzzer's own: the two the driver uses, one a text store
// cannot hold, and short ones.
constexpr const char16_t* kNames[] = {
    u"OrvaneTessaloranFpConfig", u"OrvaneSecurityStatus", u"Boot 0001", u"A", u"B", u"PlatformLang"};
constexpr EFI_GUID kGuids[] = {
    {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}},
    {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}},
};
// The common ones, a time-based authenticated one (its own size limit), and
// what no store holds: a hardware error record, attributes 0, the append bit.
constexpr UINT32 kAttributes[] = {0x07, 0x07, 0x03, 0x01, 0x27, 0x0F, 0x00, 0x47};
// Targets from here up name a variable of the fuzzer's own; below, one the
// store holds.
constexpr uint8_t kOwnNames = 0xC0;

using Key = std::pair<std::u16string, std::string>;
using VariableMap = std::map<Key, StoredVariable>;

Key KeyOf(const StoredVariable& variable) { return {variable.name, GuidText(variable.guid)}; }

VariableMap ByKey(const std::vector<StoredVariable>& variables) {
  VariableMap map;
  for (const StoredVariable& variable : variables) map.emplace(KeyOf(variable), variable);
  return map;
}

std::string Describe(const StoredVariable& variable) {
  return "'" + Utf8FromUtf16(variable.name) + "' " + GuidText(variable.guid) + " attrs " +
         HexWord32(variable.attributes) + " data " + std::to_string(variable.data.size()) + " bytes";
}

std::string Describe(const NvStoreOperation& operation) {
  static constexpr const char* kKinds[] = {
      "end", "write (reclaiming)", "write (failing when full)", "large write", "delete", "reclaim", "text round trip"};
  return std::string(kKinds[static_cast<size_t>(operation.kind)]) + " target " + HexNumber(operation.target, 2) +
         " size " + HexNumber(operation.size, 2) + " pattern " + HexNumber(operation.pattern, 2);
}

StoredVariable Target(const NvStoreImage& image, const NvStoreOperation& operation) {
  std::vector<StoredVariable> variables = image.Variables();
  StoredVariable target;
  if (operation.target < kOwnNames && !variables.empty()) {
    target = variables[operation.target % variables.size()];
  } else {
    target.name = kNames[operation.target % std::size(kNames)];
    target.guid = kGuids[(operation.target >> 3) % std::size(kGuids)];
  }
  return target;
}

StoredVariable NewContent(StoredVariable variable, const NvStoreOperation& operation) {
  size_t size = operation.size % 48;
  if (operation.kind == NvStoreOperationKind::kLargeWrite) size = size_t{0x100} * (1 + operation.size % 0x88);
  variable.attributes = kAttributes[operation.pattern >> 5];
  variable.data.resize(size);
  for (size_t i = 0; i < size; ++i) variable.data[i] = static_cast<uint8_t>(operation.pattern + i);
  return variable;
}

// The store's extent by its headers, which the engine has already checked.
struct StoreExtent {
  size_t variables = 0;  // the first byte after the store header
  size_t end = 0;
};

StoreExtent ExtentOf(const std::vector<uint8_t>& image) {
  size_t store = ReadField<uint16_t>(image, kFvHeaderLength);
  return {store + kStoreHeaderSize, store + ReadField<uint32_t>(image, store + kStoreSize)};
}

// The first offset in [begin, end) at which two images of one size differ.
// Whole images are compared several times an input: memcmp does it at the
// library's speed, where a loop of the target's own would pay the fuzzing
// engine's tracing on every byte.
std::optional<size_t> FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t begin,
                                      size_t end) {
  if (begin >= end || std::memcmp(a.data() + begin, b.data() + begin, end - begin) == 0) return std::nullopt;
  while (a[begin] == b[begin]) ++begin;
  return begin;
}

class Checker {
 public:
  explicit Checker(NvStoreImage& image) : image_(image), original_(image.Bytes()), extent_(ExtentOf(original_)) {}

  // What holds after every operation, and after the parse.
  void CheckImage() {
    const std::vector<uint8_t>& bytes = image_.Bytes();
    if (bytes.size() != original_.size()) return Fail("the image changed size");
    for (auto [begin, end] : {std::pair<size_t, size_t>{0, extent_.variables}, {extent_.end, bytes.size()}}) {
      if (std::optional<size_t> offset = FirstDifference(bytes, original_, begin, end)) {
        return Fail("byte " + HexNumber(*offset, 1) + " outside the variable store changed from " +
                    HexNumber(original_[*offset], 2) + " to " + HexNumber(bytes[*offset], 2));
      }
    }
    std::vector<StoredVariable> variables = image_.Variables();
    VariableMap byKey = ByKey(variables);
    if (byKey.size() != variables.size()) return Fail("a variable is listed twice");
    for (const StoredVariable& variable : variables) {
      if (image_.Find(variable.name, variable.guid) != variable) {
        return Fail("variable " + Describe(variable) + " is listed but found otherwise");
      }
    }
    storage::NvStoreSpace space = image_.Space();
    if (space.liveBytes > space.usedBytes || space.usedBytes + space.freeBytes + kStoreHeaderSize > space.storeSize) {
      return Fail("the space adds up wrong: used " + std::to_string(space.usedBytes) + ", live " +
                  std::to_string(space.liveBytes) + ", free " + std::to_string(space.freeBytes) + " of " +
                  std::to_string(space.storeSize));
    }
    try {
      NvStoreImage reread(bytes, image_.Limits());
      if (reread.Variables() != variables) return Fail("the image re-read lists other variables");
      storage::NvStoreSpace again = reread.Space();
      if (again.usedBytes != space.usedBytes || again.liveBytes != space.liveBytes ||
          again.freeBytes != space.freeBytes || reread.FreeSpaceErased() != image_.FreeSpaceErased()) {
        return Fail("the image re-read counts its space otherwise");
      }
    } catch (const storage::NvStoreFormatError& error) {
      return Fail(std::string("the engine wrote an image it refuses: ") + error.what());
    }
  }

  void Run(const NvStoreOperation& operation, NvStoreRun& run) {
    before_ = image_.Bytes();
    variablesBefore_ = image_.Variables();
    switch (operation.kind) {
      case NvStoreOperationKind::kWriteReclaiming:
      case NvStoreOperationKind::kWriteFailingWhenFull:
      case NvStoreOperationKind::kLargeWrite: {
        bool reclaiming = operation.kind == NvStoreOperationKind::kWriteReclaiming ||
                          (operation.kind == NvStoreOperationKind::kLargeWrite && (operation.pattern & 1) != 0);
        StoredVariable wanted = NewContent(Target(image_, operation), operation);
        EFI_STATUS status =
            image_.Write(wanted, reclaiming ? SpacePolicy::kReclaimWhenFull : SpacePolicy::kFailWhenFull);
        if (status == EFI_SUCCESS) {
          ++run.writesDone;
          CheckWritten(wanted, std::optional<StoredVariable>(wanted));
        } else {
          ++run.refused;
          CheckRefused(status == EFI_OUT_OF_RESOURCES);
        }
        break;
      }
      case NvStoreOperationKind::kDelete: {
        StoredVariable target = Target(image_, operation);
        if (image_.Delete(target.name, target.guid) == EFI_SUCCESS) {
          CheckWritten(target, std::nullopt);
        } else {
          ++run.refused;
          if (ByKey(variablesBefore_).count(KeyOf(target)) != 0) Fail("a delete of a variable held was refused");
          CheckRefused(false);
        }
        break;
      }
      case NvStoreOperationKind::kReclaim:
        if (image_.Reclaim() == EFI_SUCCESS) {
          ++run.reclaims;
          if (ByKey(image_.Variables()) != ByKey(variablesBefore_)) Fail("the reclaim changed the variables");
          storage::NvStoreSpace space = image_.Space();
          if (space.usedBytes != space.liveBytes) Fail("the reclaim left space unused");
        } else {
          ++run.refused;
          CheckRefused(false);
        }
        break;
      case NvStoreOperationKind::kTextRoundTrip:
        CheckTextRoundTrip();
        break;
      case NvStoreOperationKind::kEnd:
        break;
    }
    CheckImage();
  }

  const std::optional<std::string>& Broken() const { return broken_; }

 private:
  void Fail(const std::string& what) {
    if (!broken_) broken_ = what;
  }

  // `expected` is what the variable reads now (nothing after a delete); every
  // other variable reads as before.
  void CheckWritten(const StoredVariable& key, const std::optional<StoredVariable>& expected) {
    std::optional<StoredVariable> found = image_.Find(key.name, key.guid);
    if (found != expected) {
      return Fail("variable " + Describe(key) + (expected ? " reported written reads " : " reported deleted reads ") +
                  (found ? Describe(*found) : std::string("as missing")));
    }
    VariableMap now = ByKey(image_.Variables());
    VariableMap then = ByKey(variablesBefore_);
    now.erase(KeyOf(key));
    then.erase(KeyOf(key));
    if (now != then) Fail("a write of " + Describe(key) + " changed another variable");
  }

  // A space failure at OS runtime may leave the copy it replaces marked in
  // transition, as the firmware leaves it: that one state byte, and nothing
  // else, may differ.
  void CheckRefused(bool mayMarkInTransition) {
    if (image_.Variables() != variablesBefore_) return Fail("a refused operation changed the variables");
    const std::vector<uint8_t>& bytes = image_.Bytes();
    if (!FirstDifference(bytes, before_, 0, bytes.size())) return;
    std::vector<size_t> changed;
    for (size_t offset = 0; offset < bytes.size(); ++offset) {
      if (bytes[offset] != before_[offset]) changed.push_back(offset);
    }
    bool marked = mayMarkInTransition && changed.size() == 1 &&
                  bytes[changed[0]] == (before_[changed[0]] & kVarInDeletedTransition);
    if (!marked)
      Fail("a refused operation changed " + std::to_string(changed.size()) + " bytes, the first at " +
           HexNumber(changed[0], 1));
  }

  // Every variable a text store takes comes back from its text the same: a
  // text store refuses what it could not read back (a name or a size a line
  // cannot hold) when it is put, never when the file is read again.
  void CheckTextRoundTrip() {
    try {
      std::vector<StoredVariable> carried;
      storage::TextStore text;
      for (const StoredVariable& variable : image_.Variables()) {
        try {
          text.Put(variable);
          carried.push_back(variable);
        } catch (const InputError&) {
          continue;
        }
      }
      std::unique_ptr<storage::VariableStoreDocument> back = storage::ParseStoreContent(text.Text(), "round trip");
      if (back->Format() != storage::StoreFormat::kText || back->Variables() != carried) {
        Fail("the variables came back from a text store otherwise");
      }
    } catch (const std::exception& error) {
      Fail(std::string("a text store refused to read back what it took: ") + error.what());
    }
  }

  NvStoreImage& image_;
  const std::vector<uint8_t> original_;
  const StoreExtent extent_;
  std::vector<uint8_t> before_;
  std::vector<StoredVariable> variablesBefore_;
  std::optional<std::string> broken_;
};

}  // namespace

NvStoreRun RunNvStoreInput(const NvStoreFuzzInput& input) {
  NvStoreRun run;
  std::optional<NvStoreImage> image;
  try {
    image.emplace(input.image);
  } catch (const storage::NvStoreFormatError&) {
    return run;
  }
  run.parsed = true;
  Checker checker(*image);
  checker.CheckImage();
  for (size_t step = 0; step < input.operations.size() && !checker.Broken(); ++step) {
    checker.Run(input.operations[step], run);
    if (checker.Broken()) {
      run.broken =
          "operation " + std::to_string(step + 1) + " (" + Describe(input.operations[step]) + "): " + *checker.Broken();
    }
  }
  if (checker.Broken() && !run.broken) run.broken = "after the parse: " + *checker.Broken();
  return run;
}

}  // namespace tessaloran::fuzz
