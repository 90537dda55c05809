#pragma once

// The browser's debugging endpoint for the operator alone: a Unix socket in a folder of the
// account (0700, the socket 0600) that serves what a browser's debugging port serves
// (/json/version, /json/list and DevTools WebSockets) over the program's own pipe to the
// browser. A connection of any other account is refused, also when modes would let it in.

#include <filesystem>
#include <map>
#include <memory>

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>

#include "app/webview/detail/DebuggingClient.h"
#include "app/webview/detail/DevToolsConnection.h"

namespace mv::webview::detail {

class DebuggingEndpoint {
public:
    /// Listens at `socketPath`; its folder is made the account's own with mode 0700, a socket
    /// left there by an earlier run is replaced. Throws when it cannot listen.
    DebuggingEndpoint(asio::io_context& io, DevToolsConnection& browser, std::filesystem::path socketPath);
    /// Ends every connection and removes the socket.
    ~DebuggingEndpoint();
    DebuggingEndpoint(const DebuggingEndpoint&) = delete;
    DebuggingEndpoint& operator=(const DebuggingEndpoint&) = delete;

    const std::filesystem::path& SocketPath() const { return socketPath_; }

private:
    void Accept();
    void Admit(asio::local::stream_protocol::socket socket);

    DevToolsConnection& browser_;
    std::filesystem::path socketPath_;
    asio::local::stream_protocol::acceptor acceptor_;
    std::map<DebuggingClient*, std::shared_ptr<DebuggingClient>> clients_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// Whether the peer of a connected Unix socket runs under this process's account.
bool PeerIsThisAccount(int socketFd);

}  // namespace mv::webview::detail
