// The simulated SMM core's SmiManage against upstream's rules: what each
// handler's status makes of the call, which handlers run, and unregistering
// from inside a handler.

#include <vector>

#include "DispatcherBench.h"
#include "SmiHandlerDatabase.h"

namespace tessaloran::dispatcher_tests {
namespace {

// Each handler returns the status at its position and records that it ran.
std::vector<EFI_STATUS> gStatuses;
// Handler indexes in the order they ran. It outlives each test, so a test clears it before it
// calls Manage.
std::vector<int> gRan;

// The index is a template argument because the entry point's signature leaves no room for one, so
// each instance is a distinct function that knows its position. gStatuses must hold more than
// kIndex entries before the handler runs.
template <int kIndex>
EFI_STATUS EFIAPI Handler(EFI_HANDLE, const VOID*, VOID*, UINTN*) {
  gRan.push_back(kIndex);
  return gStatuses[kIndex];
}

// Three handlers, so a ManageCase row can list at most three statuses.
constexpr EFI_MM_HANDLER_ENTRY_POINT kHandlers[] = {&Handler<0>, &Handler<1>, &Handler<2>};
constexpr EFI_GUID kSomeGuid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

// One dispatch: statuses[i] is what the i-th registered handler returns, and ran lists the indexes
// expected to run, in order. root selects a null GUID for both registering and dispatching.
struct ManageCase {
  const char* name;
  bool root;
  std::vector<EFI_STATUS> statuses;
  EFI_STATUS expected;
  std::vector<int> ran;
};

TEST(SmiManage, AnswersAsUpstreamForEachMixOfHandlerStatuses) {
  constexpr EFI_STATUS kQuiesced = EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  constexpr EFI_STATUS kPending = EFI_WARN_INTERRUPT_SOURCE_PENDING;
  // Root handlers all run and their statuses are merged: success, pending, quiesced gives success
  // with 0, 1 and 2 run. GUID handlers can end the dispatch early: quiesced, success, success runs
  // 0 and 1, and handler 2 is never reached.
  const ManageCase cases[] = {
      {"root: all quiesced", true, {kQuiesced, kQuiesced}, EFI_SUCCESS, {0, 1}},
      {"root: all pending", true, {kPending, kPending}, kPending, {0, 1}},
      {"root: success does not stop the others", true, {EFI_SUCCESS, kPending, kQuiesced}, EFI_SUCCESS, {0, 1, 2}},
      {"root: interrupt pending does not stop them", true, {EFI_INTERRUPT_PENDING, kPending}, kPending, {0, 1}},
      {"GUID: success stops the rest", false, {kQuiesced, EFI_SUCCESS, EFI_SUCCESS}, EFI_SUCCESS, {0, 1}},
      {"GUID: interrupt pending stops the rest",
       false,
       {EFI_INTERRUPT_PENDING, EFI_SUCCESS},
       EFI_INTERRUPT_PENDING,
       {0}},
      {"GUID: pending only", false, {kPending}, kPending, {0}},
  };
  for (const ManageCase& row : cases) {
    SCOPED_TRACE(row.name);
    SmiHandlerDatabase database;
    gStatuses = row.statuses;
    gRan.clear();
    // Registration order fixes the run order the rows expect. The handles are dropped because each
    // row has its own database.
    for (size_t index = 0; index < row.statuses.size(); ++index) {
      EFI_HANDLE handle = nullptr;
      ASSERT_EQ(Status{database.Register(kHandlers[index], row.root ? nullptr : &kSomeGuid, &handle)},
                Status{EFI_SUCCESS});
    }

    EFI_STATUS status = database.Manage(row.root ? nullptr : &kSomeGuid, nullptr, nullptr, nullptr);

    EXPECT_EQ(Status{status}, Status{row.expected});
    EXPECT_EQ(gRan, row.ran);
    EXPECT_TRUE(database.UnexpectedStatuses().empty());
  }
}

TEST(SmiManage, AGuidNobodyRegisteredIsNotFoundAndRootHandlersDoNotAnswerIt) {
  SmiHandlerDatabase database;
  gStatuses = {EFI_SUCCESS};
  gRan.clear();
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(Status{database.Register(kHandlers[0], nullptr, &handle)}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{database.Manage(&kSomeGuid, nullptr, nullptr, nullptr)}, Status{EFI_NOT_FOUND});
  EXPECT_TRUE(gRan.empty());
  // An empty database gives the same answer for a root dispatch, where there is no GUID to miss.
  EXPECT_EQ(Status{SmiHandlerDatabase{}.Manage(nullptr, nullptr, nullptr, nullptr)}, Status{EFI_NOT_FOUND});
}

TEST(SmiManage, RefusesBadRegistrationsAndUnknownHandles) {
  SmiHandlerDatabase database;
  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(Status{database.Register(nullptr, nullptr, &handle)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{database.Register(kHandlers[0], nullptr, nullptr)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{database.UnRegister(nullptr)}, Status{EFI_INVALID_PARAMETER});
  // The address of the local variable is non-null but was never handed out as a handle.
  EXPECT_EQ(Status{database.UnRegister(&handle)}, Status{EFI_INVALID_PARAMETER});

  ASSERT_EQ(Status{database.Register(kHandlers[0], nullptr, &handle)}, Status{EFI_SUCCESS});
  EXPECT_EQ(Status{database.UnRegister(handle)}, Status{EFI_SUCCESS});
  // The variable still holds the old value, which no longer names a registration.
  EXPECT_EQ(Status{database.UnRegister(handle)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(database.RootHandlerCount(), 0u);
}

// The handler receives its handle but no database, so the test passes the database through this
// pointer and clears it before the local object goes away.
SmiHandlerDatabase* gDatabase = nullptr;
EFI_HANDLE gSelf = nullptr;

EFI_STATUS EFIAPI UnregistersItself(EFI_HANDLE handle, const VOID*, VOID*, UINTN*) {
  // 9 lies outside the 0 to 2 that the Handler instances record.
  gRan.push_back(9);
  gSelf = handle;
  gDatabase->UnRegister(handle);
  return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
}

TEST(SmiManage, AHandlerUnregisteredWhileRunningGoesOnceSmiManageReturns) {
  SmiHandlerDatabase database;
  gDatabase = &database;
  gStatuses = {EFI_WARN_INTERRUPT_SOURCE_QUIESCED};
  gRan.clear();
  EFI_HANDLE first = nullptr;
  EFI_HANDLE second = nullptr;
  ASSERT_EQ(Status{database.Register(&UnregistersItself, nullptr, &first)}, Status{EFI_SUCCESS});
  ASSERT_EQ(Status{database.Register(kHandlers[0], nullptr, &second)}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{database.Manage(nullptr, nullptr, nullptr, nullptr)}, Status{EFI_SUCCESS});
  EXPECT_EQ(gSelf, first);
  EXPECT_EQ(database.RootHandlerCount(), 1u);
  database.Manage(nullptr, nullptr, nullptr, nullptr);
  // The first dispatch runs 9 and then 0, so removing the running handler does not cut off the
  // next one. The second dispatch adds just 0.
  EXPECT_EQ(gRan, (std::vector<int>{9, 0, 0}));
  gDatabase = nullptr;
}

TEST(SmiManage, RecordsStatusesNoHandlerMayReturn) {
  SmiHandlerDatabase database;
  gStatuses = {EFI_DEVICE_ERROR};
  gRan.clear();
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(Status{database.Register(kHandlers[0], nullptr, &handle)}, Status{EFI_SUCCESS});

  database.Manage(nullptr, nullptr, nullptr, nullptr);

  EXPECT_EQ(database.UnexpectedStatuses(), (std::vector<EFI_STATUS>{EFI_DEVICE_ERROR}));
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
