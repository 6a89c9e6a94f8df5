// The image loader: several private images at once, each with its own
// globals, nothing left on disk, and the images it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DriverImage.h"

namespace tessaloran {
namespace {

// The loader's copies as the temporary directory would show them.
size_t PrivateCopiesInTemporaryDirectory() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    if (entry.path().filename().string().rfind("tessaloran-image-", 0) == 0) ++count;
  }
  return count;
}

TEST(DriverImage, TwoImagesOfOneFileHaveGlobalsOfTheirOwn) {
  DriverImage first(TESSALORAN_TEST_MODULE_PLAIN);
  DriverImage second(TESSALORAN_TEST_MODULE_PLAIN);

  EXPECT_NE(first.Symbol("mTestEntryCount"), second.Symbol("mTestEntryCount"));
  first.Global<UINT32>("mTestEntryCount") = 7;
  EXPECT_EQ(second.Global<UINT32>("mTestEntryCount"), 0u);
  EXPECT_FALSE(first.Whole().Contains(second.Symbol("mTestEntryCount")));

  first.Reload();
  EXPECT_EQ(first.Global<UINT32>("mTestEntryCount"), 0u);
}

// The copy lives in memory: a run of the loader, even one that dies with an
// image loaded, has nothing to clean up.
TEST(DriverImage, LeavesNoCopyOnDiskWhileLoadedOrAfter) {
  size_t before = PrivateCopiesInTemporaryDirectory();
  {
    DriverImage image(TESSALORAN_TEST_MODULE_PUBLISHING_A);
    DriverImage another(TESSALORAN_TEST_MODULE_FAILING_AFTER_B);
    if (std::getenv("TESSALORAN_UNDER_VALGRIND") == nullptr) {
      EXPECT_EQ(PrivateCopiesInTemporaryDirectory(), before);
    }
  }
  EXPECT_EQ(PrivateCopiesInTemporaryDirectory(), before);
}

TEST(DriverImage, RefusesAFileThatIsNoModuleImageAndLeavesNothing) {
  size_t before = PrivateCopiesInTemporaryDirectory();
  const char* refused[] = {TESSALORAN_TEST_IMAGE_WITHOUT_ENTRY, TESSALORAN_DRIVER_INF_FOR_TESTS,
                           "/nonexistent/image.so"};
  for (const char* file : refused) {
    SCOPED_TRACE(file);
    try {
      DriverImage image(file);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(PrivateCopiesInTemporaryDirectory(), before);
}

}  // namespace
}  // namespace tessaloran
