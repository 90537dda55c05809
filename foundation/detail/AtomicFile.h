#pragma once

#include <filesystem>
#include <string_view>

namespace mv::detail {

/// Makes `bytes` the whole content of `target` by writing a temporary file in the same
/// folder, syncing it and renaming it over `target`: a failure never loses the earlier
/// content. An existing file keeps its permissions; a symbolic link is written through; a
/// read-only file is refused and left as it is. Throws std::filesystem::filesystem_error.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

/// All bytes of a file. Throws std::system_error with the cause.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace mv::detail
