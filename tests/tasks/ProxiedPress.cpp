/*
 * Places a scripted proxy before a CouchDB server: the test's intercept sees each request first,
 * and a request it leaves unanswered is sent on to the server.
 */
#include "tests/tasks/ProxiedPress.h"

#include "tests/support/detail/RawHttp.h"

namespace mv::test {

ProxiedPress::ProxiedPress(Intercept intercept) : proxy_(ScriptedServer::AtPort5984()) {
    proxy_->SetHandler([this, intercept = std::move(intercept)](const ScriptedRequest& request) {
        if (auto reply = intercept(*this, request)) return std::move(*reply);
        return Forward(request);
    });
}

ScriptedReply ProxiedPress::Forward(const ScriptedRequest& request) const {
    std::string type = request.Header("Content-Type");
    // A request without a content type is sent on as JSON.
    if (type.empty()) type = "application/json";
    detail::RawRequest raw;
    raw.url = server_.Url() + request.target;
    raw.method = request.method;
    raw.body = request.body;
    raw.contentType = type;
    raw.timeout = std::chrono::minutes(5);
    CouchReply reply = detail::SendRaw(raw);
    ScriptedReply answer;
    answer.status = static_cast<int>(reply.status);
    answer.body = std::move(reply.body);
    // Besides status and body, only these two headers are carried back, each only when the server
    // sent it.
    for (const char* name : {"Content-Type", "ETag"}) {
        if (HasHeader(reply.headers, name)) answer.headers.emplace_back(name, FindHeader(reply.headers, name));
    }
    return answer;
}

}  // namespace mv::test
