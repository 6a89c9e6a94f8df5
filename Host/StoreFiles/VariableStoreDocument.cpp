/*
 * Puts the two store formats behind one interface and picks the implementation from a file's
 * bytes. ParseStoreContent refuses empty content, then tries the image signature, then checks for
 * bytes no text holds, and only then parses text. Each document owns its store, so updates change
 * it in memory and Content() returns the bytes for the caller to write. Failed updates of either
 * kind reach the caller as StoreUpdateError, while content that cannot be read is reported as
 * LocatedInputError.
 */
#include "VariableStoreDocument.h"

#include <algorithm>

#include "HexText.h"
#include "InputError.h"
#include "NvStoreImage.h"
#include "NvStoreLayout.h"
#include "TextStore.h"
#include "Utf16Text.h"

namespace tessaloran::storage {
namespace {

class TextDocument : public VariableStoreDocument {
 public:
  explicit TextDocument(TextStore store) : store_(std::move(store)) {}

  StoreFormat Format() const override { return StoreFormat::kText; }
  std::vector<StoredVariable> Variables() const override { return store_.Variables(); }
  std::optional<StoredVariable> Find(std::u16string_view name, const EFI_GUID& guid) const override {
    return store_.Find(name, guid);
  }
  void Put(const StoredVariable& variable) override {
    try {
      store_.Put(variable);
    } catch (const InputError& error) {
      // The text store reports a refused variable as InputError; rethrowing it lets callers handle
      // both formats through one exception type.
      throw StoreUpdateError(error.what());
    }
  }
  bool Erase(std::u16string_view name, const EFI_GUID& guid) override { return store_.Erase(name, guid); }
  std::string Content() const override { return store_.Text(); }

 private:
  TextStore store_;
};

// Adapts an NvStoreImage, whose operations answer with an EFI_STATUS, to the interface's
// exceptions and booleans.
class ImageStoreDocument : public VariableStoreDocument {
 public:
  explicit ImageStoreDocument(NvStoreImage image) : image_(std::move(image)) {}

  StoreFormat Format() const override { return StoreFormat::kNvImage; }
  std::vector<StoredVariable> Variables() const override { return image_.Variables(); }
  std::optional<StoredVariable> Find(std::u16string_view name, const EFI_GUID& guid) const override {
    return image_.Find(name, guid);
  }
  // Lets the image decide first and looks for the reason only after a failure. The checks below
  // run from one cause to the next, and the last message is reached by elimination, so a new
  // reason for Write to fail needs its own check before it.
  void Put(const StoredVariable& variable) override {
    EFI_STATUS status = image_.Write(variable, SpacePolicy::kReclaimWhenFull);
    if (status == EFI_SUCCESS) return;
    std::string name = "variable '" + Utf8FromUtf16(variable.name) + "'";
    // The space taken by header, name and data: the name counts two bytes a unit plus its
    // terminator. A 4-unit name with 6 data bytes needs the header size + 10 + 6.
    size_t size = nvlayout::kVarHeaderSize + (variable.name.size() + 1) * 2 + variable.data.size();
    if (status == EFI_OUT_OF_RESOURCES) {
      NvStoreSpace space = image_.Space();
      // What would be free if only the live variables remained. Write was already allowed to
      // reclaim, so the message gives this figure rather than the space free before compaction.
      size_t compactedFree = space.storeSize - nvlayout::kStoreHeaderSize - space.liveBytes;
      throw StoreUpdateError("the image's variable store is full: " + name + " needs " + std::to_string(size) +
                             " bytes, and only " + std::to_string(compactedFree) +
                             " are left when the store is compacted");
    }
    if (std::optional<std::string> reason = WhyNoStoreHolds(variable.attributes, variable.data.size())) {
      throw StoreUpdateError(name + ": " + *reason);
    }
    if ((variable.attributes & kAttributeHardwareErrorRecord) != 0) {
      throw StoreUpdateError(name + ": attributes " + HexWord32(variable.attributes) +
                             " (hardware error record) cannot be stored in an image");
    }
    // Authenticated variables have a limit of their own. It is compared with `size`, which
    // includes header and name, so data shorter than the limit can still be too large.
    size_t limit = (variable.attributes & kAuthenticatedAttributes) != 0 ? image_.Limits().maxAuthenticatedVariableSize
                                                                         : image_.Limits().maxVariableSize;
    if (size > limit) {
      throw StoreUpdateError(name + " is too large for this store: " + std::to_string(size) +
                             " bytes with its header and name, at most " + std::to_string(limit));
    }
    throw StoreUpdateError(name + " cannot be stored: an empty name, or a NUL in the name");
  }
  bool Erase(std::u16string_view name, const EFI_GUID& guid) override {
    // A status other than success, whatever its cause, is reported as false.
    return image_.Delete(name, guid) == EFI_SUCCESS;
  }
  std::string Content() const override { return std::string(image_.Bytes().begin(), image_.Bytes().end()); }
  // The pointer leads into this document, which keeps ownership: it is valid as long as the
  // document lives, and writes made through it show up in Content().
  NvStoreImage* Image() override { return &image_; }

