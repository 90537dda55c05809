/*
 * Sends a CouchDB request over HTTP and turns the reply into JSON or the failure into a CouchDB
 * error class. Control runs from Request or ViewRequest through ExecuteRequest, which masks
 * errors, to RunRequest, which takes the address, calls SendAndRead and sorts out failures. The
 * HTTP client, the pending query parameters and the last reply are state shared between calls:
 * parameters must be added before the request that is to carry them, and LastETag reads the reply
 * stored last. A lost connection swaps the client for a new one under the configured account.
 */
#include "couchdb/CouchDBIndy.h"

#include "couchdb/UriEncoding.h"
#include "couchdb/detail/JsonReply.h"
#include "couchdb/detail/ServerWords.h"
#include "foundation/Settings.h"

#include <charconv>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace mv {
namespace {

constexpr auto kServerErrorRetryPause = std::chrono::milliseconds(100);
constexpr const char* kJsonContentType = "application/json";

std::string WithFinalSlash(std::string address) {
    if (address.empty() || address.back() != '/') address += '/';
    return address;
}

std::string_view MethodName(int verb) {
    // The order must match TVerb, whose value is the index: Put is 2 and gives "PUT". A verb added
    // there needs its word at the same place here.
    static constexpr std::string_view names[] = {"GET", "POST", "PUT", "DELETE", "HEAD"};
    return names[verb];
}

/// Trimmed at both ends, without any carriage return, line feed or tab.
std::string OneLine(std::string_view text) {
    // The dropped characters leave no space behind, so "a\r\nb" becomes "ab"; they go first so
    // that spaces they hid at the ends are trimmed too.
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Texts that a server echoes (a refused body, a reason) are judged where the error leaves the
// client (ExecuteRequest).
[[noreturn]] void ThrowMappedStatus(const EHttpStatusError& error, const std::string& path, const std::string& body) {
    switch (error.StatusCode()) {
    case 400:
        throw ECouchError_BadRequest("Bad request: " + path);
    case 403:
        throw ECouchError_Forbidden(detail::ExtractReason(error.ReplyBody()));
    case 404:
        throw ECouchError_NotFound("Resource not found: " + path);
    case 409:
        throw ECouchError_Conflict("Conflict: " + path + " " + body);
    case 412:
        throw ECouchError_DbExists("Database exists: " + path);
    default:
        throw error;
    }
}

detail::THttpAccount ConfiguredAccount() { return {Settings::CouchUser(), Settings::CouchPassword()}; }

}  // namespace

TCouchDBIndy::TCouchDBIndy(const std::string& rootAddress, TCouchClientOptions options)
    : options_(options), rootURL_(WithFinalSlash(rootAddress)) {
    CreateHttpClient();
}

TCouchDBIndy::~TCouchDBIndy() = default;

void TCouchDBIndy::CreateHttpClient() {
    // A new client knows only the account from Settings, so one given through SetNewCredentials
    // lasts until the next lost connection; the stop token has to be handed over again.
    httpServer_ = std::make_unique<detail::TCustomIndy>(ConfiguredAccount());
    httpServer_->SetStopToken(stop_);
}

detail::TReplyBounds TCouchDBIndy::BoundsFor(TReplyKind kind, std::int32_t ownWaitMs) const {
    const std::size_t limit = kind == TReplyKind::File ? options_.fileReplyLimit : options_.jsonReplyLimit;
    // A progress window of 0 or less gives 0 whatever the own wait; otherwise a 30000 ms window
    // with a 60000 ms wait gives 90000.
    const std::int32_t window = options_.progressWindowMs > 0 ? options_.progressWindowMs + ownWaitMs : 0;
    return {limit, std::chrono::milliseconds(window)};
}

void TCouchDBIndy::SetStopToken(std::stop_token stop) {
    stop_ = std::move(stop);
    httpServer_->SetStopToken(stop_);
}

std::string TCouchDBIndy::EncodeURIComponent(std::string_view text) { return mv::EncodeURIComponent(text); }

std::int64_t TCouchDBIndy::ReturnNumericRevision(const std::string& rawRev) {
    if (rawRev.empty()) throw std::invalid_argument("A revision without a number");
    // "12-ab" is cut to "12"; "-ab" leaves no digits, "3x-ab" stops at the "x" and a number above
    // 2147483647 does not fit, so each of these three gives 0.
    std::string_view number(rawRev.data(), rawRev.find('-') == std::string::npos ? rawRev.size() : rawRev.find('-'));
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return 0;
    return value;
}

// --- account and root

void TCouchDBIndy::SetNewCredentials(const std::string& newRoot, const std::string& user, const std::string& pass) {
    // "none" keeps the current user or password, while an empty string replaces it; for the root
    // it is the empty string that keeps the old one.
    if (user != "none") httpServer_->SetUser(user);
    if (pass != "none") httpServer_->SetPassword(pass);
    if (!newRoot.empty()) rootURL_ = WithFinalSlash(newRoot);
}

// --- query parameters

void TCouchDBIndy::StartQuery() { queryParams_.clear(); }

void TCouchDBIndy::AddQueryParam(const std::string& paramName, const std::string& paramValue) {
    queryParams_.push_back(paramName + "=" + mv::EncodeURIComponent(paramValue));
}

std::string TCouchDBIndy::GetQueryParams() const {
    std::string joined;
    for (const auto& param : queryParams_) {
        if (!joined.empty()) joined += '&';
        joined += param;
    }
    return joined;
}

std::string TCouchDBIndy::TakeAddress(const std::string& path) {
    std::string url = rootURL_ + path;
    if (!queryParams_.empty()) {
        url += "?" + GetQueryParams();
        // Cleared before anything is sent, so a request that fails cannot pass its parameters to
        // the next one; a retry must therefore reuse the finished address.
        queryParams_.clear();
    }
    return url;
}

// --- the request routine

void TCouchDBIndy::ExecuteRequest(TVerb verb, const std::string& path, CouchJson& result, const std::string& body) {
    MaskingErrors([&] { RunRequest(verb, path, result, body); });
}

void TCouchDBIndy::RunRequest(TVerb verb, const std::string& path, CouchJson& result, const std::string& body) {
    const std::string url = TakeAddress(path);
    if (options_.setReadTimeouts) httpServer_->SetReadTimeout(options_.requestReadTimeoutMs);
    httpServer_->SetContentType(kJsonContentType);
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json));
    const bool headAnswersFailure = verb == TVerb::Head && options_.headNeverRaises;
    try {
        SendAndRead(verb, url, result, body);
    } catch (const EHttpCancelled&) {
        // Stands ahead of the broader handlers so that a cancelled HEAD is not answered as an
        // ordinary failure.
        throw;
    } catch (const EHttpStatusError& error) {
        // A HEAD answers every refusal, a redirect not followed included, as {"error": true}.
        if (verb == TVerb::Head) {
            result = {{"error", true}};
            return;
        }
        bool retried = error.StatusCode() == 500 && (verb == TVerb::Get || verb == TVerb::Post);
        if (!retried || !options_.retryAfterServerError) ThrowMappedStatus(error, path, body);
        // Whatever the second attempt throws skips the handlers beside this one: it reaches the
        // caller unmapped, masked by ExecuteRequest.
        RetryAfterServerError(verb, url, result, body);
    } catch (const EHttpSocketError& error) {
        if (headAnswersFailure) {
            result = {{"error", true}};
            return;
        }
        RecoverFromLostConnection(error);
    } catch (const std::exception& error) {
        if (headAnswersFailure) {
            result = {{"error", true}};
            return;
        }
        // A server that does not answer in time, or a reply past its bounds, is told apart from
        // a reply that was wrong.
        if (dynamic_cast<const EHttpReadTimeout*>(&error) || dynamic_cast<const EHttpReplyTooLarge*>(&error)) throw;
        if (!options_.wrapUnknownErrors) throw;
        throw std::runtime_error(std::string("Unknown data error: ") + error.what());
    }
}

