#include "foundation/OwnFolders.h"

#include <cerrno>
#include <deque>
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
// nobody touch the entries of others (the sticky bit, as on /tmp).
bool OthersMayChange(const struct stat& folder) {
    if (folder.st_mode & S_ISVTX) return false;
    if (folder.st_mode & S_IWOTH) return true;
    return (folder.st_mode & S_IWGRP) && folder.st_gid != ::getegid();
}

// The folder written into is the account's own; those on the way there may be root's.
void CheckFolder(const fs::path& path, const struct stat& folder, bool last) {
    if (last ? folder.st_uid != ::geteuid() : !TrustedOwner(folder.st_uid)) Refuse(kForeignFolder, path);
    if (OthersMayChange(folder)) Refuse(kOpenFolder, path);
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
        const fs::path next = checked.existing / checked.missing.front();
        if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST) ThrowSystemError("Cannot create folder", next, errno);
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
