// tessaloran-nvstore-seeds OUTDIR [IMAGE...]: writes the NV store fuzzer's
// seed corpus into OUTDIR (NvStoreSeeds.h), the images given included (the
// build passes Debian's OVMF stores where they are installed).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "NvStoreSeeds.h"

namespace {

// An open that fails leaves the stream in a failed state, so it too comes back as false; a file of
// the same name is replaced.
bool WriteSeed(const std::filesystem::path& directory, const tessaloran::fuzz::NvStoreSeed& seed) {
  std::ofstream out(directory / seed.name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(seed.input.data()), static_cast<std::streamsize>(seed.input.size()));
  // Flushing before the test brings out errors of bytes still buffered, which the destructor would
  // swallow.
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage, 1 a directory or file that failed.
  if (argc < 2) {
    std::cerr << "usage: tessaloran-nvstore-seeds OUTDIR [IMAGE...]\n";
    return 2;
  }
  std::filesystem::path directory = argv[1];
  std::error_code error;
  // A directory that already exists sets no error, so a rerun into the same OUTDIR works.
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::cerr << "tessaloran-nvstore-seeds: " << directory.string() << ": " << error.message() << '\n';
    return 1;
  }
  std::vector<tessaloran::fuzz::NvStoreSeed> seeds = tessaloran::fuzz::BuiltInNvStoreSeeds();
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path image = argv[i];
    std::ifstream in(image, std::ios::binary);
    // Writing starts only after the last image is read, so an unreadable one ends the run with no
    // seed written.
    if (!in) {
      std::cerr << "tessaloran-nvstore-seeds: " << image.string() << ": cannot read\n";
      return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<tessaloran::fuzz::NvStoreSeed> more =
        tessaloran::fuzz::NvStoreSeedsFromImage(image.filename().string(), bytes);
    seeds.insert(seeds.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  // The search does the writing: its predicate writes each seed in order and stops at the first
  // failure, leaving earlier files in place.
  auto unwritten =
      std::find_if(seeds.begin(), seeds.end(), [&](const auto& seed) { return !WriteSeed(directory, seed); });
  if (unwritten != seeds.end()) {
    std::cerr << "tessaloran-nvstore-seeds: " << (directory / unwritten->name).string() << ": cannot write\n";
    return 1;
  }
  return 0;
}
