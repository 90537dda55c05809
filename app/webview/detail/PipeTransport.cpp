/*
 * Carries NUL-terminated messages over two pipe descriptors with asynchronous asio reads and
 * writes. Received bytes collect in partial_ until a NUL completes a message for the handler,
 * while outgoing messages wait in a queue with one write in flight at a time. An error in either
 * direction ends in Fail, which closes both pipes and reports the loss once. Reading begins with
 * Start, which also stores the handlers.
 */
#include "app/webview/detail/PipeTransport.h"

#include <algorithm>

#include <asio/buffer.hpp>
#include <asio/write.hpp>

namespace mv::webview::detail {
namespace {
constexpr std::size_t kReadChunk = 256 * 1024;
}

PipeTransport::PipeTransport(asio::io_context& io, int commandFd, int replyFd)
    : commands_(io, commandFd), replies_(io, replyFd), readBuffer_(kReadChunk) {}

PipeTransport::~PipeTransport() {
    *alive_ = false;
    asio::error_code ignored;
    commands_.close(ignored);
    replies_.close(ignored);
}

void PipeTransport::Start(MessageHandler onMessage, CloseHandler onClose) {
    onMessage_ = std::move(onMessage);
    onClose_ = std::move(onClose);
    ReadMore();
}

void PipeTransport::Send(std::string message) {
    if (closed_) return;
    message.push_back('\0');
    outgoing_.push_back(std::move(message));
    if (!writing_) WriteNext();
}

void PipeTransport::ReadMore() {
    // The weak pointer outlives this object, so a completion that runs after destruction returns
    // before it touches a member.
    std::weak_ptr<bool> alive = alive_;
    replies_.async_read_some(asio::buffer(readBuffer_), [this, alive](asio::error_code ec, std::size_t received) {
        if (alive.expired() || !*alive.lock()) return;
        if (ec) return Fail();
        TakeMessages(received);
        if (!alive.expired() && *alive.lock() && !closed_) ReadMore();
    });
}

void PipeTransport::TakeMessages(std::size_t received) {
    std::weak_ptr<bool> alive = alive_;
    const char* data = readBuffer_.data();
    const char* end = data + received;
    while (data != end) {
        const char* nul = std::find(data, end, '\0');
        // Reads of "ab" and then "c", NUL, "d" deliver "abc" and leave "d" in partial_ for the
        // next read.
        partial_.append(data, nul);
        if (nul == end) break;
        std::string message = std::move(partial_);
        partial_.clear();
        data = nul + 1;
        onMessage_(std::move(message));
        // The handler may destroy this object, so alive is tested before closed_ is read.
        if (alive.expired() || closed_) return;
    }
}

void PipeTransport::WriteNext() {
    if (outgoing_.empty() || closed_) {
        writing_ = false;
        return;
    }
    writing_ = true;
    std::weak_ptr<bool> alive = alive_;
    asio::async_write(commands_, asio::buffer(outgoing_.front()), [this, alive](asio::error_code ec, std::size_t) {
        // Fail empties the queue, so closed_ must be tested before pop_front.
        if (alive.expired() || !*alive.lock() || closed_) return;
        if (ec) return Fail();
        outgoing_.pop_front();
        WriteNext();
    });
}

void PipeTransport::Fail() {
    if (closed_) return;
    closed_ = true;
    outgoing_.clear();
    asio::error_code ignored;
    commands_.close(ignored);
    replies_.close(ignored);
    if (onClose_) onClose_();
}

}  // namespace mv::webview::detail
