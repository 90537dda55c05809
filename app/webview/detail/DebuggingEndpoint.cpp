/*
 * Listens on a Unix socket and gives each admitted connection a client object; these clients share
 * one browser connection. Construction prepares the folder, binds, listens and registers for
 * browser events before the first accept. Clients stay in a map until they report their end or the
 * destructor closes them. Callbacks hold a weak reference to a liveness flag, because they can
 * still run after the endpoint is gone.
 */
#include "app/webview/detail/DebuggingEndpoint.h"

#include <iostream>
#include <system_error>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/OwnFolders.h"

namespace mv::webview::detail {
namespace {

// More than any operator's tools keep open at once.
constexpr std::size_t kMaxClients = 32;
// sockaddr_un's path, with its terminating zero.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

void PrepareFolder(const std::filesystem::path& socketPath) {
    // On Linux sun_path has 108 bytes, so a path of 107 bytes passes and one of 108 throws before
    // anything is created.
    if (socketPath.string().size() > kMaxSocketPath)
        throw std::runtime_error("debugging socket path too long: " + socketPath.string());
    const auto folder = socketPath.parent_path();
    MakeOwnFolder(folder);
    if (chmod(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), "chmod " + folder.string());
    std::error_code ignored;
    // symlink_status does not follow links, so only a socket at this very path is removed. A
    // regular file or a link stays and makes the later bind fail.
    if (std::filesystem::is_socket(std::filesystem::symlink_status(socketPath, ignored)))
        std::filesystem::remove(socketPath, ignored);
}

}  // namespace

bool PeerIsThisAccount(int socketFd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    // The kernel supplies these credentials, not the peer. A failed or short answer counts as
    // another account.
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer)) return false;
    return peer.uid == geteuid();
}

DebuggingEndpoint::DebuggingEndpoint(asio::io_context& io, DevToolsConnection& browser,
                                     std::filesystem::path socketPath)
    : browser_(browser), socketPath_(std::move(socketPath)), acceptor_(io) {
    PrepareFolder(socketPath_);
    acceptor_.open();
    // Nobody else can enter the folder, so the socket's own mode is set right after it exists.
    asio::error_code bound;
    acceptor_.bind(asio::local::stream_protocol::endpoint(socketPath_.string()), bound);
    if (bound) throw std::system_error(bound, "debugging socket " + socketPath_.string());
    if (chmod(socketPath_.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "chmod " + socketPath_.string());
    acceptor_.listen();
    browser_.SetBrowserEventObserver(
        [this, alive = std::weak_ptr<bool>(alive_)](const std::string& method, const Json& params) {
            if (alive.expired()) return;
            auto clients = clients_;  // a client may end while it is told
            for (auto& [raw, client] : clients) client->OnBrowserEvent(method, params);
        });
    Accept();
}

DebuggingEndpoint::~DebuggingEndpoint() {
    // Expires first, so that clients closed below do not erase themselves from the map through
    // their end callback.
    alive_.reset();
    browser_.SetBrowserEventObserver({});
    asio::error_code ignored;
    acceptor_.close(ignored);
    auto clients = std::move(clients_);
    clients_.clear();
    for (auto& [raw, client] : clients) client->Close();
    std::error_code removed;
    // Closing the acceptor leaves the socket's file on disk, so it is removed separately.
    std::filesystem::remove(socketPath_, removed);
}

void DebuggingEndpoint::Accept() {
    acceptor_.async_accept(
        [this, alive = std::weak_ptr<bool>(alive_)](asio::error_code ec, asio::local::stream_protocol::socket socket) {
            // An aborted accept ends the loop; other errors skip only this connection.
            if (alive.expired() || ec == asio::error::operation_aborted) return;
            if (!ec) Admit(std::move(socket));
            Accept();
        });
}

void DebuggingEndpoint::Admit(asio::local::stream_protocol::socket socket) {
    if (!PeerIsThisAccount(socket.native_handle())) {
        std::cerr << "DevTools endpoint: a connection of another account was refused\n";
        return;  // closing the socket ends the connection
    }
    // With 32 clients held, the next socket is closed by its destructor on return.
    if (clients_.size() >= kMaxClients) return;
    auto client = std::make_shared<DebuggingClient>(
        std::move(socket), browser_, [this, alive = std::weak_ptr<bool>(alive_)](DebuggingClient* ended) {
            if (!alive.expired()) clients_.erase(ended);
        });
    // Entered before Start, so that an end reported during Start finds its entry; the local
    // pointer keeps the client alive meanwhile.
    clients_.emplace(client.get(), client);
    client->Start();
}

}  // namespace mv::webview::detail
