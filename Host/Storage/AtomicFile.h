// Replacing a file so that a reader, or the next run after a crash, sees the
// old content or the new, never half of it: the new content goes to a
// temporary file in the same directory, which is then renamed over the file.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessaloran {

// Throws std::runtime_error naming the file and the reason when any step
// fails; the file is then as it was and no temporary file is left behind.
// A new file gets the permissions the umask allows, a replaced one keeps its
// own.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace tessaloran
