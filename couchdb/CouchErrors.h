#pragma once

// The error classes of the CouchDB client and of the HTTP layer beneath it.
//
// The six ECouchError_* classes come only from the HTTP client's request routine. Every other
// failure of a request reaches callers as a general exception (std::runtime_error), for example
// "Unknown data error: <cause>", or as the HTTP layer's own errors below. Callers outside the
// client catch std::exception and use what().

#include <stdexcept>
#include <string>

namespace mv {

/// The server cannot be reached: "Database server is stopped: <socket error>".
class ECouchError_ServerOff : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The server answered 404: "Resource not found: <path>".
class ECouchError_NotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The server answered 412: "Database exists: <path>".
class ECouchError_DbExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The server answered 409: "Conflict: <path> <request body>" (secrets in the body masked).
class ECouchError_Conflict : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The server answered 400: "Bad request: <path>".
class ECouchError_BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The server answered 403; the message is the reply's "reason" (may be empty).
class ECouchError_Forbidden : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Base of the HTTP layer's own errors.
class EHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A reply status of 400 or more that the client does not map: the status code, the reply's
/// status line as the message ("HTTP/1.1 401 Unauthorized") and the reply body. A redirect
/// that is not followed comes as this error too, its message "Redirect not followed: " and
/// the status line.
class EHttpStatusError : public EHttpError {
public:
    EHttpStatusError(long statusCode, const std::string& statusLine, std::string replyBody)
        : EHttpError(statusLine), statusCode_(statusCode), replyBody_(std::move(replyBody)) {}

    long StatusCode() const noexcept { return statusCode_; }
    const std::string& ReplyBody() const noexcept { return replyBody_; }

private:
    long statusCode_;
    std::string replyBody_;
};

/// The connection could not be made or was lost (refused, reset, closed without an answer).
class EHttpSocketError : public EHttpError {
public:
    using EHttpError::EHttpError;
};

/// No byte of the reply arrived within the read time-out.
class EHttpReadTimeout : public EHttpError {
public:
    using EHttpError::EHttpError;
};

/// A reply that has begun stopped making progress: "Reply too slow".
class EHttpReplyTooSlow : public EHttpReadTimeout {
public:
    using EHttpReadTimeout::EHttpReadTimeout;
};

/// A reply larger than its request can rightly bring, given up at the bound: "Reply too large".
class EHttpReplyTooLarge : public EHttpError {
public:
    using EHttpError::EHttpError;
};

/// The request was given up because the client's stop token was signalled.
class EHttpCancelled : public EHttpError {
public:
    using EHttpError::EHttpError;
};

}  // namespace mv
