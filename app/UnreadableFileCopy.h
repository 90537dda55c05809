#pragma once

// Keeping a file that the program could not read: its bytes are copied beside it under a name
// that a person finds next to it, before anything may replace it.

#include <filesystem>
#include <optional>

namespace mv {

/// Copies `file` byte for byte to "<name>.unreadable" beside it ("<name>.unreadable-2", … when
/// that name holds other bytes; a copy of the same bytes is kept, not made again). Answers the
/// copy's path, or nothing when the file cannot be read or no copy can be written.
std::optional<std::filesystem::path> KeepCopyBeside(const std::filesystem::path& file);

}  // namespace mv
