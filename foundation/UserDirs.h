#pragma once

// The folders that the desktop names for the account in user-dirs.dirs: lines of the form
// XDG_DOCUMENTS_DIR="$HOME/Документы" or XDG_DOCUMENTS_DIR="/absolute/path", which the desktop
// writes in the account's language.

#include <filesystem>
#include <string_view>

namespace mv {

/// The folder that the last valid line `key="…"` of a user-dirs.dirs text names: "$HOME/…"
/// under `home`, or an absolute path; a backslash takes the character after it as it stands.
/// Empty when no line names one, and when the folder named is `home` itself ("$HOME/": the
/// desktop does not use it). Other values (unquoted, relative, other variables) are no name.
std::filesystem::path UserDirsEntry(std::string_view text, std::string_view key, const std::filesystem::path& home);

/// The documents folder as the desktop names it: XDG_DOCUMENTS_DIR of the user-dirs.dirs in
/// $XDG_CONFIG_HOME when that is an absolute path, else in `home`/.config; empty when that file
/// is missing, cannot be read or names none.
std::filesystem::path DesktopDocumentsFolder(const std::filesystem::path& home);

}  // namespace mv
