#include "foundation/detail/AtomicFile.h"

#include "foundation/GroupShare.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace mv::detail {
namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    /// Closes now and reports the failure of close itself.
    int Close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

[[noreturn]] void ThrowWriteError(const fs::path& target, int error) {
    throw fs::filesystem_error("Cannot write file", target, std::error_code(error, std::generic_category()));
}

fs::path ResolveLinks(const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        auto resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

/// Answers 0 when an existing `target` may be replaced, else the error the file layer gives for
/// a file it may not write. Renaming over a file needs no write access to the file itself, and
/// root passes every permission bit, so a file without any write bit is refused here.
int RefusalToReplace(const fs::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

constexpr std::string_view kTemporaryPrefix = ".tmp-";

/// Whether `name` is one that CreateTemporaryBeside gives: the prefix, the process id, "-" and a
/// counter.
bool IsTemporaryName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    const auto dash = name.find('-');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

/// Creates a new temporary file beside `target`; answers its path and descriptor. Its name is
/// short whatever the target's, so that any name the file system takes can be written.
std::pair<fs::path, int> CreateTemporaryBeside(const fs::path& target, mode_t mode = 0666) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temporary = folder / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter.fetch_add(1)));
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return {temporary, fd};
        if (errno != EEXIST) ThrowWriteError(target, errno);
    }
    ThrowWriteError(target, EEXIST);
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void SyncFolder(const fs::path& file) {
    FileDescriptor fd(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

/// The permissions of the written file: the earlier file's or the new one's as `access` asks,
/// in a group share with read and write for the share's group. Answers 0 or the error number.
int SetPermissions(int fd, const fs::path& target, FileAccess access) {
    const std::optional<gid_t> shareGroup = ShareGroupOf(FolderOf(target));
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    mode_t mode = info.st_mode & 07777;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    if (access == FileAccess::Private) mode = shareGroup ? kSharedFileMode : kPrivateFileMode;
    else if (shareGroup) mode |= S_IRGRP | S_IWGRP;
    if (shareGroup && info.st_gid != *shareGroup && ::fchown(fd, static_cast<uid_t>(-1), *shareGroup) != 0)
        return errno;
    if (mode != (info.st_mode & 07777) && ::fchmod(fd, mode) != 0) return errno;
    return 0;
}

/// Writes and syncs the temporary file; answers 0 or the error number.
int FillTemporary(int fd, const fs::path& target, std::string_view bytes, FileAccess access) {
    if (int error = SetPermissions(fd, target, access)) return error;
    if (int error = WriteAll(fd, bytes)) return error;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

/// Copies all of `from` into `fd`; answers 0 or the error number.
int CopyInto(int fd, const fs::path& from) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errno;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (int error = WriteAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) return error;
    }
}

/// The move across file systems: a complete copy beside `to` takes its place, then `from` goes.
void CopyOver(const fs::path& from, const fs::path& to) {
    auto [temporary, rawFd] = CreateTemporaryBeside(to);
    FileDescriptor fd(rawFd);
    int error = CopyInto(fd.get(), from);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (fd.Close() != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), to.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("Cannot move file", from, to, std::error_code(error, std::generic_category()));
    }
    ::unlink(from.c_str());
}

}  // namespace

void WriteWholeFile(const fs::path& file, std::string_view bytes) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) ThrowWriteError(file, errno);
    int error = WriteAll(fd.get(), bytes);
    if (fd.Close() != 0 && error == 0) error = errno;
    if (error == 0) return;
    ::unlink(file.c_str());
    ThrowWriteError(file, error);
}

void MoveFileOver(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return SyncFolder(to);
    if (errno != EXDEV)
        throw fs::filesystem_error("Cannot move file", from, to, std::error_code(errno, std::generic_category()));
    CopyOver(from, to);
    SyncFolder(to);
}

void ReplaceFileAtomically(const fs::path& requested, std::string_view bytes, FileAccess access) {
    const fs::path target = ResolveLinks(requested);
    if (int refusal = RefusalToReplace(target)) ThrowWriteError(requested, refusal);
    // A secret is never readable by others, not even for the moment before its mode is set.
    auto [temporary, rawFd] = CreateTemporaryBeside(target, access == FileAccess::Private ? kPrivateFileMode : 0666);
    FileDescriptor fd(rawFd);
    int error = FillTemporary(fd.get(), target, bytes, access);
    if (fd.Close() != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        ThrowWriteError(requested, error);
    }
    SyncFolder(target);
}

void RemoveStaleTemporaryFiles(const fs::path& folder, std::chrono::seconds age) {
    const auto before = fs::file_time_type::clock::now() - age;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!IsTemporaryName(it->path().filename().string()) || !it->is_regular_file(ignored) ||
            it->is_symlink(ignored))
            continue;
        const auto changed = fs::last_write_time(it->path(), ignored);
        if (!ignored && changed <= before) fs::remove(it->path(), ignored);
    }
}

std::string ReadWholeFile(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::system_error(errno, std::generic_category());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace mv::detail
