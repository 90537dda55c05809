/*
 * Judges from a file's permission bits and its folder's group whether other accounts may read it,
 * and builds the shell command that closes it to them.
 */
#include "foundation/SecretFileAccess.h"

#include "foundation/GroupShare.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

namespace mv {
namespace {

// A group that the account shares on purpose: the account is in it and it owns the folder too.
bool IsSharedGroup(gid_t group, const std::filesystem::path& folder) {
    struct stat folderStatus {};
    // A folder that cannot be examined is no share, so a group-readable file in it is reported.
    if (stat(folder.c_str(), &folderStatus) != 0) return false;
    return folderStatus.st_gid == group && AccountInGroup(group);
}

bool IsShellSafe(unsigned char c) {
    static constexpr std::string_view kSafe = "/._-+,:@%";
    return std::isalnum(c) || kSafe.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string ShellQuoted(const std::string& text) {
    if (!text.empty() && std::ranges::all_of(text, IsShellSafe)) return text;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // reopens them: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

bool IsReadableByOtherAccounts(const std::filesystem::path& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) return false;
    if (status.st_mode & S_IROTH) return true;
    if (!(status.st_mode & S_IRGRP)) return false;
    // A bare file name has an empty parent path, so the path is made absolute first.
    const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    return !IsSharedGroup(status.st_gid, folder);
}

std::string OwnerOnlyCommand(const std::filesystem::path& file) { return "chmod 600 " + ShellQuoted(file.string()); }

}  // namespace mv
