/*
 * An HTTP server for tests with a single asio thread that accepts connections, reads requests and
 * sends scripted replies. Each connection is a Session that goes from reading the head through the
 * body to Dispatch, then Reply and Write, and back to reading when the connection is kept alive.
 * Dispatch asks Impl::Answer, which records the request and takes the next queued reply or else
 * calls the handler. Queue, handler, records and counters are shared with the test's threads under
 * one mutex, while sockets and the session list belong to the server thread. Slow replies can be
 * made on extra threads, which post the result back.
 */
#include "tests/support/ScriptedServer.h"

#include "tests/support/detail/HttpMessages.h"
#include "tests/support/detail/Loopback.h"

#include <asio.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace mv::test {

namespace {

using asio::ip::tcp;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

// Everything below runs on the server's thread except the public members, which take `mutex`.
struct ScriptedServer::Impl {
    class Session;

    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::string host;
    std::uint16_t port = 0;
    std::thread thread;
    // Weak, because a session is kept alive by its own pending operations; this list exists only
    // so that CloseAll can reach them.
    std::vector<std::weak_ptr<Session>> sessions;  // server thread only

    mutable std::mutex mutex;
    // Signalled for new requests and for ended streams alike, so each waiter checks its own count.
    mutable std::condition_variable arrived;
    std::deque<ScriptedReply> queue;
    // Until a test sets a handler, a request that finds the queue empty gets a 404.
    Handler handler = [](const ScriptedRequest&) { return couch_replies::NotFound(); };
    std::vector<ScriptedRequest> requests;
    std::size_t connections = 0;
    std::size_t streamedBytes = 0;
    std::size_t streamsEnded = 0;
    std::vector<std::thread> makers;  // of replies made later

    Impl(const std::string& address, std::uint16_t wantedPort) : host(address) {
        const tcp::endpoint endpoint(asio::ip::make_address(address), wantedPort);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        // With wantedPort 0 the system picks a free port, and this reads back which one.
        port = acceptor.local_endpoint().port();
        // Must come before io.run(): with no operation pending, run would return at once and the
        // thread would end. A failing bind throws earlier, before there is a thread to join.
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl() {
        // Sockets and sessions are used without a lock, so they are closed on the server thread.
        // With them closed, io.run() runs out of work and returns.
        asio::post(io, [this] { CloseAll(); });
        thread.join();  // returns once every reply made later was handed back
        std::lock_guard lock(mutex);
        for (auto& maker : makers) maker.join();
    }

    /// Runs `make` on a thread of its own and hands its reply to `deliver` on the server's
    /// thread; the server runs until it was handed.
    void MakeLater(std::function<ScriptedReply()> make, std::function<void(ScriptedReply)> deliver) {
        // While `make` runs, the session has no operation pending. The guard keeps io.run() from
        // returning before the reply can be posted.
        auto work = asio::make_work_guard(io);
        std::lock_guard lock(mutex);
        makers.emplace_back([this, make = std::move(make), deliver = std::move(deliver),
                             work = std::move(work)]() mutable {
            ScriptedReply reply = Made(make);
            asio::post(
                io, [deliver = std::move(deliver), reply = std::move(reply)]() mutable { deliver(std::move(reply)); });
            // Released only after the post, so there is no moment in which the io_context has
            // neither the guard nor the posted reply.
            work.reset();
        });
    }

    // An exception leaving a thread's function would end the program, so a std::exception becomes
    // a 500 reply that shows its text.
    static ScriptedReply Made(const std::function<ScriptedReply()>& make) {
        try {
            return make();
        } catch (const std::exception& error) {
            return couch_replies::ServerError(std::string("scripted reply failed: ") + error.what());
        }
    }

    void Accept();
    void CloseAll();
    // Numbers start at 1; the session stamps its number on its requests, so a test can see which
    // of them shared a connection.
    std::size_t NewConnection() {
        std::lock_guard lock(mutex);
        return ++connections;
    }
    ScriptedReply Answer(ScriptedRequest request);
    // Counts the bytes of the pieces alone, without the chunk sizes and line ends around them.
    void Streamed(std::size_t bytes) {
        std::lock_guard lock(mutex);
        streamedBytes += bytes;
    }
    // Reached once per stream, whether it ran to its last chunk, a write failed or the pause was
    // cancelled.
    void StreamEnded() {
        std::lock_guard lock(mutex);
        ++streamsEnded;
        arrived.notify_all();
    }
};

// One connection. Handlers capture shared_from_this(), so the session lives as long as an
// operation is pending and is destroyed, closing its socket, when none is left.
class ScriptedServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(Impl& server, tcp::socket socket, std::size_t number)
        : server_(server), socket_(std::move(socket)), timer_(server.io), number_(number) {}

