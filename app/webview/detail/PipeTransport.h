#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "app/webview/detail/Transport.h"

namespace mv::webview::detail {

/// The browser's debugging pipe: NUL-terminated JSON texts, written to `commandFd` and
/// read from `replyFd`. Owns both descriptors; move-only through its owner's pointer.
class PipeTransport final : public ITransport {
public:
    PipeTransport(asio::io_context& io, int commandFd, int replyFd);
    ~PipeTransport() override;
    PipeTransport(const PipeTransport&) = delete;
    PipeTransport& operator=(const PipeTransport&) = delete;

    void Start(MessageHandler onMessage, CloseHandler onClose) override;
    void Send(std::string message) override;

private:
    void ReadMore();
    void TakeMessages(std::size_t received);
    void WriteNext();
    void Fail();

    asio::posix::stream_descriptor commands_;
    asio::posix::stream_descriptor replies_;
    std::vector<char> readBuffer_;
    std::string partial_;
    std::deque<std::string> outgoing_;
    bool writing_ = false;
    bool closed_ = false;
    MessageHandler onMessage_;
    CloseHandler onClose_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mv::webview::detail
