/*
 * Decides whether a folder is shared by a group this account belongs to. ShareGroupOf joins the
 * checks: the mode bits and the owner from lstat first, then the access-control list, which can
 * grant more than the mode bits show. The account's own membership comes from the process's
 * credentials, the owner's from the account and group databases, since the owner may be someone
 * else.
 */
#include "foundation/GroupShare.h"

#include <cerrno>
#include <cstdint>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace mv {
namespace {

// The access-control list as the kernel keeps it in an extended attribute: a 4-byte version,
// then entries of a 2-byte tag, 2-byte permissions and a 4-byte id, all little-endian.
constexpr const char* kAclAttribute = "system.posix_acl_access";
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;
constexpr std::uint16_t kAclNamedUser = 0x02;
constexpr std::uint16_t kAclNamedGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclWrite = 0x02;
// Ample for the entries an administrator sets on a folder; a longer list is read in full.
constexpr std::size_t kAclStartSize = 1024;
constexpr std::size_t kEntrySizeFallback = 16384;

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// Folds the bytes from the highest address down: 02 01 gives 0x0102. The caller keeps `at + size`
// within the bytes.
std::uint32_t LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::vector<AclEntry> AclEntries(const std::filesystem::path& folder) {
    std::vector<unsigned char> bytes(kAclStartSize);
    ssize_t size = 0;
    // ERANGE means the list is longer than the buffer; other failures end the loop with a negative
    // size.
    while ((size = ::lgetxattr(folder.c_str(), kAclAttribute, bytes.data(), bytes.size())) < 0 && errno == ERANGE)
        bytes.resize(bytes.size() * 2);
    // No list (or a file system without lists): the mode bits say it all.
    if (size < static_cast<ssize_t>(kAclHeaderSize)) return {};
    std::vector<AclEntry> entries;
    // The condition asks for a full entry, so a cut-off tail is not read.
    for (std::size_t at = kAclHeaderSize; at + kAclEntrySize <= static_cast<std::size_t>(size); at += kAclEntrySize)
        entries.push_back({static_cast<std::uint16_t>(LittleEndian(bytes, at, 2)),
                           static_cast<std::uint16_t>(LittleEndian(bytes, at + 2, 2)), LittleEndian(bytes, at + 4, 4)});
    return entries;
}

// sysconf answers -1 when it knows no limit. The size is only a start; callers double it on
// ERANGE.
std::vector<char> EntryBuffer(int sizeName) {
    const long suggested = ::sysconf(sizeName);
    return std::vector<char>(suggested > 0 ? static_cast<std::size_t>(suggested) : kEntrySizeFallback);
}

}  // namespace

bool AccountInGroup(gid_t group) {
    // POSIX leaves open whether getgroups lists the effective group, so it is compared separately.
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // On failure this is -1, the loop does not run and the account counts as no member.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    return false;
}

bool OwnerInGroup(uid_t owner, gid_t group) {
    std::vector<char> buffer = EntryBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd account{};
    passwd* foundAccount = nullptr;
    while (::getpwuid_r(owner, &account, buffer.data(), buffer.size(), &foundAccount) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!foundAccount) return false;
    // The primary group is tested here because the group database usually does not list an account
    // under it.
    if (account.pw_gid == group) return true;
    const std::string name = account.pw_name;
    std::vector<char> groupBuffer = EntryBuffer(_SC_GETGR_R_SIZE_MAX);
    // The keyword is needed: the parameter `group` hides the type of that name.
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &found) == ERANGE)
        groupBuffer.resize(groupBuffer.size() * 2);
    if (!found) return false;
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (name == *member) return true;
    return false;
}

bool AclLetsOthersWrite(const std::filesystem::path& folder) {
    const std::vector<AclEntry> entries = AclEntries(folder);
    // The mask bounds what every named entry grants.
    std::uint16_t mask = kAclWrite;
    // Without a mask entry the starting value lets the write bit through. With one, an entry of 6
    // (read, write) under a mask of 4 (read) grants no writing.
    for (const AclEntry& entry : entries)
        if (entry.tag == kAclMask) mask = entry.permissions;
    for (const AclEntry& entry : entries) {
        if (!(entry.permissions & mask & kAclWrite)) continue;
        // Root may write anyway, so an entry for it changes nothing. Entries for the owner, the
        // owning group and all others are passed over here; their rights show in the mode bits.
        if (entry.tag == kAclNamedUser && entry.id != ::geteuid() && entry.id != 0) return true;
        if (entry.tag == kAclNamedGroup && !AccountInGroup(entry.id)) return true;
    }
    return false;
}

// Setgid hands the folder's group on to what is made in it. Mode 2770 passes, and so does 2775,
// where others only read; 0770 and 2777 do not.
bool IsGroupShare(const struct stat& folder) {
    if (!S_ISDIR(folder.st_mode) || !(folder.st_mode & S_ISGID) || !(folder.st_mode & S_IWGRP)) return false;
    if (folder.st_mode & S_IWOTH) return false;
    if (!AccountInGroup(folder.st_gid)) return false;
    return folder.st_uid == ::geteuid() || folder.st_uid == 0 || OwnerInGroup(folder.st_uid, folder.st_gid);
}

std::optional<gid_t> ShareGroupOf(const std::filesystem::path& folder) {
    // lstat does not follow a symbolic link, so a link to a share is refused as not being a
    // folder.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !IsGroupShare(info) || AclLetsOthersWrite(folder)) return std::nullopt;
    return info.st_gid;
}

}  // namespace mv
