// The simulated VarCheckLib against upstream's (MdeModulePkg/Library/
// VarCheckLib as the SMM variable driver runs it): each case names the
// upstream behaviour it pins. Writes go through EFI_SMM_VARIABLE_PROTOCOL
// (trusted, as VariableSmm.c sets mRequestSource for them) or through the
// runtime services (untrusted: the variable driver's runtime half, which
// DXE drivers, UEFI applications and the operating system reach).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StatusPrinting.h"
#include "VariableService.h"

namespace tessaloran {
namespace {

constexpr EFI_GUID kVendor = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
const std::u16string kName = u"OrvaneTessaloranFpConfig";
const std::vector<uint8_t> kOld = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
const std::vector<uint8_t> kNew = {0x0D, 0x0D, 0x0D, 0x0D, 0x01, 0x01};

using test_support::Status;

CHAR16* Name(std::u16string& name) { return reinterpret_cast<CHAR16*>(name.data()); }

VAR_CHECK_VARIABLE_PROPERTY ReadOnly() {
  VAR_CHECK_VARIABLE_PROPERTY property{};
  property.Revision = VAR_CHECK_VARIABLE_PROPERTY_REVISION;
  property.Property = VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY;
  property.MaxSize = MAX_UINTN;
  return property;
}

struct Bench {
  VariableService store;
  std::u16string name = kName;

