// A store of variables as a file holds it, in either format: the text store
// or an NV variable-store image. The format is told by the content, never by
// the file's name: an image begins with a firmware volume header, a text
// store is text.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "StoredVariable.h"

namespace tessaloran::storage {

enum class StoreFormat { kText, kNvImage };

class NvStoreImage;

// "text store" or "NV variable-store image", for messages.
std::string_view StoreFormatName(StoreFormat format);

// A change the store cannot take: a name the text format cannot hold, a
// variable over the image's size limit, a full image.
class StoreUpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VariableStoreDocument {
 public:
  virtual ~VariableStoreDocument() = default;

  virtual StoreFormat Format() const = 0;
  // Every live variable, in store order.
  virtual std::vector<StoredVariable> Variables() const = 0;
  virtual std::optional<StoredVariable> Find(std::u16string_view name, const EFI_GUID& guid) const = 0;
  // Adds or replaces a variable, as a provisioning step at boot time would:
  // an image is reclaimed when full. Throws StoreUpdateError.
  virtual void Put(const StoredVariable& variable) = 0;
  // False when there was no such variable.
  virtual bool Erase(std::u16string_view name, const EFI_GUID& guid) = 0;
  // The whole store as the file holds it.
  virtual std::string Content() const = 0;
  // The image of an NV variable-store image, for a user that writes it as
  // the firmware would (the simulated variable service); nullptr for text.
  virtual NvStoreImage* Image() { return nullptr; }
};

// Parses a store file's content. Throws LocatedInputError naming `source`
// (and the line, for text) when the content is malformed or in no known
// format, empty content included.
std::unique_ptr<VariableStoreDocument> ParseStoreContent(const std::string& content, const std::string& source);

// An empty text store, for a store file that does not exist yet.
std::unique_ptr<VariableStoreDocument> NewTextStore();

// Wraps an image held in memory (the simulated platform's store, tests).
std::unique_ptr<VariableStoreDocument> ImageDocument(NvStoreImage image);

}  // namespace tessaloran::storage
