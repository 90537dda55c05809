#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace mv::detail {

/// Who may read a file that is written.
enum class FileAccess {
    /// A new file is made as the umask says; an existing file keeps its permissions.
    Ordinary,
    /// The file holds secrets: it is the account's alone (0600), whatever the umask and
    /// whatever its permissions were.
    Private,
};

/// Makes `bytes` the whole content of `target` by writing a temporary file in the same
/// folder, syncing it and renaming it over `target`: a failure never loses the earlier
/// content. The file's permissions follow `access`; in a group share (GroupShare.h) the file
/// belongs to the share's group and its members may read and replace it (0660 when private).
/// A symbolic link is written through; a read-only file is refused and left as it is. Throws
/// std::filesystem::filesystem_error.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           FileAccess access = FileAccess::Ordinary);

/// Writes `bytes` as the whole content of `file` (created or truncated, a symbolic link written
/// through). A file that could not be written whole is removed, so that no part of it passes
/// for the whole. Throws std::filesystem::filesystem_error with the file layer's cause, e.g.
/// "No space left on device".
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

/// Moves `from` to `to`, replacing a file there only once the new content is complete: a rename,
/// or across file systems a full copy beside `to` renamed over it. A failure leaves `to` as it
/// was and keeps `from`. Throws std::filesystem::filesystem_error with the file layer's cause.
void MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to);

/// Removes the temporary files that a replacement left in `folder` when its program ended in the
/// middle of it: files of the temporary names whose last change is at least `age` ago (younger
/// ones may be written by a program running now). Links and folders are left; a file that cannot
/// be removed stays.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::chrono::seconds age);

/// All bytes of a file. Throws std::system_error with the cause.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace mv::detail
