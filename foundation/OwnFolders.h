#pragma once

// Folders the program writes into are its account's own: every folder on the way there belongs
// to the account or to root, none may be changed by another account (unless, like /tmp, it
// lets nobody touch what others made), and no symbolic link of another account is followed.
// Another account can then neither plant a link where the program writes nor swap a folder.
// The one exception is a share an administrator made for a group the account is a member of
// (GroupShare.h): its members may change it, nobody else may, not even by an access-control
// list entry.

#include <filesystem>
#include <stdexcept>

namespace mv {

/// A path refused as a place to write or to read the account's own files; the message names
/// the path ("Folder of another account: /tmp/Documents").
class EUnsafePath : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Checks the folders of `folder` that exist; what is missing is not checked. Throws
/// EUnsafePath, or std::filesystem::filesystem_error when a folder cannot be examined.
void CheckOwnFolder(const std::filesystem::path& folder);

/// CheckOwnFolder, then creates the missing folders (owned by the account) and checks them. A
/// new folder is 0700, or 2770 and of the share's group inside a group share, whatever the umask.
void MakeOwnFolder(const std::filesystem::path& folder);

/// MakeOwnFolder of the file's folder; the file itself must not be a link of another account.
void MakeOwnFolderFor(const std::filesystem::path& file);

}  // namespace mv