 private:
  NvStoreImage image_;
};

// Text is what a person can type: no NUL and no control characters but tab,
// CR and LF. Anything else is neither format.
std::optional<size_t> FirstNonTextByte(const std::string& content) {
  auto found = std::find_if(content.begin(), content.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters. They pass here and are left to the text parser to judge.
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
  });
  if (found == content.end()) return std::nullopt;
  return static_cast<size_t>(found - content.begin());
}

}  // namespace

std::string_view StoreFormatName(StoreFormat format) {
  return format == StoreFormat::kText ? "text store" : "NV variable-store image";
}

std::unique_ptr<VariableStoreDocument> ParseStoreContent(const std::string& content, const std::string& source) {
  // An empty file is what a copy or a download cut short leaves of an
  // image as often as it is a text store. Taken as text, the first write
  // would turn a board's truncated flash copy into a text store; a text
  // store this system writes always holds its header line.
  if (content.empty()) {
    throw LocatedInputError(source, std::nullopt,
                            "empty file: neither an NV variable-store image nor a text store (a text store holds at "
                            "least its header comment line)");
  }
  std::vector<uint8_t> bytes(content.begin(), content.end());
  // Tested before the text check, which would report an image's first binary byte as an unknown
  // format. Content that has the signature but is otherwise malformed is reported as a bad image
  // and not tried as text.
  if (NvStoreImage::LooksLikeImage(bytes)) {
    try {
      return std::make_unique<ImageStoreDocument>(NvStoreImage(std::move(bytes)));
    } catch (const NvStoreFormatError& error) {
      throw LocatedInputError(source, std::nullopt, std::string("bad NV variable-store image: ") + error.what());
    }
  }
  if (std::optional<size_t> offset = FirstNonTextByte(content)) {
    throw LocatedInputError(source, std::nullopt,
                            "unknown store format: not a text store (byte " +
                                HexNumber(static_cast<unsigned char>(content[*offset]), 2) + " at offset " +
                                std::to_string(*offset) +
                                ") and not an NV variable-store image (no \"_FVH\" at offset 0x28)");
  }
  return std::make_unique<TextDocument>(TextStore::Parse(std::string_view(content), source));
}

// A default-constructed TextStore writes its header comment even with no variables, so its
// Content() is not empty and ParseStoreContent accepts it again.
std::unique_ptr<VariableStoreDocument> NewTextStore() { return std::make_unique<TextDocument>(TextStore()); }

std::unique_ptr<VariableStoreDocument> ImageDocument(NvStoreImage image) {
  return std::make_unique<ImageStoreDocument>(std::move(image));
}

}  // namespace tessaloran::storage
