// The image loader: several private images at once, each with its own
// globals, nothing left on disk, and the images it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "DriverImage.h"
#include "ScratchDirectory.h"

namespace tessaloran {
namespace {

// A temporary directory of the test's own for as long as it lives, so that
// what other processes leave in the shared one does not count.
class PrivateTemporaryDirectory {
 public:
  PrivateTemporaryDirectory() {
    const char* previous = std::getenv("TMPDIR");
    if (previous != nullptr) previous_ = previous;
    setenv("TMPDIR", directory_.Path().c_str(), 1);
  }
  ~PrivateTemporaryDirectory() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  PrivateTemporaryDirectory(const PrivateTemporaryDirectory&) = delete;
  PrivateTemporaryDirectory& operator=(const PrivateTemporaryDirectory&) = delete;

  size_t Files() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(directory_.Path()), {}));
  }

 private:
  test_support::ScratchDirectory directory_;
  std::optional<std::string> previous_;
};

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
  PrivateTemporaryDirectory temporary;
  {
    DriverImage image(TESSALORAN_TEST_MODULE_PUBLISHING_A);
    DriverImage another(TESSALORAN_TEST_MODULE_FAILING_AFTER_B);
    EXPECT_EQ(temporary.Files(), 0u);
  }
  EXPECT_EQ(temporary.Files(), 0u);
}

TEST(DriverImage, RefusesAFileThatIsNoModuleImageAndLeavesNothing) {
  PrivateTemporaryDirectory temporary;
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
  EXPECT_EQ(temporary.Files(), 0u);
}

}  // namespace
}  // namespace tessaloran
