/*
 * Runs the server on a background thread and keeps what a test asks about afterwards. Accept()
 * takes a connection, hands it to Serve() and waits for the next; Serve() reads up to the end of
 * the headers, has Record() store them and sends Response(). The test's thread and the server's
 * share seen_ under mutex_, while address_ and port_ are set before the thread starts and only
 * read from then on.
 */
#pragma once

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <asio.hpp>

namespace mv::webview::testing {

/// A tiny HTTP server on a random loopback address (127.x.y.z) that answers every GET with
/// a 1×1 PNG and records each request's Authorization header by path.
class RecordingHttpServer {
public:
    explicit RecordingHttpServer(unsigned short port) : acceptor_(io_) {
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> part(2, 250);
        // A port taken on one loopback address may be free on another, so each attempt draws a new
        // one. The first failing step leaves `ec` set and skips the rest; close() then lets the
        // next attempt open the acceptor again.
        for (int attempt = 0; attempt < 50; ++attempt) {
            address_ = "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
                       std::to_string(part(random));
            asio::error_code ec;
            asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address_), port);
            acceptor_.open(endpoint.protocol(), ec);
            if (!ec) acceptor_.bind(endpoint, ec);
            if (!ec) acceptor_.listen(16, ec);
            if (!ec) break;
            acceptor_.close();
        }
        // Port 0 lets the system choose, so the real number is read back. If no attempt succeeded
        // the acceptor is closed and this throws, before the thread exists.
        port_ = acceptor_.local_endpoint().port();
        // Must come before the thread starts: run() returns at once when no work is waiting.
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RecordingHttpServer() {
        // An accept is normally still waiting, so run() would not end by itself. The join keeps
        // handlers from using members that are being destroyed.
        io_.stop();
        thread_.join();
    }

    const std::string& Address() const { return address_; }
    std::string Url(const std::string& path) const { return "http://" + address_ + ":" + std::to_string(port_) + path; }

    /// The Authorization header of the last request of that path ("-" when none came with
    /// it); nothing when the path was never asked for.
    std::optional<std::string> AuthorizationOf(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto found = seen_.find(path);
        if (found == seen_.end()) return std::nullopt;
        return found->second;
    }

private:
    void Accept() {
        acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
            if (ec) return;
            Serve(std::make_shared<asio::ip::tcp::socket>(std::move(socket)));
            Accept();
        });
    }

    void Serve(std::shared_ptr<asio::ip::tcp::socket> socket) {
        // Shared with the handler because the read fills this string after Serve() has returned;
        // the captured socket stays open for the same reason.
        auto request = std::make_shared<std::string>();
        asio::async_read_until(*socket, asio::dynamic_buffer(*request), "\r\n\r\n",
                               [this, socket, request](asio::error_code ec, std::size_t) {
                                   if (ec) return;
                                   // Recorded before the answer is sent, so a client that has the
                                   // image can already be looked up.
                                   Record(*request);
                                   auto response = std::make_shared<std::string>(Response());
                                   // The empty handler holds the socket and the text until the
                                   // write ends; releasing the socket then closes the connection.
                                   asio::async_write(*socket, asio::buffer(*response),
                                                     [socket, response](asio::error_code, std::size_t) {});
                               });
    }

    void Record(const std::string& request) {
        // For "GET /a.png HTTP/1.1" the path starts at 4 and the next space is at 10, giving the
        // six characters "/a.png".
        const auto pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        std::string authorization = "-";
        const std::string key = "\r\nauthorization: ";
        // Header names ignore case, so the search uses a lowered copy. Offsets are the same in
        // both strings, and the value is cut from the original with its case intact. The line
        // break in `key` keeps a longer name such as Proxy-Authorization from matching.
        std::string lower = request;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto at = lower.find(key); at != std::string::npos) {
            const auto start = at + key.size();
            authorization = request.substr(start, request.find("\r\n", start) - start);
        }
        std::lock_guard lock(mutex_);
        seen_[path] = authorization;
    }

    static std::string Response() {
        static const unsigned char kPng[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
            0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
            0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        // The size is passed explicitly because the image contains zero bytes, which would end a C
        // string early.
        const std::string body(reinterpret_cast<const char*>(kPng), sizeof kPng);
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n" + body;
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::string address_;
    unsigned short port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> seen_;
};

}  // namespace mv::webview::testing
