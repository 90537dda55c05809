#include "foundation/OwnFolders.h"

#include "foundation/GroupShare.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace mv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kForeignFolder = "Folder of another account: ";
constexpr const char* kOpenFolder = "Folder that other accounts may change: ";
constexpr const char* kForeignLink = "Link of another account: ";
constexpr const char* kNotAFolder = "Not a folder: ";
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// Far more folders than any path the program writes to has.
constexpr int kMaxFoldersMade = 256;

[[noreturn]] void Refuse(const char* what, const fs::path& path) { throw EUnsafePath(what + path.string()); }

[[noreturn]] void ThrowSystemError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// Another account could rename or replace what the folder holds, unless the folder lets
// nobody touch the entries of others (the sticky bit, as on /tmp). The members of a group the
// account is in are no other accounts here: an administrator shared the folder with them.
bool OthersMayChange(const fs::path& path, const struct stat& folder) {
    if (folder.st_mode & S_ISVTX) return false;
    if (folder.st_mode & S_IWOTH) return true;
    if ((folder.st_mode & S_IWGRP) && !AccountInGroup(folder.st_gid)) return true;
    return AclLetsOthersWrite(path);
}

// The folder written into is the account's own or a share of its group; those on the way
// there may also be root's.
void CheckFolder(const fs::path& path, const struct stat& folder, bool last) {
    const bool owned = last ? folder.st_uid == ::geteuid() : TrustedOwner(folder.st_uid);
    if (!owned && !IsGroupShare(folder)) Refuse(kForeignFolder, path);
    if (OthersMayChange(path, folder)) Refuse(kOpenFolder, path);
}

// A new folder is the account's alone, or in a share the group's as its parent is, whatever
// the umask.
void MakeFolder(const fs::path& parent, const fs::path& folder) {
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0) {
        if (errno == EEXIST) return;
        ThrowSystemError("Cannot create folder", folder, errno);
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) ThrowSystemError("Cannot create folder", folder, errno);
    const std::optional<gid_t> group = ShareGroupOf(parent);
    int error = 0;
    if (group && ::fchown(fd, static_cast<uid_t>(-1), *group) != 0) error = errno;
    if (error == 0 && ::fchmod(fd, group ? kSharedFolderMode : kPrivateFolderMode) != 0) error = errno;
    ::close(fd);
    if (error != 0) ThrowSystemError("Cannot create folder", folder, error);
}

std::deque<std::string> PartsOf(const fs::path& path) {
    std::deque<std::string> parts;
    for (const auto& part : path.relative_path())
        if (!part.empty() && part != ".") parts.push_back(part.string());
    return parts;
}

// The checked folder that exists, and the parts of the path below it that do not exist yet.
struct CheckedPath {
    fs::path existing;
    std::deque<std::string> missing;
};

// Walks the path from the root as the system resolves it, following links of trusted owners.
CheckedPath Check(const fs::path& folder) {
    std::deque<std::string> todo = PartsOf(fs::absolute(folder).lexically_normal());
    fs::path current = "/";
    int links = 0;
    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        if (name == "..") {
            current = current.parent_path();
            continue;
        }
        const fs::path next = current / name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT) ThrowSystemError("Cannot examine folder", next, errno);
            todo.push_front(name);
            return {current, std::move(todo)};
        }
        if (S_ISLNK(info.st_mode)) {
            if (!TrustedOwner(info.st_uid)) Refuse(kForeignLink, next);
            if (++links > kMaxLinks) ThrowSystemError("Cannot examine folder", next, ELOOP);
            const fs::path target = fs::read_symlink(next);
            if (target.is_absolute()) current = "/";
            const auto parts = PartsOf(target);
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!S_ISDIR(info.st_mode)) Refuse(kNotAFolder, next);
        CheckFolder(next, info, todo.empty());
        current = next;
    }
    return {current, {}};
}

}  // namespace

void CheckOwnFolder(const fs::path& folder) { Check(folder); }

void MakeOwnFolder(const fs::path& folder) {
    for (int made = 0; made <= kMaxFoldersMade; ++made) {
        const CheckedPath checked = Check(folder);
        if (checked.missing.empty()) return;
        // One folder at a time, each checked before the next is made in it.
        MakeFolder(checked.existing, checked.existing / checked.missing.front());
    }
    ThrowSystemError("Cannot create folder", folder, ELOOP);
}

void MakeOwnFolderFor(const fs::path& file) {
    MakeOwnFolder(file.parent_path());
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !TrustedOwner(info.st_uid))
        Refuse(kForeignLink, file);
}

}  // namespace mv
