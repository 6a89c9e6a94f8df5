// The SMM protocol database as a driver reaches it through gSmst: handles
// and interfaces as PiSmmCore keeps them.
#include <gtest/gtest.h>

#include "SimulatedPlatform.h"

namespace tessaloran {
namespace {

// The two GUIDs differ in their last byte alone, so a comparison that stopped short of it would
// mix them up.
constexpr EFI_GUID kProtocol = {0x0badc0de, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00}};
constexpr EFI_GUID kOtherProtocol = {0x0badc0de, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x01}};

class ProtocolDatabaseTest : public ::testing::Test {
 protected:
  // Every test gets a fresh fixture, so handles and interfaces from one test never reach the next.
  // The boot comes first because the tests then call through the core's system table.
  ProtocolDatabaseTest() { platform_.Boot(); }

  EFI_STATUS Install(EFI_HANDLE* handle, const EFI_GUID& protocol, void* interface) {
    // The table's functions take a non-const EFI_GUID pointer, so the constant is copied first.
    EFI_GUID guid = protocol;
    return Smst().SmmInstallProtocolInterface(handle, &guid, EFI_NATIVE_INTERFACE, interface);
  }

  void* Locate(const EFI_GUID& protocol) {
    EFI_GUID guid = protocol;
    // Starts non-null so that a failed lookup has to write null itself; an untouched pointer would
    // break the check below.
    void* interface = reinterpret_cast<void*>(1);
    EFI_STATUS status = Smst().SmmLocateProtocol(&guid, nullptr, &interface);
    EXPECT_EQ(status == EFI_SUCCESS, interface != nullptr);
    return interface;
  }

  EFI_SMM_SYSTEM_TABLE2& Smst() { return *platform_.Core().Smst(); }

  SimulatedPlatform platform_;
  // Only the addresses of these two matter, as distinct interface pointers; their values are never
  // read.
  int first_ = 0;
  int second_ = 0;
};

TEST_F(ProtocolDatabaseTest, LocateFindsTheFirstInterfaceInstalled) {
  EFI_HANDLE one = nullptr;
  EFI_HANDLE two = nullptr;
  ASSERT_EQ(Install(&one, kProtocol, &first_), EFI_SUCCESS);
  // A second handle is needed here, since one handle refuses a second interface of the same
  // protocol.
  ASSERT_EQ(Install(&two, kProtocol, &second_), EFI_SUCCESS);

  EXPECT_EQ(Locate(kProtocol), &first_);

  // Once the first goes, the second is found.
  EXPECT_EQ(platform_.Core().SmmProtocols().Uninstall(one, kProtocol, &first_), EFI_SUCCESS);
  EXPECT_EQ(Locate(kProtocol), &second_);
}

TEST_F(ProtocolDatabaseTest, ANullHandleMakesANewHandleEachTime) {
  EFI_HANDLE one = nullptr;
  EFI_HANDLE two = nullptr;
  ASSERT_EQ(Install(&one, kProtocol, &first_), EFI_SUCCESS);
  // The same interface pointer again, to show that the handle does not depend on it.
  ASSERT_EQ(Install(&two, kOtherProtocol, &first_), EFI_SUCCESS);

  EXPECT_NE(one, nullptr);
  EXPECT_NE(two, nullptr);
  EXPECT_NE(one, two);
  // A handle is neither the interface nor anything the driver handed in.
  EXPECT_NE(one, static_cast<void*>(&first_));
}

TEST_F(ProtocolDatabaseTest, AHandleHoldsOneInterfaceOfAProtocol) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(Install(&handle, kProtocol, &first_), EFI_SUCCESS);
  // The install call takes the handle by pointer and may write it, so a copy is passed and
  // compared with the original afterwards.
  EFI_HANDLE same = handle;

  EXPECT_EQ(Install(&same, kProtocol, &second_), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Install(&same, kOtherProtocol, &second_), EFI_SUCCESS);
  EXPECT_EQ(same, handle);
  void* interface = nullptr;
  EXPECT_EQ(platform_.Core().SmmProtocols().HandleProtocol(handle, kOtherProtocol, &interface), EFI_SUCCESS);
  EXPECT_EQ(interface, &second_);
  // The refused install replaced nothing.
  EXPECT_EQ(Locate(kProtocol), &first_);
}

TEST_F(ProtocolDatabaseTest, RefusesWhatUpstreamRefuses) {
  EFI_GUID guid = kProtocol;
  // Non-null, but never given out by the database, so it must not be taken for a request for a new
  // handle.
  EFI_HANDLE notAHandle = &first_;
  // A null pointer to the handle is an error, whereas a pointer to a null handle asks for a new
  // one.
  EXPECT_EQ(Smst().SmmInstallProtocolInterface(nullptr, &guid, EFI_NATIVE_INTERFACE, &first_), EFI_INVALID_PARAMETER);
  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(Smst().SmmInstallProtocolInterface(&handle, nullptr, EFI_NATIVE_INTERFACE, &first_), EFI_INVALID_PARAMETER);
  // An interface type other than EFI_NATIVE_INTERFACE cannot be passed
  // without undefined behaviour (the enumeration has that member only).
  EXPECT_EQ(Install(&notAHandle, kProtocol, &first_), EFI_INVALID_PARAMETER);
  void* interface = nullptr;
  EXPECT_EQ(Smst().SmmLocateProtocol(&guid, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Smst().SmmLocateProtocol(nullptr, nullptr, &interface), EFI_INVALID_PARAMETER);
  // Also shows that none of the refused installs above left an interface behind.
  EXPECT_EQ(Smst().SmmLocateProtocol(&guid, nullptr, &interface), EFI_NOT_FOUND);
  EXPECT_EQ(interface, nullptr);
}

// A handle goes when its last interface does; the platform's own protocols
// and what it installed before stay.
TEST_F(ProtocolDatabaseTest, AHandleGoesWithItsLastInterface) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(Install(&handle, kProtocol, &first_), EFI_SUCCESS);
  ASSERT_EQ(Install(&handle, kOtherProtocol, &second_), EFI_SUCCESS);
  ProtocolDatabase& database = platform_.Core().SmmProtocols();

  // The interface must match too: second_ is on this handle, but under the other protocol. The
  // removal that follows succeeds only because this one took nothing away.
  EXPECT_EQ(database.Uninstall(handle, kProtocol, &second_), EFI_NOT_FOUND);
  EXPECT_EQ(database.Uninstall(handle, kProtocol, &first_), EFI_SUCCESS);
  EXPECT_TRUE(database.IsHandle(handle));
  EXPECT_EQ(database.Uninstall(handle, kOtherProtocol, &second_), EFI_SUCCESS);
  EXPECT_FALSE(database.IsHandle(handle));
  EXPECT_NE(Locate(kSmmVariableProtocolGuid), nullptr);
}

}  // namespace
}  // namespace tessaloran