CouchJson TCouchDBIndy::Request(TVerb verb, const std::string& path, const std::string& body) {
    CouchJson result = CouchJson::object();
    ExecuteRequest(verb, path, result, body);
    return result;
}

CouchJson TCouchDBIndy::ViewRequest(TVerb verb, const std::string& path, const std::string& body) {
    // A lost connection replaces the HTTP client meanwhile: the one in use at the end is reset.
    struct FirstByteWait {
        std::unique_ptr<detail::TCustomIndy>& http;
        // Runs on return and on a throw alike, so that requests after this one do not inherit the
        // long wait of a view.
        ~FirstByteWait() { http->SetFirstByteTimeout(0); }
    } wait{httpServer_};
    if (options_.setReadTimeouts) httpServer_->SetFirstByteTimeout(options_.viewFirstByteTimeoutMs, rootURL_);
    return Request(verb, path, body);
}

void TCouchDBIndy::SendAndRead(TVerb verb, const std::string& url, CouchJson& result, const std::string& body) {
    lastReply_ = httpServer_->DoRequest(MethodName(static_cast<int>(verb)), url, body);
    if (verb == TVerb::Head) {
        result = {{"error", lastReply_.status >= 400}};
        return;
    }
    detail::RaiseForStatus(lastReply_);
    // A DELETE leaves result as the caller set it, an empty object from Request, since its body is
    // not parsed.
    if (verb != TVerb::Delete) result = ReadReply(lastReply_.body);
}

CouchJson TCouchDBIndy::ReadReply(const std::string& body) const {
    try {
        return detail::ParseReply(body);
    } catch (const nlohmann::json::parse_error& error) {
        std::string words = detail::ServerWords(error.what(), "Reply is not JSON text", httpServer_->Account());
        // When ServerWords gives the text back unchanged, the original parse_error goes on with
        // its type; otherwise a runtime_error carries the new words.
        if (words == error.what()) throw;
        throw std::runtime_error(words);
    }
}

void TCouchDBIndy::RetryAfterServerError(TVerb verb, const std::string& url, CouchJson& result,
                                         const std::string& body) {
    std::this_thread::sleep_for(kServerErrorRetryPause);
    lastReply_ = httpServer_->DoRequest(MethodName(static_cast<int>(verb)), url, body);
    detail::RaiseForStatus(lastReply_);
    result = ReadReply(lastReply_.body);
}

void TCouchDBIndy::RecoverFromLostConnection(const EHttpSocketError& error) {
    // Replaced before the throw, so the next request starts on a new client; the failed request
    // itself is not sent again.
    CreateHttpClient();
    if (options_.trimServerOffMessage)
        throw ECouchError_ServerOff("Database server is stopped: " + OneLine(error.what()));
    throw ECouchError_ServerOff(std::string("Database server is stopped. ") + error.what());
}

bool TCouchDBIndy::Head(const std::string& path) {
    // Cleared first because a request that fails before a reply is stored would leave the former
    // one, and LastETag would report its tag.
    lastReply_ = {};
    CouchJson result = Request(TVerb::Head, path);
    return !result.value("error", true);
}

std::string TCouchDBIndy::LastETag() const {
    std::string tag = lastReply_.Header("ETag");
    std::erase(tag, '"');
    return tag;
}

}  // namespace mv
