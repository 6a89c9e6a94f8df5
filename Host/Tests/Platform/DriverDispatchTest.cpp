// The SMM driver dispatcher over several module images: the order in which
// depex lets them start, modules that never start, and the unload of an
// image whose entry point fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/TestProtocols.h"
#include "SimulatedPlatform.h"

namespace tessaloran {
namespace {

const std::filesystem::path kModules = TESSALORAN_TEST_MODULES_DIR;
constexpr EFI_GUID kProtocolA = TEST_PROTOCOL_A_GUID;
constexpr EFI_GUID kProtocolB = TEST_PROTOCOL_B_GUID;

ModuleFile TestModule(const char* inf, const char* image = TESSALORAN_TEST_MODULE_PLAIN) {
  return ModuleFile{image, kModules / inf, {}};
}

// Whether the page that holds `address` can be read, written or run, as
// the process's memory map says.
bool Accessible(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t begin = 0;
    uintptr_t end = 0;
    char dash = 0;
    std::string permissions;
    fields >> std::hex >> begin >> dash >> end >> permissions;
    if (address >= begin && address < end) return permissions.substr(0, 3) != "---";
  }
  return false;
}

using AnswerFunction = UINT32(EFIAPI*)();

class DriverDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host's dispatcher, published before the dispatch, so that the
    // driver's depex holds from the first pass and the test modules alone
    // decide the order.
    platform_.SetDispatcherKind(DispatcherKind::kHostFake);
    platform_.SetSecurityStatus(std::vector<uint8_t>{1});
    platform_.SetRecord(std::vector<uint8_t>{0, 0, 0, 0, 0, 0});
  }

  size_t Add(const char* inf, const char* image = TESSALORAN_TEST_MODULE_PLAIN) {
    return platform_.AddModule(TestModule(inf, image));
  }

  // The modules' base names in the order their entry points ran.
  std::vector<std::string> StartOrder() {
    const std::vector<size_t>& order = platform_.Core().Drivers().StartOrder();
    std::vector<std::string> names;
    std::transform(order.begin(), order.end(), std::back_inserter(names),
                   [&](size_t index) { return platform_.Core().Module(index).description.baseName; });
    return names;
  }

  SimulatedPlatform platform_;
};

std::vector<std::string> StartOrderOf(SimulatedPlatform& platform) {
  const std::vector<size_t>& order = platform.Core().Drivers().StartOrder();
  std::vector<std::string> names;
  std::transform(order.begin(), order.end(), std::back_inserter(names),
                 [&](size_t index) { return platform.Core().Module(index).description.baseName; });
  return names;
}

class PackageModuleDispatch : public ::testing::TestWithParam<FirmwareVolumeOrder> {
 protected:
  void SetUp() override {
    platform_.SetSecurityStatus(std::vector<uint8_t>{1});
    platform_.SetRecord(std::vector<uint8_t>{0, 0, 0, 0, 0, 0});
  }

  SimulatedPlatform platform_{DriverModule(), DispatcherModule(), GetParam()};
};

// The package's own two modules: the driver's depex waits for the protocol
// the dispatcher module publishes, so the dispatcher starts first whatever
// order the firmware volume holds them in.
TEST_P(PackageModuleDispatch, TheDriverStartsOnceTheDispatcherModulePublishedItsProtocol) {
  BootReport boot = platform_.Boot();

  ASSERT_TRUE(boot.started);
  EXPECT_EQ(boot.dispatcherStatus, EFI_SUCCESS);
  EXPECT_EQ(StartOrderOf(platform_),
            (std::vector<std::string>{"SmiFunctionDispatcher", "OrvaneTessaloranSmiServices"}));
  EXPECT_EQ(boot.registered, (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));

  platform_.SetDispatcherPresent(false);
  boot = platform_.Boot();
  EXPECT_FALSE(boot.started);
  EXPECT_EQ(boot.missing, std::vector<std::string>{"gSmiFunctionDispatchProtocolGuid"});
  EXPECT_TRUE(platform_.Core().Drivers().StartOrder().empty());
}

