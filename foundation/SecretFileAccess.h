#pragma once

// Whether a file that holds a password can be read by accounts other than its owner's, and
// how to mend it.

#include <filesystem>
#include <string>

namespace mv {

/// True when accounts other than the file's owner may read it: read permission for others, or
/// for a group that is not a deliberate share (a share is a group the account belongs to that
/// also owns the file's folder). False for a file that does not exist or cannot be examined.
bool IsReadableByOtherAccounts(const std::filesystem::path& file);

/// The command that makes the file readable by its owner only: "chmod 600 <file>", the path
/// quoted for a shell when it holds anything but letters, digits and "/._-+,:@%".
std::string OwnerOnlyCommand(const std::filesystem::path& file);

}  // namespace mv
