// A fuzzing or soak run keeps one bench for hours: the bench must load each
// module image once for its life, as a coverage build's fuzzing engine reads
// the counters of every image ever loaded until the process ends. Past
// 100,000 writes the bench once started over on a new platform, with new
// copies of the images; the old ones were unloaded under the engine.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "DifferentialBench.h"

namespace tessaloran::differential_tests {
namespace {

// The files mapped as module images (in-memory copies, or named ones under
// valgrind), by inode: a new load is a new copy.
std::set<std::string> ImageCopiesMapped() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> inodes;
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("tessaloran-image") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode;
    fields >> range >> permissions >> offset >> device >> inode;
    inodes.insert(inode);
  }
  return inodes;
}

TEST(LongRun, TheBenchKeepsItsImagesPastAHundredThousandWrites) {
  std::vector<Call> sequence = {PutStatusCall{std::vector<uint8_t>{1}},
                                PutRecordCall{std::vector<uint8_t>{0, 0, 0, 0, 0, 1}}, BootCall{}};
  // Each pair of calls writes the record twice.
  for (int i = 0; i < 250; ++i) {
    sequence.emplace_back(SmiCall{kSetSecondary, 0, 0});
    sequence.emplace_back(SmiCall{kClearSecondary, 0, 0});
  }
  lockstep::LockstepBench bench;
  ASSERT_TRUE(Agrees(bench, sequence));
  std::set<std::string> loaded = ImageCopiesMapped();
  ASSERT_FALSE(loaded.empty());

  for (int run = 0; run < 220; ++run) ASSERT_TRUE(Agrees(bench, sequence)) << "run " << run;

  EXPECT_EQ(ImageCopiesMapped(), loaded) << "the bench loaded its images again";
}

}  // namespace
}  // namespace tessaloran::differential_tests
