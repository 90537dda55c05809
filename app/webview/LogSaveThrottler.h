#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

namespace mv::webview {

/// Appends lines to one file at a steady pace, so that a burst of lines costs the caller
/// no file access. Shared ownership: released with its last reference.
class ILogSaveThrottler {
public:
    virtual ~ILogSaveThrottler() = default;
    /// Queues one line; never touches the file.
    virtual void WriteLogEntry(const std::string& messageText) = 0;
};

/// Writes the oldest waiting line on each tick of a main-loop timer, ended by a carriage
/// return alone. A line that cannot be written is dropped; lines still waiting when the
/// writer goes are dropped too.
class TLogSaveTrhottler final : public ILogSaveThrottler {
public:
    TLogSaveTrhottler(asio::io_context& io, std::filesystem::path fileLocation,
                      std::chrono::milliseconds customTimerInterval);
    ~TLogSaveTrhottler() override;

    void WriteLogEntry(const std::string& messageText) override;

private:
    void Schedule();
    void FlushNextEntry();

    std::filesystem::path fileLocation_;
    std::deque<std::string> currentItems_;
    asio::steady_timer recursiveTimer_;
    std::chrono::milliseconds interval_;
    bool timerRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// A writer for `fileLocation` with the given interval (the web view host uses 500 ms).
std::shared_ptr<ILogSaveThrottler> CreateLogSaveThrottler(asio::io_context& io, std::filesystem::path fileLocation,
                                                          std::chrono::milliseconds interval);

}  // namespace mv::webview