    void Start() { ReadHead(); }

    // Pending operations complete with an error, and their handlers then let go of the session.
    void Close() {
        timer_.cancel();
        asio::error_code ignored;
        socket_.close(ignored);
    }

private:
    // async_read_until may read past the empty line. `length` covers just the head; the surplus
    // stays in buffer_ for the body or the next request.
    void ReadHead() {
        asio::async_read_until(socket_, buffer_, std::string(kHeadEnd),
                               [self = shared_from_this()](asio::error_code error, std::size_t length) {
                                   if (!error) self->OnHead(length);
                               });
    }

    void OnHead(std::size_t length) {
        request_ = detail::ParseRequestHead(Take(length));
        request_.connection = number_;
        if (detail::ExpectsContinue(request_)) {
            // async_write does not copy its data, so the text sits in a member instead of a local.
            // A client that asked for it may hold back its body until this arrives.
            continue_ = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(socket_, asio::buffer(continue_), [](asio::error_code, std::size_t) {});
        }
        if (detail::IsChunked(request_)) {
            ReadChunkSize();
        } else {
            // Capturing plain `this` is enough here: the handler inside ReadBytes holds the shared
            // pointer next to `then`.
            ReadBytes(detail::ContentLength(request_), [this] { Dispatch(); });
        }
    }

    // Reads exactly `count` bytes into the request body, then calls `then`.
    template <typename Then>
    void ReadBytes(std::size_t count, Then then) {
        // Part of the body often came along with the head. For a body of 10 bytes with 4 already
        // buffered, only 6 more are read; a count of 0 goes straight on to `then`.
        if (buffer_.size() >= count) {
            request_.body += Take(count);
            then();
            return;
        }
        asio::async_read(socket_, buffer_, asio::transfer_exactly(count - buffer_.size()),
                         [self = shared_from_this(), count, then](asio::error_code error, std::size_t) {
                             if (error) return;
                             self->request_.body += self->Take(count);
                             then();
                         });
    }

    void ReadChunkSize() {
        asio::async_read_until(socket_, buffer_, std::string(kLineEnd),
                               [self = shared_from_this()](asio::error_code error, std::size_t length) {
                                   if (!error) self->OnChunkSize(length);
                               });
    }

    void OnChunkSize(std::size_t length) {
        std::size_t size = 0;
        try {
            // stoul stops at the first character that is not a hex digit, which drops the line end
            // and any chunk extension: "1a;x=1\r\n" gives 26.
            size = std::stoul(Take(length), nullptr, 16);
        } catch (const std::exception&) {
            Close();  // not a chunked body
            return;
        }
        if (size == 0) {
            ReadTrailer();
            return;
        }
        // Each chunk's data is followed by a line end, which is read along with it and cut off
        // again: a chunk of 5 bytes reads 7 and keeps 5. The body of earlier chunks stays in
        // front.
        ReadBytes(size + kLineEnd.size(), [this] {
            request_.body.resize(request_.body.size() - kLineEnd.size());
            ReadChunkSize();
        });
    }

    // Trailer fields up to the empty line that ends a chunked body.
    void ReadTrailer() {
        asio::async_read_until(socket_, buffer_, std::string(kLineEnd),
                               [self = shared_from_this()](asio::error_code error, std::size_t length) {
                                   if (error) return;
                                   if (self->Take(length) == kLineEnd) {
                                       self->Dispatch();
                                   } else {
                                       self->ReadTrailer();
                                   }
                               });
    }

