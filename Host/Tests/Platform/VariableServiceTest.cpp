// The simulated variable service against upstream's (MdeModulePkg's variable
// driver in SMM): each test names the upstream behaviour it pins, and calls
// the store through EFI_SMM_VARIABLE_PROTOCOL as SMM code does.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "StatusPrinting.h"
#include "VariableService.h"

namespace tessaloran {
namespace {

// The protocol takes a non-const EFI_GUID*, so the calls below cast the const away from this
// constant; that holds only as long as the service does not write through the pointer.
constexpr EFI_GUID kVendor = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};
// No test stores anything under this GUID: it is there to show that a lookup must match the vendor
// as well as the name.
constexpr EFI_GUID kOtherVendor = {0x6FFDA036, 0xD369, 0x48D9, {0x99, 0xA7, 0x4B, 0xD7, 0xC3, 0x10, 0x2D, 0x2C}};
constexpr UINT32 kNv = EFI_VARIABLE_NON_VOLATILE;
constexpr UINT32 kBs = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kRt = EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kNvBsRt = kNv | kBs | kRt;
// Get() puts this in the attributes before the call, so an output left untouched can be told from
// one that was set.
constexpr UINT32 kNoAttributes = 0xFFFFFFFF;  // what a read leaves when it sets none

// The length matters: 24 characters and the NUL take 50 bytes, and the limits of 914, 942 and 912
// data bytes tested below follow from that. A name of another length needs them worked out again.
const std::u16string kName = u"OrvaneTessaloranFpConfig";
// Byte 4 must stay nonzero: the same-data test clears it to get data that differs.
const std::vector<uint8_t> kSixBytes = {0x78, 0x56, 0x34, 0x12, 0x01, 0x00};

using test_support::Status;

// A store and the calls SMM code makes on it.
class Service {
 public:
  explicit Service(const VariableServiceSettings& settings = {}) : store(settings) {}

  // What one SmmGetVariable call left behind. After EFI_BUFFER_TOO_SMALL, size is the size needed
  // rather than a count of bytes read, and data is filled only on success.
  struct Read {
    Status status;
    UINTN size;
    UINT32 attributes;
    std::vector<uint8_t> data;
  };

  // Reads through the protocol with a buffer of the given capacity. Capacity 0 passes a null
  // buffer, which makes the call a size query; wantAttributes false passes a null attributes
  // pointer. The name is taken by value because the protocol wants a mutable string.
  Read Get(UINTN capacity, bool wantAttributes = true, std::u16string name = kName) {
    std::vector<uint8_t> buffer(capacity, 0xEE);
    // The size goes in as the capacity and comes back as the size of the variable's data.
    Read read{{EFI_SUCCESS}, capacity, kNoAttributes, {}};
    read.status.value = store.Protocol()->SmmGetVariable(Name(name), const_cast<EFI_GUID*>(&kVendor),
                                                         wantAttributes ? &read.attributes : nullptr, &read.size,
                                                         capacity > 0 ? buffer.data() : nullptr);
    // After a refusal for size, read.size is larger than the buffer (7 against 6, say), so copying
    // that many bytes would run past its end.
    if (read.status.value == EFI_SUCCESS)
      read.data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.size));
    return read;
  }

  // Writes through the protocol. Empty data goes in as size 0 with a null pointer, which asks for
  // a deletion, or with the append bit for an append of nothing.
  Status Set(UINT32 attributes, std::vector<uint8_t> data, std::u16string name = kName) {
    return {store.Protocol()->SmmSetVariable(Name(name), const_cast<EFI_GUID*>(&kVendor), attributes, data.size(),
                                             data.empty() ? nullptr : data.data())};
  }

  // Looks in the store directly rather than through the protocol, so it still finds a variable
  // without runtime access after ExitBootServices(), when Get() answers EFI_NOT_FOUND.
  std::optional<Variable> Stored(const std::u16string& name = kName) const { return store.Find(name, kVendor); }

  VariableService store;

 private:
  // The pointer is into the string passed in, NUL included, and is good only while that string
  // lives and is not changed.
  static CHAR16* Name(std::u16string& name) { return reinterpret_cast<CHAR16*>(name.data()); }
};

