// Where the simulated platform finds the module images and INF files it
// loads. The build compiles in where it put them, which stops being true
// when the checkout moves or the tools are installed elsewhere; so a file
// beside the running program, in the layout of the build tree and of an
// installation (bin/ for the program, lib/ or lib/tessaloran/ for images,
// share/tessaloran/ for INF files), is taken first.
#pragma once

#include <filesystem>

namespace tessaloran {

// The file of `builtPath`'s name in the program's own tree, when it is
// there; `builtPath` otherwise.
std::filesystem::path InstalledImage(const std::filesystem::path& builtPath);
std::filesystem::path InstalledModuleInf(const std::filesystem::path& builtPath);

}  // namespace tessaloran
