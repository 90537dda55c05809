/*
 * Lets one process per data folder hold a file lock and answer later starts over a Unix socket.
 * Claim takes the lock before the constructor touches the socket, so only the lock's holder
 * replaces or binds that path. KnockOnRunningInstance derives the same path from the same folder
 * key, connects and waits for a fixed answer. Accepting begins with OnKnock; a knock that arrives
 * earlier waits in the listen queue until then or until its timeout.
 */
#include "app/SingleInstance.h"

#include "foundation/HomeFolder.h"
#include "foundation/OwnFolders.h"
#include "foundation/SystemError.h"

#include <asio/write.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mv {
namespace {

namespace fs = std::filesystem;
using asio::local::stream_protocol;

constexpr char kShown[] = "shown\n";

// A folder that only this account can enter.
bool PrivateFolder(const char* path) {
    struct stat info {};
    // lstat does not follow a link, so a symbolic link is refused even when it leads to a suitable
    // folder. A single permission bit for group or others, as in mode 0750, is enough to refuse
    // too.
    return path && *path == '/' && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// The same data folder however it is written (relative, with "." or "..", through links).
std::string FolderKey(const fs::path& dataFolder) {
    std::error_code ec;
    // The weak form also accepts a folder that does not exist yet: the existing part is resolved
    // through its links and the rest only normalised.
    fs::path resolved = fs::weakly_canonical(fs::absolute(dataFolder), ec);
    if (ec) resolved = fs::absolute(dataFolder).lexically_normal();
    std::string key = resolved.string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// FNV-1a: a short, stable file name for a path of any length (a socket's path is limited).
std::string NameFor(const fs::path& dataFolder) {
    std::uint64_t hash = 14695981039346656037ull;
    // The unsigned product wraps modulo 2^64, which the hash relies on. The lock and socket names
    // both come from this value, so changing it would keep a new build from noticing a running
    // older one.
    for (unsigned char c : FolderKey(dataFolder)) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "mvreport-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// Strictly less, because the terminating null needs a byte of sun_path too.
bool FitsSocketAddress(const fs::path& path) { return path.string().size() < sizeof(sockaddr_un::sun_path); }

}  // namespace

fs::path InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder =
        PrivateFolder(runtime) ? fs::path(runtime) / "Kaldo" : UserHomeFolder() / ".cache" / "Kaldo";
    MakeOwnFolder(folder);
    // The mode is set on every call, so a folder that already existed with wider permissions is
    // narrowed as well.
    if (::chmod(folder.c_str(), 0700) != 0) throw ESystemError("Cannot close the folder " + folder.string());
    return folder;
}

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(asio::io_context& io, const fs::path& dataFolder) {
    const fs::path folder = InstanceLockFolder();
    const fs::path lockPath = folder / (NameFor(dataFolder) + ".lock");
    // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep
    // the flock alive after this process ended. O_NOFOLLOW makes the open fail if the lock's name
    // is a symbolic link.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw ESystemError("Cannot open the lock " + lockPath.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        // Only a lock held elsewhere gives null; other failures throw, so callers can tell a
        // running program from a broken folder.
        if (error == EWOULDBLOCK) return nullptr;
        throw ESystemError("Cannot lock " + lockPath.string(), error);
    }
    // From here the object owns the descriptor, and its destructor releases the lock.
    return std::unique_ptr<TSingleInstance>(new TSingleInstance(io, fd, folder / (NameFor(dataFolder) + ".sock")));
}

// The lock is held: a socket left by a program that ended without removing it is replaced.
TSingleInstance::TSingleInstance(asio::io_context& io, int lockFd, fs::path socketPath)
    : lockFd_(lockFd), socketPath_(std::move(socketPath)), acceptor_(io) {
    // With a path too long the lock still counts, but there is no socket; the knocking side makes
    // the same check and returns false.
    if (!FitsSocketAddress(socketPath_)) return;
    ::unlink(socketPath_.c_str());
    asio::error_code ec;
    acceptor_.open(stream_protocol(), ec);
    // The browsers and dialog programs started later do not inherit it.
    if (!ec) ::fcntl(acceptor_.native_handle(), F_SETFD, FD_CLOEXEC);
    if (!ec) acceptor_.bind(stream_protocol::endpoint(socketPath_.string()), ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    // A socket failure does not undo the claim. The closed acceptor then makes OnKnock and the
    // destructor skip the socket.
    if (ec) {
        std::fprintf(stderr, "MVReport: a later start cannot reach this one (%s): %s\n", socketPath_.c_str(),
                     ec.message().c_str());
        acceptor_.close(ec);
    }
}

TSingleInstance::~TSingleInstance() {
    // Expires first, so that an accept handler still queued on the loop returns before it touches
    // this object.
    alive_.reset();
    asio::error_code ec;
    if (acceptor_.is_open()) {
        // The socket goes while the lock is still held; after the release, the unlink could remove
        // the socket of a new holder. The lock file itself stays on disk.
        acceptor_.close(ec);
        ::unlink(socketPath_.c_str());
    }
    ::close(lockFd_);
}

void TSingleInstance::OnKnock(std::function<void()> showWindow) {
    // Once a function is set, an accept is already pending, so a later call only swaps the
    // function and does not start a second chain.
    const bool accepting = static_cast<bool>(showWindow_);
    showWindow_ = std::move(showWindow);
    if (!accepting && acceptor_.is_open()) Accept();
}

// A knock is answered after the window was shown; the knocker sends nothing.
void TSingleInstance::Accept() {
    acceptor_.async_accept(
        [this, alive = std::weak_ptr<bool>(alive_)](asio::error_code ec, stream_protocol::socket socket) {
            if (alive.expired() || ec == asio::error::operation_aborted) return;
            if (!ec) {
                if (showWindow_) showWindow_();
                asio::error_code ignored;
                // The length leaves out the terminating null. A failed write is ignored, as the
                // knocker may have given up by now.
                asio::write(socket, asio::buffer(kShown, sizeof kShown - 1), ignored);
            }
            Accept();
        });
}

bool KnockOnRunningInstance(const fs::path& dataFolder, std::chrono::milliseconds timeout) {
    const fs::path socketPath = InstanceLockFolder() / (NameFor(dataFolder) + ".sock");
    if (!FitsSocketAddress(socketPath)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // One deadline covers the whole answer, so pieces that trickle in cannot extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        pollfd ready{fd, POLLIN, 0};
        char buffer[16];
        // A stream may deliver the six bytes in pieces, such as "sho" and then "wn\n".
        while (answer.size() < sizeof kShown - 1) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    // A timeout or an early close leaves a shorter text, which counts as no answer.
    return answer.starts_with(kShown);
}

}  // namespace mv
