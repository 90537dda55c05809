/*
 * Builds the values a scripted server exchanges with a test: views of a recorded request, and
 * replies ready to be queued or returned by a handler. The factories only fill in fields; nothing
 * is sent, delayed or closed until the server's session acts on the reply. The helpers in
 * couch_replies put CouchDB-style JSON bodies on top of Json and Text.
 */
#include "tests/support/ScriptedServer.h"

namespace mv::test {

// "/db/doc?rev=1-x" gives "/db/doc". Without a "?" find returns npos, and substr then takes the
// whole target.
std::string ScriptedRequest::Path() const { return target.substr(0, target.find('?')); }

// Throws when the body is not JSON. Inside a handler that exception turns into a 500 reply.
nlohmann::ordered_json ScriptedRequest::Json() const { return nlohmann::ordered_json::parse(body); }

// Gives the request line and headers only, without the closing empty line or the body.
std::string ScriptedRequest::Echo() const {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    return text;
}

ScriptedReply ScriptedReply::Json(int status, const nlohmann::ordered_json& body) {
    return Text(status, body.dump(), "application/json");
}

ScriptedReply ScriptedReply::Text(int status, std::string body, std::string contentType) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", std::move(contentType));
    return reply;
}

ScriptedReply ScriptedReply::ResetConnection() {
    ScriptedReply reply;
    reply.action = Action::Reset;
    return reply;
}

ScriptedReply ScriptedReply::CloseConnection() {
    ScriptedReply reply;
    reply.action = Action::CloseWithoutAnswer;
    return reply;
}

ScriptedReply ScriptedReply::Streamed(int status, std::string piece, std::size_t pieces,
                                      std::chrono::milliseconds pace) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}};
    reply.stream = Stream{std::move(piece), pieces, pace};
    // The connection is closed after the last chunk, so a client cannot reuse it. With `pieces` at
    // 0 the stream has no last chunk and runs until a write fails.
    reply.closeAfter = true;
    return reply;
}

// The server looks only at `made` here: status, headers and delay have to be set on the reply that
// `make` returns.
ScriptedReply ScriptedReply::MadeLater(std::function<ScriptedReply()> make) {
    ScriptedReply reply;
    reply.made = std::move(make);
    return reply;
}

// Appends without replacing, so adding a name twice sends it twice. The returned reference allows
// chaining.
ScriptedReply& ScriptedReply::WithHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

namespace couch_replies {

// The ordered JSON keeps "error" ahead of "reason" in the body.
ScriptedReply Error(int status, std::string error, std::string reason) {
    return ScriptedReply::Json(status, {{"error", std::move(error)}, {"reason", std::move(reason)}});
}

ScriptedReply BadRequest(std::string reason) { return Error(400, "bad_request", std::move(reason)); }
ScriptedReply Unauthorized(std::string reason) { return Error(401, "unauthorized", std::move(reason)); }
ScriptedReply Forbidden(std::string reason) { return Error(403, "forbidden", std::move(reason)); }
ScriptedReply NotFound(std::string reason) { return Error(404, "not_found", std::move(reason)); }
ScriptedReply Conflict(std::string reason) { return Error(409, "conflict", std::move(reason)); }
ScriptedReply PreconditionFailed(std::string reason) { return Error(412, "file_exists", std::move(reason)); }
ScriptedReply ServerError(std::string reason) { return Error(500, "unknown_error", std::move(reason)); }

// Status and content type both promise JSON, so only parsing the body reveals the problem.
ScriptedReply NotJson() { return ScriptedReply::Text(200, "not json", "application/json"); }

// A lone continuation byte and a truncated two-byte sequence inside an otherwise valid JSON text.
ScriptedReply NotUtf8() { return ScriptedReply::Text(200, "{\"name\":\"\x80\xC3\"}", "application/json"); }

ScriptedReply Slow(std::chrono::milliseconds wait, ScriptedReply reply) { return std::move(reply.After(wait)); }

ScriptedReply Created(std::string id, std::string rev) {
    return ScriptedReply::Json(201, {{"ok", true}, {"id", std::move(id)}, {"rev", std::move(rev)}});
}

}  // namespace couch_replies

}  // namespace mv::test