// Built without its depex, the driver's depex is TRUE: it starts in the
// first pass, in firmware-volume order. Held after the dispatcher it finds
// the dispatch protocol; held before it, its entry point's own lookup fails
// and nothing is registered.
TEST_P(PackageModuleDispatch, WithoutItsDepexTheDriverStartsInFirmwareVolumeOrder) {
  BootReport boot = platform_.Boot(SimulatedPlatform::DriverDepex::kIgnored);

  ASSERT_TRUE(boot.started);
  EXPECT_EQ(boot.dispatcherStatus, EFI_SUCCESS);
  if (GetParam() == FirmwareVolumeOrder::kDispatcherFirst) {
    EXPECT_EQ(StartOrderOf(platform_),
              (std::vector<std::string>{"SmiFunctionDispatcher", "OrvaneTessaloranSmiServices"}));
    EXPECT_EQ(boot.status, EFI_SUCCESS);
    EXPECT_EQ(boot.registered.size(), 5u);
  } else {
    EXPECT_EQ(StartOrderOf(platform_),
              (std::vector<std::string>{"OrvaneTessaloranSmiServices", "SmiFunctionDispatcher"}));
    EXPECT_EQ(boot.status, EFI_NOT_FOUND);
    EXPECT_TRUE(boot.registered.empty());
  }
}

// Modules ordered around the driver start right before and right after it,
// wherever the firmware volume holds them and however late the driver's
// depex holds.
TEST_P(PackageModuleDispatch, ModulesOrderedAroundTheDriverStartRightBeforeAndAfterIt) {
  platform_.AddModule(TestModule("AfterServices.inf"));
  platform_.AddModule(TestModule("BeforeServices.inf"));

  ASSERT_TRUE(platform_.Boot().started);

  EXPECT_EQ(StartOrderOf(platform_), (std::vector<std::string>{"SmiFunctionDispatcher", "BeforeServices",
                                                               "OrvaneTessaloranSmiServices", "AfterServices"}));
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, PackageModuleDispatch,
                         ::testing::Values(FirmwareVolumeOrder::kDispatcherFirst, FirmwareVolumeOrder::kDriverFirst),
                         [](const auto& info) {
                           return info.param == FirmwareVolumeOrder::kDispatcherFirst ? "DispatcherFirst"
                                                                                      : "DriverFirst";
                         });

TEST_F(DriverDispatchTest, AModuleStartsOnceTheProtocolItWaitsForIsInstalled) {
  Add("Consumer.inf");
  Add("Publisher.inf", TESSALORAN_TEST_MODULE_PUBLISHING_A);

  ASSERT_TRUE(platform_.Boot().started);

  // The platform holds the driver first, but every module whose depex holds
  // in a pass starts in that pass, in the order the platform holds them.
  EXPECT_EQ(StartOrder(), (std::vector<std::string>{"OrvaneTessaloranSmiServices", "Publisher", "Consumer"}));
  EXPECT_NE(platform_.Core().SmmProtocols().Locate(kProtocolA), nullptr);
}

TEST_F(DriverDispatchTest, BeforeAndAfterGoRightBeforeAndAfterTheModuleTheyName) {
  Add("Consumer.inf");
  Add("AfterPublisher.inf");
  Add("BeforeConsumer.inf");
  Add("Publisher.inf", TESSALORAN_TEST_MODULE_PUBLISHING_A);

  platform_.Boot();

  EXPECT_EQ(StartOrder(), (std::vector<std::string>{"OrvaneTessaloranSmiServices", "Publisher", "AfterPublisher",
                                                    "BeforeConsumer", "Consumer"}));
}

TEST_F(DriverDispatchTest, ModulesWhoseDepexNeverHoldsAreNeverLoaded) {
  const size_t consumer = Add("Consumer.inf");  // no one publishes protocol A
  const size_t sor = Add("SchedulesOnRequest.inf");
  const size_t never = Add("Never.inf");
  const size_t before = Add("BeforeConsumer.inf");  // Consumer never starts

  BootReport boot = platform_.Boot();

  EXPECT_TRUE(boot.started);
  EXPECT_EQ(StartOrder(), std::vector<std::string>{"OrvaneTessaloranSmiServices"});
  for (size_t index : {consumer, sor, never, before}) {
    SCOPED_TRACE(platform_.Core().Module(index).description.baseName);
    EXPECT_FALSE(platform_.Core().Module(index).started);
    EXPECT_FALSE(platform_.Core().Module(index).Running());
  }
}

