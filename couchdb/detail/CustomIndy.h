#pragma once

// The HTTP client that TCouchDBIndy owns: one libcurl handle with keep-alive, Basic
// authentication sent with every request, redirects of reads followed within the server, a
// per-read time-out, bounds on what a reply may bring and settings (content type, accepted
// type, custom headers) that stay until set again.

#include "couchdb/detail/HttpAccount.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::detail {

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One reply of the server; the headers are those of the final reply after redirects.
struct THttpReply {
    long status = 0;
    std::string statusLine;  ///< "HTTP/1.1 404 Object Not Found"
    THttpHeaders headers;
    std::string body;  ///< the raw bytes

    /// The first header of that name (case-insensitive), "" when absent.
    std::string Header(std::string_view name) const;
};

/// Throws EHttpStatusError when the reply's status is 400 or more.
void RaiseForStatus(const THttpReply& reply);

/// What one reply may bring before its request is given up.
struct TReplyBounds {
    /// The largest body; a reply past it ends at once with EHttpReplyTooLarge.
    std::size_t maxBodyBytes = std::size_t{64} << 20;
    /// Once the reply's first byte has come, every window of this length must bring at least
    /// kMinProgressBytes, or the request ends with EHttpReplyTooSlow; 0 sets no such rule.
    std::chrono::milliseconds progressWindow{75000};
};

/// What a reply must bring in every progress window (a reply that ends within one is done).
inline constexpr std::size_t kMinProgressBytes = 1024;

class TCustomIndy {
public:
    explicit TCustomIndy(THttpAccount account);
    ~TCustomIndy();
    TCustomIndy(TCustomIndy&&) noexcept;
    TCustomIndy& operator=(TCustomIndy&&) noexcept;
    TCustomIndy(const TCustomIndy&) = delete;
    TCustomIndy& operator=(const TCustomIndy&) = delete;

    void SetUser(std::string user);
    void SetPassword(std::string password);
    const std::string& Password() const;
    const THttpAccount& Account() const;

    /// Longest wait for the next byte of a reply, in ms; 0 waits without limit.
    void SetReadTimeout(std::int32_t milliseconds);
    std::int32_t ReadTimeout() const;
    /// Longest wait for the first byte of a reply, in ms, when it is to differ from the read
    /// time-out (0: the read time-out holds from the start). With `serverRoot`, the wait goes on
    /// past each read time-out only while a GET of that address is answered.
    void SetFirstByteTimeout(std::int32_t milliseconds, std::string serverRoot = {});
    /// The request's Content-Type ("" sends none).
    void SetContentType(std::string contentType);
    const std::string& ContentType() const;
    /// The request's Accept header ("" leaves the transport's default).
    void SetAccept(std::string accept);
    /// Extra headers sent with every request, replacing the previous ones.
    void SetCustomHeaders(THttpHeaders headers);
    /// A signal on `stop` ends the running request and refuses later ones (EHttpCancelled).
    void SetStopToken(std::stop_token stop);
    /// The bounds of the following replies.
    void SetReplyBounds(TReplyBounds bounds);

    /// Sends a request with any method name. POST and PUT always carry the body (possibly
    /// empty); other methods only a non-empty one. The reply is answered whatever its status.
    /// A redirect is followed only for GET and HEAD and only to the same scheme, host and port,
    /// so that no write and no account goes to another server; any other redirect throws
    /// EHttpStatusError ("Redirect not followed: " and the status line). Throws
    /// EHttpSocketError, EHttpReadTimeout, EHttpReplyTooSlow, EHttpReplyTooLarge,
    /// EHttpCancelled or EHttpError for transport failures.
    THttpReply DoRequest(std::string_view method, const std::string& url, std::string_view body = {});

    /// Closes the open connections; the next request connects anew.
    void Disconnect();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mv::detail