    void Dispatch() {
        // Both flags are taken now because the request is moved away two lines further down.
        keepAlive_ = detail::WantsKeepAlive(request_);
        headOnly_ = request_.method == "HEAD";
        ScriptedReply reply = server_.Answer(std::move(request_));
        request_ = {};
        // Only one level is followed: Reply does not look at `made`, so a reply made later is sent
        // as it stands.
        if (!reply.made) return Reply(std::move(reply));
        // The session is handed back with the reply: the maker's thread keeps none of it.
        server_.MakeLater(std::move(reply.made),
                          [self = shared_from_this()](ScriptedReply made) mutable { self->Reply(std::move(made)); });
    }

    void Reply(ScriptedReply reply) {
        // Kept in a member because the delay, the write and the chunks of a stream all use it
        // after this call returns.
        reply_ = std::move(reply);
        closeAfter_ = reply_.closeAfter || !keepAlive_;
        // The delay comes before whatever the action is, so a reset or a silent close can be late
        // too.
        if (reply_.delay.count() <= 0) {
            Act();
            return;
        }
        timer_.expires_after(reply_.delay);
        timer_.async_wait([self = shared_from_this()](asio::error_code error) {
            if (!error) self->Act();
        });
    }

    void Act() {
        asio::error_code ignored;
        switch (reply_.action) {
        case ScriptedReply::Action::Reset:
            // Lingering for zero seconds makes close send a reset instead of an orderly end, so
            // the client sees "connection reset".
            socket_.set_option(asio::socket_base::linger(true, 0), ignored);
            socket_.close(ignored);
            return;
        case ScriptedReply::Action::CloseWithoutAnswer:
            // An orderly end without a single byte of answer, in contrast to the reset above.
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
            socket_.close(ignored);
            return;
        case ScriptedReply::Action::Answer:
            Write();
            return;
        }
    }

    void Write() {
        // output_ has to stay unchanged until the write completes; the next chunk is put there
        // only from the completion handler.
        output_ = detail::FormatReply(reply_, headOnly_, closeAfter_);
        asio::async_write(socket_, asio::buffer(output_),
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              if (error) return;
                              // A HEAD request gets the head of a streamed reply but none of its
                              // chunks.
                              if (self->reply_.stream && !self->headOnly_) {
                                  self->WriteChunk(0);
                              } else {
                                  self->Finish();
                              }
                          });
    }

    void Finish() {
        if (closeAfter_) {
            asio::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
            socket_.close(ignored);
            return;
        }
        // The next request may already be in buffer_, which async_read_until searches before it
        // reads from the socket.
        ReadHead();
    }

    // Chunk number `sent` of a streamed body; after `pieces` of them the reply's body (when it
    // has one) and the last chunk (size 0).
    void WriteChunk(std::size_t sent) {
        const auto& stream = *reply_.stream;
        // With pieces = 2, calls 0 and 1 send the piece and call 2 sends the end. With pieces = 0
        // this is never true, and the stream goes on until a write fails or the session is closed.
        const bool last = stream.pieces != 0 && sent == stream.pieces;
        output_ = last ? Chunk(reply_.body) + "0\r\n\r\n" : Chunk(stream.piece);
        asio::async_write(socket_, asio::buffer(output_),
                          [self = shared_from_this(), sent, last](asio::error_code error, std::size_t) {
                              // A client that hangs up shows as a write error. It counts as an
                              // ended stream too, which lets a test wait for the client to give
                              // up.
                              if (error || last) {
                                  self->server_.StreamEnded();
                                  if (!error) self->Finish();
                                  return;
                              }
                              self->server_.Streamed(self->reply_.stream->piece.size());
                              self->AfterPace([self, sent] { self->WriteChunk(sent + 1); });
                          });
    }

    static std::string Chunk(const std::string& data) {
        // A chunk of size 0 would end the body, so empty data must produce no chunk at all. 26
        // bytes give "1a", a line end, the data and another line end.
        if (data.empty()) return {};
        std::ostringstream size;
        size << std::hex << data.size();
        return size.str() + "\r\n" + data + "\r\n";
    }

    template <typename Then>
    void AfterPace(Then then) {
        if (reply_.stream->pace.count() <= 0) {
            then();
            return;
        }
        // The timer also serves the reply delay; the two never overlap, because chunks start only
        // after the delay has passed.
        timer_.expires_after(reply_.stream->pace);
        timer_.async_wait([self = shared_from_this(), then](asio::error_code error) {
            if (error) {
                self->server_.StreamEnded();
                return;
            }
            then();
        });
    }