TEST(VariableService, GetVariableBufferTooSmallReportsSizeAndAttributes) {
  struct Case {
    const char* name;
    size_t stored;
    UINTN capacity;
    bool wantAttributes;
    Status status;
  };
  // The statuses turn on stored against capacity alone: 7 into 6 is too small, 6 into 6 fits
  // exactly, and 1 into 6 leaves room to spare.
  const Case cases[] = {
      {"seven bytes into six", 7, 6, true, {EFI_BUFFER_TOO_SMALL}},
      {"a size query with no buffer", 7, 0, true, {EFI_BUFFER_TOO_SMALL}},
      {"the largest variable into six", 914, 6, true, {EFI_BUFFER_TOO_SMALL}},
      {"attributes not asked for", 7, 6, false, {EFI_BUFFER_TOO_SMALL}},
      {"six bytes into six, as on success", 6, 6, true, {EFI_SUCCESS}},
      {"one byte into six", 1, 6, true, {EFI_SUCCESS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    service.store.Put(kName, kVendor, kNv | kBs, std::vector<uint8_t>(c.stored, 0x5A));

    Service::Read read = service.Get(c.capacity, c.wantAttributes);

    EXPECT_EQ(read.status, c.status);
    // One expectation covers both outcomes: 7 into 6 raises the size to the 7 needed, and 1 into 6
    // lowers it to the 1 returned.
    EXPECT_EQ(read.size, c.stored);
    // Attributes come back even when the data does not fit. Without a pointer for them, the
    // placeholder from Get() must survive.
    EXPECT_EQ(read.attributes, c.wantAttributes ? kNv | kBs : kNoAttributes);
  }
}

TEST(VariableService, GetVariableRejectsNullPointersAndFindsNoEmptyName) {
  Service service;
  service.store.Put(kName, kVendor, kNvBsRt, kSixBytes);
  EFI_SMM_VARIABLE_PROTOCOL* protocol = service.store.Protocol();
  std::u16string name = kName;
  std::u16string empty;
  auto* text = reinterpret_cast<CHAR16*>(name.data());
  auto* guid = const_cast<EFI_GUID*>(&kVendor);
  uint8_t buffer[8] = {};
  // Eight bytes hold the six stored, so the call with a null buffer is refused for the missing
  // pointer and not for a short size.
  UINTN size = sizeof buffer;
  UINT32 attributes = 0;

  EXPECT_EQ(Status{protocol->SmmGetVariable(nullptr, guid, &attributes, &size, buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->SmmGetVariable(text, nullptr, &attributes, &size, buffer)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->SmmGetVariable(text, guid, &attributes, nullptr, buffer)}, Status{EFI_INVALID_PARAMETER});
  // A buffer large enough but missing.
  EXPECT_EQ(Status{protocol->SmmGetVariable(text, guid, &attributes, &size, nullptr)}, Status{EFI_INVALID_PARAMETER});
  // An empty name is merely not found when reading, whereas SmmSetVariable refuses it as an
  // invalid parameter in the next test.
  EXPECT_EQ(Status{protocol->SmmGetVariable(reinterpret_cast<CHAR16*>(empty.data()), guid, &attributes, &size, buffer)},
            Status{EFI_NOT_FOUND});
  EXPECT_EQ(Status{protocol->SmmGetVariable(text, const_cast<EFI_GUID*>(&kOtherVendor), &attributes, &size, buffer)},
            Status{EFI_NOT_FOUND});
}

TEST(VariableService, SetVariableRejectsEmptyOrNullNameNullGuidAndMissingData) {
  Service service;
  EFI_SMM_VARIABLE_PROTOCOL* protocol = service.store.Protocol();
  std::u16string name = kName;
  std::u16string empty;
  auto* text = reinterpret_cast<CHAR16*>(name.data());
  auto* guid = const_cast<EFI_GUID*>(&kVendor);
  std::vector<uint8_t> data = kSixBytes;

  EXPECT_EQ(Status{protocol->SmmSetVariable(nullptr, guid, kNvBsRt, data.size(), data.data())},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->SmmSetVariable(reinterpret_cast<CHAR16*>(empty.data()), guid, kNvBsRt, data.size(),
                                            data.data())},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->SmmSetVariable(text, nullptr, kNvBsRt, data.size(), data.data())},
            Status{EFI_INVALID_PARAMETER});
  // Null data is refused because the size is 6; with size 0 the same null pointer is how
  // Service::Set() asks for a deletion.
  EXPECT_EQ(Status{protocol->SmmSetVariable(text, guid, kNvBsRt, data.size(), nullptr)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_FALSE(service.Stored().has_value());
  // Refused calls count as sets too: the four above give 4, so adding a call to this test changes
  // the number.
  EXPECT_EQ(service.store.Traffic().sets, 4u);
}

// A row of either table below. It has no field for the variable afterwards, because each row is a
// refusal and must leave it unchanged.
struct AttributeCase {
  const char* name;
  UINT32 attributes;
  std::vector<uint8_t> data;
  Status status;
};

// Upstream's checks of the attributes alone, in its order; each refusal
// leaves the stored variable as it was.
TEST(VariableService, SetVariableRefusesAttributesUpstreamRefuses) {
  const std::vector<uint8_t> six = kSixBytes;
  // The status shows which check answers first. Non-volatile with runtime access alone is an
  // invalid parameter, but adding the counter-based bit 0x10 makes it EFI_UNSUPPORTED, so that bit
  // is judged before the missing boot-service access.
  const AttributeCase withAuthVariableLib[] = {
      {"a reserved bit", kNvBsRt | 0x80, six, {EFI_INVALID_PARAMETER}},
      {"a high reserved bit", kNvBsRt | 0x80000000u, six, {EFI_INVALID_PARAMETER}},
      {"runtime access without boot-service access", kNv | kRt, six, {EFI_INVALID_PARAMETER}},
      {"runtime-only with the counter-based bit", kNv | kRt | 0x10, six, {EFI_UNSUPPORTED}},
      {"non-volatile alone", kNv, six, {EFI_INVALID_PARAMETER}},
      {"non-volatile alone with the counter-based bit", kNv | 0x10, six, {EFI_UNSUPPORTED}},
      {"a hardware error record without error record space", kNvBsRt | 0x08, six, {EFI_INVALID_PARAMETER}},
      {"both authenticated-write bits", kNvBsRt | 0x30, six, {EFI_UNSUPPORTED}},
      {"counter-based authenticated write", kNvBsRt | 0x10, six, {EFI_UNSUPPORTED}},
      {"time-based, data too short for a descriptor", kNvBsRt | 0x20, six, {EFI_SECURITY_VIOLATION}},
      // A well-formed descriptor gets as far as the attribute comparison.
      {"time-based with a descriptor, on a variable without the bit",
       kNvBsRt | 0x20,
       [] {
         // The time stamp takes the first 16 bytes, so the little-endian length starts at offset
         // 16. Its 24 bytes are the 8-byte certificate header and the 16-byte type GUID; the
         // descriptor thus ends at 40, inside the 64 bytes.
         std::vector<uint8_t> data(64, 0);
         data[16] = 24;  // dwLength of a certificate with no data
         return data;
       }(),
       {EFI_INVALID_PARAMETER}},
      {"another variable's attributes", kNv | kBs, six, {EFI_INVALID_PARAMETER}},
      {"no data with other attributes", kNv | kBs, {}, {EFI_INVALID_PARAMETER}},
  };
  // Without the library, either authenticated-write bit on otherwise valid attributes is an
  // invalid parameter, yet the counter-based bit without boot-service access still gives
  // EFI_UNSUPPORTED.
  const AttributeCase withAuthVariableLibNull[] = {
      {"time-based authenticated write", kNvBsRt | 0x20, six, {EFI_INVALID_PARAMETER}},
      {"counter-based authenticated write", kNvBsRt | 0x10, six, {EFI_INVALID_PARAMETER}},
      {"runtime-only with the counter-based bit", kNv | kRt | 0x10, six, {EFI_UNSUPPORTED}},
  };
  for (bool authVariableLib : {true, false}) {
    VariableServiceSettings settings;
    settings.authVariableLib = authVariableLib;
    // The tables are arrays of different lengths, which a conditional expression cannot yield as
    // one type, so both are copied into vectors. The loop keeps the temporary vector alive until
    // it ends.
    for (const AttributeCase& c :
         authVariableLib
             ? std::vector<AttributeCase>(std::begin(withAuthVariableLib), std::end(withAuthVariableLib))
             : std::vector<AttributeCase>(std::begin(withAuthVariableLibNull), std::end(withAuthVariableLibNull))) {
      SCOPED_TRACE(std::string(c.name) + (authVariableLib ? "" : ", AuthVariableLibNull"));
      Service service(settings);
      // Seven bytes that match none of the data written, so a write wrongly let through would show
      // in the comparison.
      const std::vector<uint8_t> before = {1, 2, 3, 4, 5, 6, 7};
      service.store.Put(kName, kVendor, kNvBsRt, before);

      EXPECT_EQ(service.Set(c.attributes, c.data), c.status);
      EXPECT_EQ(service.Stored(), (Variable{kNvBsRt, before}));
      // Zero even though Put() has just stored a variable: preparing the store does not count as a
      // flash write.
      EXPECT_EQ(service.store.FlashWrites(), 0u);
    }
  }
}

TEST(VariableService, SetVariableWithNoDataOrNoAccessDeletesOnlyWhenAttributesAllowIt) {
  struct Case {
    const char* name;
    UINT32 attributes;
    std::vector<uint8_t> data;
    bool present;  // whether the variable exists before the call
    Status status;
    bool remains;
  };
  // Attributes 0 delete whether or not data is given. With the append bit, empty data is no
  // deletion but an append of nothing, which succeeds and neither removes a variable nor creates
  // one.
  const Case cases[] = {
      {"no data with the variable's attributes", kNvBsRt, {}, true, {EFI_SUCCESS}, false},
      {"no data with attributes 0", 0, {}, true, {EFI_SUCCESS}, false},
      {"data with attributes 0", 0, kSixBytes, true, {EFI_SUCCESS}, false},
      {"no data with other attributes", kNv | kBs, {}, true, {EFI_INVALID_PARAMETER}, true},
      {"no data with the append bit", kNvBsRt | 0x40, {}, true, {EFI_SUCCESS}, true},
      {"no data for a variable that is not there", kNvBsRt, {}, false, {EFI_NOT_FOUND}, false},
      {"attributes 0 for a variable that is not there", 0, kSixBytes, false, {EFI_NOT_FOUND}, false},
      {"appending nothing to a variable that is not there", kNvBsRt | 0x40, {}, false, {EFI_SUCCESS}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    if (c.present) service.store.Put(kName, kVendor, kNvBsRt, kSixBytes);

    EXPECT_EQ(service.Set(c.attributes, c.data), c.status);
    EXPECT_EQ(service.Stored().has_value(), c.remains);
    if (c.remains) {
      EXPECT_EQ(service.Stored()->data, kSixBytes);
    }
  }
}

TEST(VariableService, SetVariableAppendWriteAppendsAndIsNeverStored) {
  {
    Service service;
    service.store.Put(kName, kVendor, kNvBsRt, {1, 2});

    EXPECT_EQ(service.Set(kNvBsRt | 0x40, {3, 4, 5}), Status{EFI_SUCCESS});
    EXPECT_EQ(service.Stored(), (Variable{kNvBsRt, {1, 2, 3, 4, 5}}));
    EXPECT_EQ(service.Get(16).attributes, kNvBsRt);

    // A new variable written with the append bit is stored without it.
    EXPECT_EQ(service.Set(kNvBsRt | 0x40, {9}, u"Other"), Status{EFI_SUCCESS});
    EXPECT_EQ(service.Stored(u"Other"), (Variable{kNvBsRt, {9}}));
  }

  // The appended whole must still fit: 0x400 less the 60-byte header and the
  // name padded to four bytes (50 + 2) leaves 912 bytes of data.
  Service full;
  // Two bytes short of the 912 that an append may reach.
  full.store.Put(kName, kVendor, kNvBsRt, std::vector<uint8_t>(910, 0));
  // 910 + 3 = 913 is one byte over. A plain write of 913 bytes would fit its limit of 914, as the
  // name is not padded in that sum.
  EXPECT_EQ(full.Set(kNvBsRt | 0x40, {1, 2, 3}), Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(full.Stored()->data.size(), 910u);
  EXPECT_EQ(full.Set(kNvBsRt | 0x40, {1, 2}), Status{EFI_SUCCESS});
  EXPECT_EQ(full.Stored()->data.size(), 912u);
}

TEST(VariableService, SetVariableOverTheMaximumVariableSizeIsRefused) {
  // PcdMaxVariableSize 0x400 holds header, name (with its NUL) and data: in
  // the authenticated format the header is 60 bytes, so the 50-byte name
  // leaves 914 bytes of data; in the plain format (32) it leaves 942.
  struct Case {
    const char* name;
    bool authenticatedFormat;
    UINT32 attributes;
    size_t size;
    Status status;
  };
  // Each limit is tested from both sides: 60 + 50 + 914 and 32 + 50 + 942 both come to exactly
  // 1024, or 0x400, and one more byte is refused.
  const Case cases[] = {
      {"largest non-volatile", true, kNvBsRt, 914, {EFI_SUCCESS}},
      {"one byte over", true, kNvBsRt, 915, {EFI_INVALID_PARAMETER}},
      {"largest volatile, same limit by default", true, kBs | kRt, 914, {EFI_SUCCESS}},
      {"volatile one byte over", true, kBs | kRt, 915, {EFI_INVALID_PARAMETER}},
      {"largest in the plain format", false, kNvBsRt, 942, {EFI_SUCCESS}},
      {"one byte over in the plain format", false, kNvBsRt, 943, {EFI_INVALID_PARAMETER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariableServiceSettings settings;
    settings.authenticatedFormat = c.authenticatedFormat;
    Service service(settings);

    EXPECT_EQ(service.Set(c.attributes, std::vector<uint8_t>(c.size, 0xA5)), c.status);
    EXPECT_EQ(service.Stored().has_value(), c.status == Status{EFI_SUCCESS});
  }
}

TEST(VariableService, SameDataRewriteSucceedsWithoutAFlashWrite) {
  Service service;
  service.store.Put(kName, kVendor, kNvBsRt, kSixBytes);

  EXPECT_EQ(service.Set(kNvBsRt, kSixBytes), Status{EFI_SUCCESS});
  EXPECT_EQ(service.store.FlashWrites(), 0u);
  // The write log has an entry for the skipped rewrite as well, marked as not having reached
  // flash.
  EXPECT_FALSE(service.store.Writes().back().flashWritten);

  std::vector<uint8_t> changed = kSixBytes;
  changed[4] = 0;
  EXPECT_EQ(service.Set(kNvBsRt, changed), Status{EFI_SUCCESS});
  EXPECT_EQ(service.store.FlashWrites(), 1u);
  EXPECT_TRUE(service.store.Writes().back().flashWritten);

  // Appending writes even when it appends nothing; a deletion writes too.
  EXPECT_EQ(service.Set(kNvBsRt | 0x40, {}), Status{EFI_SUCCESS});
  EXPECT_EQ(service.Set(kNvBsRt, {}), Status{EFI_SUCCESS});
  // One for the changed byte, one for the empty append and one for the deletion; the rewrite of
  // the same data adds none.
  EXPECT_EQ(service.store.FlashWrites(), 3u);
  // Every call counts as a set, written or not.
  EXPECT_EQ(service.store.Traffic().sets, 4u);
}

// A storage that records how it was asked to write.
class RecordingStorage final : public VariableStorage {
 public:
  // Keeps a reference, since the service takes ownership of the storage while the test still has
  // to read the list. The vector must outlive the storage.
  explicit RecordingStorage(std::vector<Reclaim>& reclaims) : reclaims_(reclaims) {}
  using VariableStorage::Find;
  std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const override {
    return inner_.Find(name, guid);
  }
  // Records the argument before passing the write on, so a write that the inner storage fails is
  // listed too. Erase() records nothing.
  EFI_STATUS Write(const VariableKey& key, const Variable& variable, Reclaim reclaim) override {
    reclaims_.push_back(reclaim);
    return inner_.Write(key, variable, reclaim);
  }
  EFI_STATUS Erase(const VariableKey& key) override { return inner_.Erase(key); }
  std::vector<VariableKey> Keys() const override { return inner_.Keys(); }

 private:
  std::vector<Reclaim>& reclaims_;
  MemoryVariableStorage inner_;
};

TEST(VariableService, AfterExitBootServicesAnswersAsAtRuntime) {
  struct Case {
    const char* name;
    // 0 can stand for absence because Put() refuses a variable with attributes 0.
    UINT32 stored;  // 0: the variable is not there
    UINT32 written;
    Status get;
    Status set;
  };
  // At runtime, a variable that exists but may not be changed answers EFI_WRITE_PROTECTED,
  // deletion included, while creating one with unsuitable attributes answers
  // EFI_INVALID_PARAMETER.
  const Case cases[] = {
      {"non-volatile with runtime access", kNvBsRt, kNvBsRt, {EFI_SUCCESS}, {EFI_SUCCESS}},
      {"boot-service access only", kNv | kBs, kNv | kBs, {EFI_NOT_FOUND}, {EFI_WRITE_PROTECTED}},
      {"volatile with runtime access", kBs | kRt, kBs | kRt, {EFI_SUCCESS}, {EFI_WRITE_PROTECTED}},
      {"volatile, deleted", kBs | kRt, 0, {EFI_SUCCESS}, {EFI_WRITE_PROTECTED}},
      {"created non-volatile with runtime access", 0, kNvBsRt, {EFI_NOT_FOUND}, {EFI_SUCCESS}},
      {"created without runtime access", 0, kNv | kBs, {EFI_NOT_FOUND}, {EFI_INVALID_PARAMETER}},
      {"created volatile", 0, kBs | kRt, {EFI_NOT_FOUND}, {EFI_INVALID_PARAMETER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    std::vector<uint8_t> before = {1, 2, 3};
    if (c.stored != 0) service.store.Put(kName, kVendor, c.stored, before);
    service.store.ExitBootServices();

    // The read comes before the write, so it sees what the boot phase left; 8 bytes are ample for
    // the 3 stored.
    EXPECT_EQ(service.Get(8).status, c.get);
    EXPECT_EQ(service.Set(c.written, kSixBytes), c.set);
    if (!(c.set == Status{EFI_SUCCESS}) && c.stored != 0) {
      EXPECT_EQ(service.Stored(), (Variable{c.stored, before}));
    }
  }
}

TEST(VariableService, ResetReturnsToTheBootPhaseAndLosesVolatileVariables) {
  Service service;
  service.store.Put(kName, kVendor, kNv | kBs, kSixBytes);
  service.store.Put(u"Volatile", kVendor, kBs | kRt, kSixBytes);
  service.store.ExitBootServices();
  // Shows that the runtime phase really hid the variable, so that the successful read after
  // Reset() means something.
  ASSERT_EQ(service.Get(8).status, Status{EFI_NOT_FOUND});

  service.store.Reset();

  EXPECT_EQ(service.store.Phase(), VariablePhase::kBootServices);
  EXPECT_EQ(service.Get(8).status, Status{EFI_SUCCESS});
  EXPECT_FALSE(service.Stored(u"Volatile").has_value());
}

TEST(VariableService, NoReclaimAfterExitBootServices) {
  // Declared before the service so that it is destroyed after it: the storage the service owns
  // refers to this vector.
  std::vector<Reclaim> reclaims;
  Service service;
  service.store.UseNonVolatileStorage(std::make_unique<RecordingStorage>(reclaims));

  ASSERT_EQ(service.Set(kNvBsRt, {1}), Status{EFI_SUCCESS});
  service.store.ExitBootServices();
  // The data must differ from the first write, because rewriting the same data causes no flash
  // write.
  ASSERT_EQ(service.Set(kNvBsRt, {2}), Status{EFI_SUCCESS});

  EXPECT_EQ(reclaims, (std::vector<Reclaim>{Reclaim::kAllowed, Reclaim::kForbidden}));
}

TEST(VariableService, PutRefusesVariablesUpstreamCannotHold) {
  struct Case {
    const char* name;
    UINT32 attributes;
    std::vector<uint8_t> data;
  };
  // None of these can result from SmmSetVariable: the first two ask for a deletion, and the append
  // bit is dropped before storing.
  const Case cases[] = {
      {"no data", kNvBsRt, {}},
      {"attributes 0", 0, kSixBytes},
      {"the append bit", kNvBsRt | 0x40, kSixBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    EXPECT_THROW(service.store.Put(kName, kVendor, c.attributes, c.data), std::invalid_argument);
    EXPECT_FALSE(service.Stored().has_value());
    // A damaged store may still present one, for the driver's defences.
    service.store.PutUnchecked(kName, kVendor, c.attributes, c.data);
    // PutUnchecked() keeps attributes and data exactly as given, so even a variable without data
    // is found as present.
    EXPECT_EQ(service.Stored(), (Variable{c.attributes, c.data}));
  }
}

}  // namespace
}  // namespace tessaloran