  EFI_STATUS SetProperty(VAR_CHECK_VARIABLE_PROPERTY property) {
    return store.VarCheckProtocol()->SmmVariablePropertySet(Name(name), const_cast<EFI_GUID*>(&kVendor), &property);
  }
  Status Write(RequestSource source, UINT32 attributes, std::vector<uint8_t> data) {
    EFI_SMM_VARIABLE_PROTOCOL* path = source == RequestSource::kTrusted ? store.Protocol() : store.RuntimeServices();
    return {path->SmmSetVariable(Name(name), const_cast<EFI_GUID*>(&kVendor), attributes, data.size(),
                                 data.empty() ? nullptr : data.data())};
  }
};

enum class Phase { kBeforeEndOfDxe, kAfterEndOfDxe, kOsRuntime };

struct WriteCase {
  const char* behaviour;
  bool exists;
  Phase phase;
  RequestSource source;
  UINT32 attributes;
  std::vector<uint8_t> data;
  EFI_STATUS expected;
  std::optional<std::vector<uint8_t>> after;  // the variable afterwards; nullopt: gone
};

// By name: the default printer would dump the bytes, padding included.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.behaviour; }

class ReadOnlyProperty : public testing::TestWithParam<WriteCase> {};

TEST_P(ReadOnlyProperty, AnswersAsUpstream) {
  const WriteCase& c = GetParam();
  Bench bench;
  if (c.exists) bench.store.Put(kName, kVendor, kNvBsRt, kOld);
  ASSERT_EQ(bench.SetProperty(ReadOnly()), EFI_SUCCESS);
  if (c.phase != Phase::kBeforeEndOfDxe) bench.store.EndOfDxe();
  if (c.phase == Phase::kOsRuntime) bench.store.ExitBootServices();

  EXPECT_EQ(bench.Write(c.source, c.attributes, c.data), Status{c.expected});
  std::optional<Variable> found = bench.store.Find(kName, kVendor);
  ASSERT_EQ(found.has_value(), c.after.has_value());
  if (found) {
    EXPECT_EQ(found->data, *c.after);
  }
}

const auto kUntrusted = RequestSource::kUntrusted;
const auto kTrusted = RequestSource::kTrusted;

INSTANTIATE_TEST_SUITE_P(
    VarCheckLib, ReadOnlyProperty,
    testing::Values(
        WriteCase{"NothingIsCheckedBeforeEndOfDxe", true, Phase::kBeforeEndOfDxe, kUntrusted, kNvBsRt, kNew,
                  EFI_SUCCESS, kNew},
        WriteCase{"UntrustedRewriteIsWriteProtected", true, Phase::kAfterEndOfDxe, kUntrusted, kNvBsRt, kNew,
                  EFI_WRITE_PROTECTED, kOld},
        WriteCase{"UntrustedDeleteIsWriteProtected",
                  true,
                  Phase::kAfterEndOfDxe,
                  kUntrusted,
                  0,
                  {},
                  EFI_WRITE_PROTECTED,
                  kOld},
        WriteCase{"UntrustedCreateIsWriteProtected", false, Phase::kAfterEndOfDxe, kUntrusted, kNvBsRt, kNew,
                  EFI_WRITE_PROTECTED, std::nullopt},
        WriteCase{"UntrustedRewriteOfTheSameDataIsWriteProtected", true, Phase::kAfterEndOfDxe, kUntrusted, kNvBsRt,
                  kOld, EFI_WRITE_PROTECTED, kOld},
        WriteCase{"OsRewriteIsWriteProtected", true, Phase::kOsRuntime, kUntrusted, kNvBsRt, kNew, EFI_WRITE_PROTECTED,
                  kOld},
        WriteCase{"OsDeleteIsWriteProtected", true, Phase::kOsRuntime, kUntrusted, 0, {}, EFI_WRITE_PROTECTED, kOld},
        // VarCheckLib runs before the variable's own attributes are looked
        // at: the property answers first.
        WriteCase{"OsWriteOfOtherAttributesIsWriteProtectedFirst", true, Phase::kOsRuntime, kUntrusted, kNvBs, kNew,
                  EFI_WRITE_PROTECTED, kOld},
        // The attribute checks on their face come before VarCheckLib.
        WriteCase{"OsWriteOfRuntimeWithoutBootAccessIsInvalidFirst", true, Phase::kOsRuntime, kUntrusted,
                  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, kNew, EFI_INVALID_PARAMETER, kOld},
        WriteCase{"TrustedRewriteAfterEndOfDxeSucceeds", true, Phase::kAfterEndOfDxe, kTrusted, kNvBsRt, kNew,
                  EFI_SUCCESS, kNew},
        WriteCase{"TrustedRewriteAtOsRuntimeSucceeds", true, Phase::kOsRuntime, kTrusted, kNvBsRt, kNew, EFI_SUCCESS,
                  kNew},
        WriteCase{"TrustedDeleteSucceeds", true, Phase::kOsRuntime, kTrusted, 0, {}, EFI_SUCCESS, std::nullopt}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.behaviour); });

// Without a property the runtime rules alone decide, as the firmware showed
// for an OS write: attributes 0x3 and 0x6 refused, 0x7 accepted.
TEST(VarCheckLib, WithoutAPropertyTheOsMeetsTheRuntimeRulesAlone) {
  Bench bench;
  bench.store.Put(kName, kVendor, kNvBsRt, kOld);
  bench.store.EndOfDxe();
  bench.store.ExitBootServices();
  EXPECT_EQ(bench.Write(kUntrusted, kNvBs, kNew), Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(bench.Write(kUntrusted, kBsRt, kNew), Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(bench.Write(kUntrusted, kNvBsRt, kNew), Status{EFI_SUCCESS});
  EXPECT_EQ(bench.Write(kUntrusted, 0, {}), Status{EFI_SUCCESS});
  EXPECT_FALSE(bench.store.Find(kName, kVendor));
}

TEST(VarCheckLib, PropertiesAreRegisteredOnlyBeforeEndOfDxeAndForgottenAtReset) {
  Bench bench;
  VAR_CHECK_VARIABLE_PROPERTY wrongRevision = ReadOnly();
  wrongRevision.Revision = 2;
  EXPECT_EQ(bench.SetProperty(wrongRevision), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bench.SetProperty(ReadOnly()), EFI_SUCCESS);

  VAR_CHECK_VARIABLE_PROPERTY read{};
  EXPECT_EQ(
      bench.store.VarCheckProtocol()->SmmVariablePropertyGet(Name(bench.name), const_cast<EFI_GUID*>(&kVendor), &read),
      EFI_SUCCESS);
  EXPECT_EQ(read.Property, VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY);

  bench.store.EndOfDxe();
  EXPECT_EQ(bench.SetProperty(ReadOnly()), EFI_ACCESS_DENIED);

  bench.store.Reset();
  EXPECT_TRUE(bench.store.Checks().Properties().empty());
  EXPECT_FALSE(bench.store.Checks().AtEndOfDxe());
}

// A property's size range and attributes hold for trusted writers too; only
// the read-only bit is theirs to pass.
TEST(VarCheckLib, SizeAndAttributeChecksHoldForTrustedWriters) {
  Bench bench;
  bench.store.Put(kName, kVendor, kNvBsRt, kOld);
  VAR_CHECK_VARIABLE_PROPERTY property = ReadOnly();
  property.MinSize = 6;
  property.MaxSize = 6;
  property.Attributes = kNvBsRt;
  ASSERT_EQ(bench.SetProperty(property), EFI_SUCCESS);
  bench.store.EndOfDxe();

  EXPECT_EQ(bench.Write(kTrusted, kNvBsRt, {0x01, 0x02}), Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(bench.Write(kTrusted, kNvBsRt, kNew), Status{EFI_SUCCESS});
  // A deletion is not held to the size range or the attributes.
  EXPECT_EQ(bench.Write(kTrusted, 0, {}), Status{EFI_SUCCESS});
}

// A check handler's EFI_WRITE_PROTECTED stops only untrusted writers; any
// other error stops everyone.
EFI_STATUS EFIAPI RefuseAsWriteProtected(CHAR16*, EFI_GUID*, UINT32, UINTN, VOID*) { return EFI_WRITE_PROTECTED; }
EFI_STATUS EFIAPI RefuseAsInvalid(CHAR16*, EFI_GUID*, UINT32, UINTN, VOID*) { return EFI_INVALID_PARAMETER; }

TEST(VarCheckLib, AHandlersWriteProtectionDoesNotStopATrustedWriter) {
  Bench bench;
  ASSERT_EQ(bench.store.VarCheckProtocol()->SmmRegisterSetVariableCheckHandler(&RefuseAsWriteProtected), EFI_SUCCESS);
  bench.store.EndOfDxe();
  EXPECT_EQ(bench.store.VarCheckProtocol()->SmmRegisterSetVariableCheckHandler(&RefuseAsInvalid), EFI_ACCESS_DENIED);
  EXPECT_EQ(bench.Write(kUntrusted, kNvBsRt, kNew), Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(bench.Write(kTrusted, kNvBsRt, kNew), Status{EFI_SUCCESS});

  bench.store.Reset();
  ASSERT_EQ(bench.store.VarCheckProtocol()->SmmRegisterSetVariableCheckHandler(&RefuseAsInvalid), EFI_SUCCESS);
  bench.store.EndOfDxe();
  EXPECT_EQ(bench.Write(kTrusted, kNvBsRt, kOld), Status{EFI_INVALID_PARAMETER});
}

}  // namespace
}  // namespace tessaloran
