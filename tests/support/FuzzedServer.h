#pragma once

// A scripted server for fuzz targets: every request is answered with the reply of the current
// input until the next input sets another. One server lives for the whole fuzzing run.

#include "tests/support/ScriptedServer.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace mv::test {

class FuzzedServer {
public:
    FuzzedServer() {
        server_.SetHandler([this](const ScriptedRequest&) {
            std::lock_guard lock(mutex_);
            return ScriptedReply::Text(status_, body_, "application/json");
        });
    }

    /// The reply to every request from now on; the requests recorded so far are dropped.
    void AnswerWith(int status, std::string_view body) {
        server_.ClearRequests();
        std::lock_guard lock(mutex_);
        status_ = status;
        body_.assign(body);
    }

    std::string Url() const { return server_.Url(); }

private:
    ScriptedServer server_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
};

/// A status drawn from one byte: the statuses a CouchDB server answers and the client maps.
inline int FuzzedStatus(unsigned char byte) {
    static constexpr int statuses[] = {200, 201, 202, 304, 400, 401, 403, 404, 405, 409, 412, 500};
    return statuses[byte % (sizeof statuses / sizeof statuses[0])];
}

/// Splits data at the first NUL: the text before it and the rest (empty when there is none).
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view data) {
    const std::size_t nul = data.find('\0');
    if (nul == std::string_view::npos) return {data, {}};
    return {data.substr(0, nul), data.substr(nul + 1)};
}

}  // namespace mv::test
