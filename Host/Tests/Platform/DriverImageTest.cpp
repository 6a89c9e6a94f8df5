// The image loader: several private images at once, each with its own
// globals, nothing left on disk, and the images it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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

// The protection of every mapped page of [begin, end), as the kernel holds
// it: "r-x", "---" and so on, by page address.
std::map<uintptr_t, std::string> PageProtections(uintptr_t begin, uintptr_t end) {
  auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  std::map<uintptr_t, std::string> protections;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    uintptr_t from = 0;
    uintptr_t to = 0;
    char dash = 0;
    std::string flags;
    fields >> std::hex >> from >> dash >> to >> flags;
    for (uintptr_t at = std::max(from, begin & ~(page - 1)); at < std::min(to, end); at += page) {
      protections[at] = flags.substr(0, 3);
    }
  }
  return protections;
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

// An unload closes every page of the image but those the process goes on
// reading, which keep the protection the loader gave them; a reload gives
// every page that protection again, the read-only-after-relocation range
// included, however often the two follow each other.
TEST(DriverImage, UnloadClosesThePagesAndReloadRestoresTheLoadersProtections) {
  DriverImage image(TESSALORAN_TEST_MODULE_PLAIN);
  const ImageRange whole = image.Whole();
  const std::map<uintptr_t, std::string> loaded = PageProtections(whole.begin, whole.end);
  ASSERT_FALSE(loaded.empty());
  ASSERT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const auto& entry) { return entry.second == "r--"; }));
  ASSERT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const auto& entry) { return entry.second == "rw-"; }));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    image.Unload();
    EXPECT_FALSE(image.Loaded());
    std::map<uintptr_t, std::string> unloaded = PageProtections(whole.begin, whole.end);
    EXPECT_EQ(unloaded.size(), loaded.size());
    size_t open = 0;
    for (const auto& [page, flags] : unloaded) {
      if (page >= image.Code().begin && page < image.Code().end) {
        EXPECT_EQ(flags, "---") << std::hex << page;
      }
      if (flags == "---") continue;
      ++open;
      EXPECT_EQ(flags, loaded.at(page)) << std::hex << page;
    }
    EXPECT_LT(open, loaded.size() / 2);

    image.Reload();
    EXPECT_TRUE(image.Loaded());
    EXPECT_EQ(PageProtections(whole.begin, whole.end), loaded);
  }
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
