#pragma once

// One program per account and data folder. The first start holds a lock in a private folder
// of the account, named after the data folder, and listens beside it on a Unix socket; a later
// start of the same account on the same data folder finds the lock taken before it starts a
// browser, knocks on the socket so that the running program shows its window, and ends. Other
// accounts have their own folders and locks, so each runs its own program on a shared data
// folder.

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mv {

class TSingleInstance {
public:
    /// Claims `dataFolder` for this process; nothing when a program of this account holds it.
    /// Throws when the account's folder for the lock cannot be made.
    static std::unique_ptr<TSingleInstance> Claim(asio::io_context& io, const std::filesystem::path& dataFolder);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    /// Runs `showWindow` on the loop for every later start that knocks; each is answered once
    /// it has run.
    void OnKnock(std::function<void()> showWindow);

private:
    TSingleInstance(asio::io_context& io, int lockFd, std::filesystem::path socketPath);
    void Accept();

    int lockFd_;
    std::filesystem::path socketPath_;
    asio::local::stream_protocol::acceptor acceptor_;
    std::function<void()> showWindow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The account's private folder for the locks: $XDG_RUNTIME_DIR/Kaldo when the runtime folder
/// is the account's own and closed to others, else ~/.cache/Kaldo; made (0700) when missing.
std::filesystem::path InstanceLockFolder();

/// Asks the program that holds `dataFolder` to show its window; answers whether it said it
/// did within `timeout`.
bool KnockOnRunningInstance(const std::filesystem::path& dataFolder, std::chrono::milliseconds timeout);

}  // namespace mv
