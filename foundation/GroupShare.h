#pragma once

// Folders that an administrator shares between the operators of a workstation the usual Unix
// way: owned by root (or by one of the operators), of a group of the operators, setgid and
// group-writable (mode 2770). What the program makes in such a folder belongs to that group and
// may be changed by its members; everywhere else it is the account's alone.

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace mv {

/// Whether the account is a member of `group`: its effective group or a supplementary group.
bool AccountInGroup(gid_t group);

/// Whether the account `owner` is a member of `group` by the account and group databases.
bool OwnerInGroup(uid_t owner, gid_t group);

/// Whether an access-control list entry of `folder` lets an account other than this one, or a
/// group this account is not a member of, change it.
bool AclLetsOthersWrite(const std::filesystem::path& folder);

/// Whether `folder` (its lstat) is a share of a group the account is a member of: setgid,
/// group-writable, not writable by every account, owned by the account, by root or by a member
/// of its group. The entries of the folder's access-control list are not looked at here.
bool IsGroupShare(const struct stat& folder);

/// The group of `folder` when it is such a share (its access-control list included), else none.
std::optional<gid_t> ShareGroupOf(const std::filesystem::path& folder);

/// Mode of a folder made in a share: setgid, all for owner and group, nothing for others.
inline constexpr mode_t kSharedFolderMode = S_ISGID | S_IRWXU | S_IRWXG;
/// Mode of a folder made anywhere else: the account's alone.
inline constexpr mode_t kPrivateFolderMode = S_IRWXU;
/// Mode of a file that holds secrets, in a share and elsewhere.
inline constexpr mode_t kSharedFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
inline constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;

}  // namespace mv