    // buffer_ must hold at least `count` bytes; the callers make sure of it by reading first.
    std::string Take(std::size_t count) {
        std::string text(asio::buffers_begin(buffer_.data()), asio::buffers_begin(buffer_.data()) + count);
        buffer_.consume(count);
        return text;
    }

    Impl& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    std::size_t number_;
    asio::streambuf buffer_;
    ScriptedRequest request_;
    ScriptedReply reply_;
    std::string continue_;
    std::string output_;
    bool keepAlive_ = true;
    bool closeAfter_ = false;
    bool headOnly_ = false;
};

void ScriptedServer::Impl::Accept() {
    acceptor.async_accept([this](asio::error_code error, tcp::socket socket) {
        if (error) return;  // closed by CloseAll
        auto session = std::make_shared<Session>(*this, std::move(socket), NewConnection());
        // Drops the entries of finished connections, so the list does not grow with every
        // connection ever made.
        std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
        sessions.push_back(session);
        session->Start();
        // Each async_accept takes one connection, so it is armed again here; after an error it is
        // not, which ends the loop.
        Accept();
    });
}

// Runs on the server thread, as `sessions` has no lock. Closing the acceptor first keeps new
// sessions from being added.
void ScriptedServer::Impl::CloseAll() {
    asio::error_code ignored;
    acceptor.close(ignored);
    for (const auto& weak : sessions) {
        if (auto session = weak.lock()) session->Close();
    }
    sessions.clear();
}

ScriptedReply ScriptedServer::Impl::Answer(ScriptedRequest request) {
    std::unique_lock lock(mutex);
    // Recorded before a reply is chosen, so WaitForRequests can return while the client is still
    // waiting for its answer.
    requests.push_back(request);
    arrived.notify_all();
    // Queued replies go out first, in order and one per request, whichever connection asks; the
    // handler gets a turn only when the queue is empty.
    if (!queue.empty()) {
        auto reply = std::move(queue.front());
        queue.pop_front();
        return reply;
    }
    // A copy, so that SetHandler can replace the handler while this call is running without the
    // lock.
    auto answer = handler;
    lock.unlock();  // the handler may ask the server about its requests
    try {
        return answer(request);
    } catch (const std::exception& error) {
        return couch_replies::ServerError(std::string("scripted handler failed: ") + error.what());
    }
}

ScriptedServer::ScriptedServer() : ScriptedServer("127.0.0.1", 0) {}

std::unique_ptr<ScriptedServer> ScriptedServer::AtPort5984() {
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<ScriptedServer>(detail::RandomLoopbackHost(), 5984);
        } catch (const std::system_error&) {
            if (attempt == kAttempts) throw;
        }
    }
}

ScriptedServer::ScriptedServer(const std::string& host, std::uint16_t port)
    : impl_(std::make_unique<Impl>(host, port)) {}

ScriptedServer::~ScriptedServer() = default;

// Host and port are fixed once the constructor is done, so these three read them without the
// mutex.
std::string ScriptedServer::Url() const { return "http://" + impl_->host + ":" + std::to_string(impl_->port); }
const std::string& ScriptedServer::Host() const { return impl_->host; }
std::uint16_t ScriptedServer::Port() const { return impl_->port; }

void ScriptedServer::Enqueue(ScriptedReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(reply));
}

// Adds the whole list under one lock, so no request can be answered from a half-filled queue.
void ScriptedServer::Enqueue(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(impl_->mutex);
    for (auto& reply : replies) impl_->queue.push_back(std::move(reply));
}

void ScriptedServer::SetHandler(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

// Returns a copy, which stays as it is while the server records more requests.
std::vector<ScriptedRequest> ScriptedServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t ScriptedServer::RequestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

// Counts the requests since the last ClearRequests and returns at once when there are enough
// already; false means the time ran out.
bool ScriptedServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

// Empties only the request list; queued replies and the connection and stream counters stay.
void ScriptedServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

std::size_t ScriptedServer::ConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::size_t ScriptedServer::StreamedBytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->streamedBytes;
}

// `count` is a total over the server's whole life, since streamsEnded is never set back.
bool ScriptedServer::WaitForStreamsEnded(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->streamsEnded >= count; });
}

}  // namespace mv::test
