/*
 * Queues lines in memory and appends them to a file, one for each timer tick. WriteLogEntry starts
 * the timer only when it is idle, and a tick starts it again only while lines remain.
 */
#include "app/webview/LogSaveThrottler.h"

#include <fstream>

namespace mv::webview {

TLogSaveTrhottler::TLogSaveTrhottler(asio::io_context& io, std::filesystem::path fileLocation,
                                     std::chrono::milliseconds customTimerInterval)
    : fileLocation_(std::move(fileLocation)), recursiveTimer_(io), interval_(customTimerInterval) {}

TLogSaveTrhottler::~TLogSaveTrhottler() = default;  // the timer's cancellation drops the waiting lines

void TLogSaveTrhottler::WriteLogEntry(const std::string& messageText) {
    currentItems_.push_back(messageText);
    if (!timerRunning_) Schedule();
}

void TLogSaveTrhottler::Schedule() {
    timerRunning_ = true;
    // Three lines queued together at 500 ms are written after about 500, 1000 and 1500 ms.
    recursiveTimer_.expires_after(interval_);
    std::weak_ptr<bool> alive = alive_;
    recursiveTimer_.async_wait([this, alive](asio::error_code ec) {
        // A wait that had already succeeded can still be queued when the writer goes, so `alive`
        // must be tested before `this` is used.
        if (ec || alive.expired()) return;  // the writer is gone
        FlushNextEntry();
    });
}

void TLogSaveTrhottler::FlushNextEntry() {
    timerRunning_ = false;
    if (!currentItems_.empty()) {
        std::ofstream out(fileLocation_, std::ios::binary | std::ios::app);
        if (out) out << currentItems_.front() << '\r';
        currentItems_.pop_front();
    }
    if (!currentItems_.empty()) Schedule();
}

std::shared_ptr<ILogSaveThrottler> CreateLogSaveThrottler(asio::io_context& io, std::filesystem::path fileLocation,
                                                          std::chrono::milliseconds interval) {
    return std::make_shared<TLogSaveTrhottler>(io, std::move(fileLocation), interval);
}

}  // namespace mv::webview
