// What a store file is, by its content, and the text forms shared by every
// tool: the text store's rewrite and the one-line variable listing.
#include <gtest/gtest.h>

#include "ImageBuilder.h"
#include "InputError.h"
#include "TextStore.h"
#include "Utf16Text.h"
#include "VariableListing.h"
#include "VariableStoreDocument.h"

namespace tessaloran::storage_tests {
namespace {

using storage::ParseStoreContent;
using storage::StoreFormat;

// Copies by iterator range, so zero bytes inside an image do not end the string.
std::string AsContent(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names contradict the content on purpose: an image is called vars.store and a text store
// OVMF_VARS.fd. A lone line break already counts as text.
TEST(StoreFormat, IsToldByContentNotByName) {
  EXPECT_EQ(ParseStoreContent(AsContent(SmallImage()), "vars.store")->Format(), StoreFormat::kNvImage);
  EXPECT_EQ(ParseStoreContent("# empty\n", "OVMF_VARS.fd")->Format(), StoreFormat::kText);
  EXPECT_EQ(ParseStoreContent("\n", "x")->Format(), StoreFormat::kText);
}

TEST(StoreFormat, UnknownOrDamagedContentIsRefusedWithItsReason) {
  struct Case {
    std::string content;
    std::string message;
  };
  std::vector<uint8_t> damaged = SmallImage();
  // The signature fills 0x28 to 0x2B, so the byte after it can change and the content is still
  // taken for an image. It lies inside the 0x48-byte volume header, so the header's checksum no
  // longer adds up.
  damaged[0x2C] ^= 1;
  // Each message is the beginning of the expected one. The first literal is split after \x7F
  // because the E that follows would be read as another hex digit. The 0x30 zero bytes reach past
  // offset 0x28, so that case has room for a signature and still lacks one.
  const Case cases[] = {
      {std::string("\x7F"
                   "ELF\x02\x01\x01",
                   7),
       "unknown store format: not a text store (byte 0x7F at offset 0) and not an NV variable-store image (no "
       "\"_FVH\" at offset 0x28)"},
      {std::string(0x30, '\0'), "unknown store format: not a text store (byte 0x00 at offset 0)"},
      {AsContent(damaged), "bad NV variable-store image: firmware volume header checksum is wrong"},
      {"PlatformLang 8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n", "expected NAME GUID ATTRS HEX, found 2 fields"},
      // What a copy of OVMF_VARS.fd cut short at nothing leaves.
      {"", "empty file: neither an NV variable-store image nor a text store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseStoreContent(c.content, "board.store");
      ADD_FAILURE() << "accepted";
    } catch (const LocatedInputError& error) {
      EXPECT_EQ(error.Source(), "board.store");
      // Cutting the actual message to the expected length compares the beginnings and leaves any
      // further detail free.
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message) << error.what();
    }
  }
}

TEST(StoreFormat, ImageDocumentWritesThroughTheEngine) {
  auto document = ParseStoreContent(AsContent(SmallImage()), "vars");
  document->Put(Var(u"OrvaneSecurityStatus", {1}));
  document->Put(Var(u"OrvaneTessaloranFpConfig", {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01}));
  EXPECT_TRUE(document->Erase(u"OrvaneSecurityStatus", kVendorGuid));
  // Erase tells whether the variable was there, so a second call for the same one returns false.
  EXPECT_FALSE(document->Erase(u"OrvaneSecurityStatus", kVendorGuid));

  // Parsing the produced content again shows that the put and the erase reached the image's bytes
  // and not just the document in memory.
  auto reread = ParseStoreContent(document->Content(), "vars");
  EXPECT_EQ(Names(reread->Variables()), (std::vector<std::u16string>{u"OrvaneTessaloranFpConfig"}));
  // 0x3000 bytes of data cannot fit into the 0x1000-byte variable area of a default SmallImage.
  EXPECT_THROW(document->Put(Var(u"Big", std::vector<uint8_t>(0x3000, 0))), storage::StoreUpdateError);
}

TEST(TextStore, RewriteKeepsCommentsAndLinesOfUntouchedVariables) {
  storage::TextStore store = storage::TextStore::Parse(
      "# bench store\n"
      "A 89efe6de-9cf2-4b7f-8f0b-aebba5a25b26 7 01   # first\n"
      "\n"
      "B 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x7 02\n",
      "s");
  // A keeps its place and its trailing comment, while its GUID and attributes are rewritten in
  // full form: 7 becomes 0x00000007. The line of B disappears, the blank line before it stays, and
  // C is added at the end.
  store.Put(Var(u"A", {0x11}));
  store.Erase(u"B", kVendorGuid);
  store.Put(Var(u"C", {0x33}, 0x3));

  EXPECT_EQ(store.Text(),
            "# bench store\n"
            "A 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 11   # first\n"
            "\n"
            "C 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000003 33\n");
  // The text form does not take a name with a character outside ASCII such as this one.
  EXPECT_THROW(store.Put(Var(u"Boot\u00e9", {1})), InputError);
}

// A line is read back with at most 4096 bytes of data and never with
// attributes 0, the append bit or no data: a store that took such a variable
// would write a file it then refuses.
TEST(TextStore, RefusesWhenPutWhatItCouldNotReadBack) {
  storage::TextStore store;
  // One byte over the limit, attributes 0, the append bit 0x40 on top of 0x7, and no data.
  const StoredVariable refused[] = {Var(u"Big", std::vector<uint8_t>(4097, 0)), Var(u"A", {1}, 0), Var(u"A", {1}, 0x47),
                                    Var(u"A", {})};
  for (const StoredVariable& variable : refused) {
    SCOPED_TRACE(variable.data.size());
    EXPECT_THROW(store.Put(variable), InputError);
  }
  // Exactly 4096 bytes is still accepted and must survive being written and parsed.
  store.Put(Var(u"Big", std::vector<uint8_t>(4096, 0)));
  EXPECT_EQ(storage::TextStore::Parse(store.Text(), "s").Variables(), store.Variables());
}

TEST(TextStore, NewStoreStartsWithItsHeaderComment) {
  storage::TextStore store;
  store.Put(Var(u"A", {0x01}));
  EXPECT_EQ(store.Text(),
            "# tessaloran-sim variable store: NAME GUID ATTRS HEX\n"
            "A 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 01\n");
}

TEST(VariableListing, GoldenLines) {
  // The listing gives the data's size in decimal and not the data itself.
  EXPECT_EQ(storage::VariableLine(Var(u"OrvaneTessaloranFpConfig", {0, 0, 0, 0, 0, 1})),
            "var 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig attrs=0x00000007 size=6");
  constexpr EFI_GUID kGlobal = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
  // The name is printed as UTF-8: the two accented letters take two bytes each, and the surrogate
  // pair becomes one four-byte sequence.
  EXPECT_EQ(storage::VariableLine(Var(u"Gr\u00fc\u00dfe\U0001F600", std::vector<uint8_t>(1234), 0x27, kGlobal)),
            "var 8BE4DF61-93CA-11D2-AA0D-00E098032B8C:Gr\xC3\xBC\xC3\x9F"
            "e\xF0\x9F\x98\x80 attrs=0x00000027 size=1234");
}

TEST(Utf16Text, RoundTripsAndRefusesWhatIsNotUtf8) {
  const std::u16string name = u"Gr\u00fc\u00dfe\U0001F600";
  EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(name)), name);
  // A lone surrogate has no UTF-8 form, so it becomes the replacement character U+FFFD instead of
  // an error.
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
  // In order: a lead byte without its continuation, an overlong slash, an encoded surrogate, a
  // byte UTF-8 never uses, and a continuation byte without a lead.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "a\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Utf16FromUtf8(bad), InputError);
  }
}

}  // namespace
}  // namespace tessaloran::storage_tests
