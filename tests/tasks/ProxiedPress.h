#pragma once

// A press whose CouchDB server is reached through a proxy, for what a real server shows only at
// moments: a refusal while it is busy, a view it takes long to build.

#include "tests/support/CouchPeer.h"
#include "tests/support/ScriptedServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::test {

class ProxiedPress {
public:
    /// Answers a request in place of the server, or nothing to pass it on. Called on the proxy's
    /// thread.
    using Intercept = std::function<std::optional<ScriptedReply>(const ProxiedPress&, const ScriptedRequest&)>;

    /// The server listens on 127.0.0.1, the proxy on port 5984 of an address of its own.
    explicit ProxiedPress(Intercept intercept);

    const CouchPeer& Server() const { return server_; }
    /// The press's address as the worker knows it: the proxy's.
    const std::string& Host() const { return proxy_->Host(); }
    /// Every request that reached the proxy so far.
    std::vector<ScriptedRequest> Requests() const { return proxy_->Requests(); }
    /// The server's answer to `request`, awaited as long as a view takes to build.
    ScriptedReply Forward(const ScriptedRequest& request) const;

private:
    CouchPeer server_;
    std::unique_ptr<ScriptedServer> proxy_;
};

}  // namespace mv::test