// The image handle an entry point gets comes from the boot-time database,
// as upstream's does: the SMM database refuses it as a handle to install on.
TEST_F(DriverDispatchTest, TheImageHandleIsNoHandleOfTheSmmDatabase) {
  const size_t module = Add("Publisher.inf", TESSALORAN_TEST_MODULE_ON_IMAGE_HANDLE);

  platform_.Boot();

  ASSERT_TRUE(platform_.Core().Module(module).Running());
  EXPECT_EQ(platform_.Core().Module(module).image->Global<EFI_STATUS>("mTestInstallStatus"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(platform_.Core().SmmProtocols().Locate(kProtocolA), nullptr);
  EXPECT_FALSE(platform_.Core().SmmProtocols().IsHandle(platform_.Core().Module(module).imageHandle));
}

// As upstream, the pages of an image whose entry point fails are taken
// away: nothing of it can be called afterwards. What it installed goes with it
// (upstream would leave the interface pointing into the freed pages), and a
// module waiting for that protocol does not start.
TEST_F(DriverDispatchTest, ImageWhoseEntryFailsIsUnloadedWithWhatItInstalled) {
  const size_t failing = Add("FailsAfterPublishing.inf", TESSALORAN_TEST_MODULE_FAILING_AFTER_B);
  const size_t waiting = Add("ConsumerOfB.inf");
  const ImageRange code = platform_.Core().Module(failing).image->Code();
  const ImageRange whole = platform_.Core().Module(failing).image->Whole();
  ASSERT_TRUE(Accessible(code.begin));

  platform_.Boot();

  const SmmModule& module = platform_.Core().Module(failing);
  EXPECT_TRUE(module.started);
  EXPECT_EQ(module.entryStatus, EFI_DEVICE_ERROR);
  EXPECT_FALSE(module.Running());
  EXPECT_FALSE(module.image->Loaded());
  EXPECT_FALSE(Accessible(code.begin));
  EXPECT_FALSE(Accessible(code.end - 1));
  EXPECT_EQ(platform_.Core().SmmProtocols().Locate(kProtocolB), nullptr);
  ASSERT_EQ(module.removedAtUnload.size(), 1u);
  EXPECT_EQ(module.removedAtUnload[0].protocol, kProtocolB);
  EXPECT_TRUE(whole.Contains(module.removedAtUnload[0].interface));
  EXPECT_FALSE(platform_.Core().Module(waiting).started);

  // The next boot loads the image afresh and unloads it again.
  platform_.Boot();
  EXPECT_TRUE(platform_.Core().Module(failing).started);
  EXPECT_EQ(platform_.Core().Module(failing).entryStatus, EFI_DEVICE_ERROR);
  EXPECT_FALSE(platform_.Core().Module(failing).image->Loaded());
  EXPECT_THROW(platform_.Core().Module(failing).image->Symbol("mTestEntryCount"), std::logic_error);
}

// What a caller that kept the interface of an unloaded image gets: a fault
// at the first call.
TEST_F(DriverDispatchTest, CallingIntoAnUnloadedImageFaults) {
  const size_t failing = Add("FailsAfterPublishing.inf", TESSALORAN_TEST_MODULE_FAILING_AFTER_B);
  platform_.Boot();
  const SmmModule& module = platform_.Core().Module(failing);
  ASSERT_EQ(module.removedAtUnload.size(), 1u);
  auto* answer = static_cast<AnswerFunction*>(module.removedAtUnload[0].interface);

  EXPECT_DEATH((*answer)(), "");
}

// The driver itself: a failed entry (no security status) unmaps its image,
// and the platform reads no state from it any more.
TEST_F(DriverDispatchTest, DriverWhoseEntryFailsIsUnmapped) {
  const ImageRange code = platform_.Driver().image->Code();
  platform_.SetSecurityStatus(std::nullopt);

  BootReport boot = platform_.Boot();

  EXPECT_EQ(boot.status, EFI_UNSUPPORTED);
  EXPECT_FALSE(Accessible(code.begin));
  EXPECT_THROW(platform_.Image(), std::logic_error);
  EXPECT_FALSE(platform_.Driver().Running());
  EXPECT_EQ(platform_.State(), ServiceState{});

  platform_.SetSecurityStatus(std::vector<uint8_t>{1});
  EXPECT_EQ(platform_.Boot().status, EFI_SUCCESS);
  EXPECT_TRUE(platform_.State().enabled);
}

// Every boot starts each image from its load-time globals.
TEST_F(DriverDispatchTest, EveryBootStartsAnImageFromItsLoadTimeData) {
  const size_t publisher = Add("Publisher.inf", TESSALORAN_TEST_MODULE_PUBLISHING_A);
  for (int boot = 0; boot < 3; ++boot) {
    platform_.Boot();
    EXPECT_EQ(platform_.Core().Module(publisher).image->Global<UINT32>("mTestEntryCount"), 1u);
  }
}

}  // namespace
}  // namespace tessaloran
