#include "couchdb/detail/CustomIndy.h"

#include "couchdb/CouchErrors.h"
#include "couchdb/UriEncoding.h"
#include "couchdb/detail/CurlErrors.h"
#include "couchdb/detail/RedirectPolicy.h"
#include "foundation/CurlStop.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>

namespace mv::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 15;
constexpr int kIdleWaitMs = 1000;
/// The most of the server's root answer that a liveness check takes.
constexpr std::size_t kProbeReplyBytes = 64 * 1024;
/// The reply's status line and header fields together; a server's real head is a few kB.
constexpr std::size_t kMaxHeadBytes = std::size_t{1} << 20;

void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return line;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// Whether a reply that has begun keeps coming: at least kMinProgressBytes in every window,
/// counted from its first byte.
class TReplyProgress {
public:
    void Received(std::size_t bytes, Clock::time_point now) {
        if (!started_) {
            started_ = true;
            windowStart_ = now;
        }
        received_ += bytes;
    }

    bool Started() const { return started_; }

    /// Closes the window when it is over; true when it brought too little.
    bool Stalled(Clock::time_point now, std::chrono::milliseconds window) {
        if (!started_ || window.count() <= 0 || now - windowStart_ < window) return false;
        if (received_ - receivedBeforeWindow_ < kMinProgressBytes) return true;
        windowStart_ = now;
        receivedBeforeWindow_ = received_;
        return false;
    }

private:
    bool started_ = false;
    Clock::time_point windowStart_{};
    std::size_t received_ = 0;
    std::size_t receivedBeforeWindow_ = 0;
};

/// What one transfer collects; its callbacks also note when bytes last arrived and stop the
/// transfer (by taking no bytes) once the reply passes its bounds.
struct TTransfer {
    explicit TTransfer(const TReplyBounds& replyBounds) : bounds(replyBounds) {}

    const TReplyBounds& bounds;
    THttpReply reply;
    Clock::time_point lastActivity = Clock::now();
    /// When the server was last found answering while its reply's first byte was awaited.
    Clock::time_point lastAnswered{};
    bool requestSent = false;
    bool tooLarge = false;
    std::size_t headBytes = 0;
    TReplyProgress progress;

    void NoteActivity() { lastActivity = Clock::now(); }

    void NoteReceived(std::size_t bytes) {
        NoteActivity();
        progress.Received(bytes, lastActivity);
    }

    /// False (and the transfer is to end) when `bytes` more would pass the bound.
    bool TakesBody(std::size_t bytes) {
        tooLarge = tooLarge || bytes > bounds.maxBodyBytes - std::min(reply.body.size(), bounds.maxBodyBytes);
        return !tooLarge;
    }

    bool TakesHead(std::size_t bytes) {
        headBytes += bytes;
        tooLarge = tooLarge || headBytes > kMaxHeadBytes;
        return !tooLarge;
    }

    void AddHeaderLine(std::string_view line) {
        line = TrimLineEnd(line);
        if (line.rfind("HTTP/", 0) == 0) {  // a new reply (after a redirect or a 100 Continue)
            reply.statusLine = std::string(line);
            reply.headers.clear();
            return;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))));
    }
};

// Taking fewer bytes than given makes curl end the transfer at once.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    if (!transfer->TakesBody(size * count)) return 0;
    transfer->reply.body.append(data, size * count);
    transfer->NoteReceived(size * count);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    if (!transfer->TakesHead(size * count)) return 0;
    transfer->AddHeaderLine(std::string_view(data, size * count));
    transfer->NoteReceived(size * count);
    return size * count;
}

int OnRequestReady(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<TTransfer*>(user);
    transfer->requestSent = true;
    transfer->NoteActivity();
    return CURL_PREREQFUNC_OK;
}

[[noreturn]] void ThrowCancelled() { throw EHttpCancelled("Request cancelled"); }
[[noreturn]] void ThrowTooLarge() { throw EHttpReplyTooLarge("Reply too large"); }

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(SlistPtr& list, const std::string& line) {
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (!extended) throw EHttpError("HTTP transport failure: out of memory");
    (void)list.release();
    list.reset(extended);
}

}  // namespace

std::string THttpReply::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return {};
}

void RaiseForStatus(const THttpReply& reply) {
    if (reply.status >= 400) throw EHttpStatusError(reply.status, reply.statusLine, reply.body);
}

struct TCustomIndy::Impl {
    THttpAccount account;
    TReplyBounds bounds;
    std::int32_t readTimeoutMs = 0;
    std::int32_t firstByteTimeoutMs = 0;
    /// While a first byte is awaited past the read time-out, this address of the server must
    /// go on answering ("": it is not asked).
    std::string serverRoot;
    std::string contentType;
    std::string accept;
    THttpHeaders customHeaders;
    std::stop_token stop;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    explicit Impl(THttpAccount acc) : account(std::move(acc)) {
        EnsureCurlInitialised();
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy) {
            Release();
            throw EHttpError("HTTP transport failure: cannot create a handle");
        }
    }
    ~Impl() { Release(); }

    void Release() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }

    SlistPtr BuildHeaders() const {
        SlistPtr list;
        if (!contentType.empty()) Append(list, "Content-Type: " + contentType);
        if (!accept.empty()) Append(list, "Accept: " + accept);
        Append(list, "Expect:");  // no 100-continue round trip before a body
        for (const auto& [name, value] : customHeaders) Append(list, name + ": " + value);
        return list;
    }

    void Configure(std::string_view method, const std::string& url, std::string_view body, curl_slist* headers,
                   TTransfer& transfer) {
        curl_easy_reset(easy);
        errorBuffer[0] = '\0';
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // DoRequest follows what it may
        // A server that is switched off while it builds a view sends nothing more, and a view may
        // be awaited for minutes: keep-alive probes find the dead connection within two minutes.
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, 10L);
        // A declared length past the bound is refused before any byte of the body.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.maxBodyBytes));
        if (!account.user.empty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(easy, CURLOPT_USERNAME, account.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, account.password.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestReady);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
        AbortTransferWhenStopped(easy, stop);
        ConfigureMethod(method, body);
    }

    void ConfigureMethod(std::string_view method, std::string_view body) {
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            return;
        }
        bool carriesBody = !body.empty() || method == "POST" || method == "PUT";
        if (carriesBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        }
        if (method != "GET" && method != "POST") {
            std::string name(method);
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, name.c_str());  // copied by curl
        }
    }

    /// The longest wait for the next byte of the transfer's reply.
    std::int32_t TimeoutBefore(const TTransfer& transfer) const {
        return AwaitsLongFirstByte(transfer) ? firstByteTimeoutMs : readTimeoutMs;
    }

    bool AwaitsLongFirstByte(const TTransfer& transfer) const {
        return firstByteTimeoutMs > 0 && !transfer.progress.Started();
    }

    /// A long first-byte wait goes on only while the server itself answers: it is asked once a
    /// read time-out passed without a byte or an answer, so that a server that stopped ends the
    /// wait as any request's, and one that builds a view is awaited.
    bool ServerStillAnswers(TTransfer& transfer) const {
        if (serverRoot.empty() || readTimeoutMs <= 0 || !AwaitsLongFirstByte(transfer)) return true;
        const auto now = Clock::now();
        const auto since = std::max(transfer.lastActivity, transfer.lastAnswered);
        if (now - since < std::chrono::milliseconds(readTimeoutMs)) return true;
        if (!ServerAnswers()) return false;
        transfer.lastAnswered = Clock::now();
        return true;
    }

    /// Whether a GET of the server's root gets a whole answer within the read time-out.
    bool ServerAnswers() const {
        std::unique_ptr<CURL, void (*)(CURL*)> probe(curl_easy_init(), curl_easy_cleanup);
        if (!probe) return false;
        CURL* handle = probe.get();
        curl_easy_setopt(handle, CURLOPT_URL, serverRoot.c_str());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(readTimeoutMs));
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kProbeReplyBytes));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardProbeReply);
        if (!account.user.empty()) {
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(handle, CURLOPT_USERNAME, account.user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, account.password.c_str());
        }
        AbortTransferWhenStopped(handle, stop);
        return curl_easy_perform(handle) == CURLE_OK;
    }

    static std::size_t DiscardProbeReply(char*, std::size_t size, std::size_t count, void*) {
        return size * count <= kProbeReplyBytes ? size * count : 0;
    }

    /// Runs the configured transfer; answers curl's result code. Throws EHttpReadTimeout when
    /// no byte arrived for the read time-out after the request went out, EHttpCancelled as soon
    /// as the stop token is signalled (the signal wakes the wait for the server).
    CURLcode Run(TTransfer& transfer) {
        if (stop.stop_requested()) ThrowCancelled();
        std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi); });
        if (CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) ThrowMultiError(added);
        struct Detach {
            CURLM* multi;
            CURL* easy;
            ~Detach() { curl_multi_remove_handle(multi, easy); }
        } detach{multi, easy};

        int running = 1;
        while (true) {
            if (CURLMcode step = curl_multi_perform(multi, &running); step != CURLM_OK) ThrowMultiError(step);
            if (stop.stop_requested()) ThrowCancelled();
            if (running == 0) break;
            if (transfer.progress.Stalled(Clock::now(), bounds.progressWindow))
                throw EHttpReplyTooSlow("Reply too slow");
            int waitMs = kIdleWaitMs;
            const std::int32_t timeoutMs = TimeoutBefore(transfer);
            if (timeoutMs > 0 && transfer.requestSent) {
                auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastActivity);
                if (idle.count() >= timeoutMs || !ServerStillAnswers(transfer))
                    throw EHttpReadTimeout("Read timed out.");
                waitMs = static_cast<int>(std::min<long long>(kIdleWaitMs, timeoutMs - idle.count()));
            }
            if (CURLMcode polled = curl_multi_poll(multi, nullptr, 0, std::max(waitMs, 1), nullptr); polled != CURLM_OK)
                ThrowMultiError(polled);
        }
        int pending = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &pending))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
        return CURLE_OK;
    }

    /// One request and its reply, without following a redirect.
    THttpReply Exchange(std::string_view method, const std::string& address, std::string_view body) {
        TTransfer transfer(bounds);
        SlistPtr headers = BuildHeaders();
        Configure(method, address, body, headers.get(), transfer);
        CURLcode result = Run(transfer);
        if (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) ThrowCancelled();
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) ThrowTooLarge();
        if (result != CURLE_OK) ThrowTransportError(result, errorBuffer);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.reply.status);
        return std::move(transfer.reply);
    }

    /// Where the last reply redirects to (an absolute address), "" when it does not.
    std::string RedirectTarget() const {
        char* target = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) return {};
        return target;
    }
};

TCustomIndy::TCustomIndy(THttpAccount account) : impl_(std::make_unique<Impl>(std::move(account))) {}
TCustomIndy::~TCustomIndy() = default;
TCustomIndy::TCustomIndy(TCustomIndy&&) noexcept = default;
TCustomIndy& TCustomIndy::operator=(TCustomIndy&&) noexcept = default;

void TCustomIndy::SetUser(std::string user) { impl_->account.user = std::move(user); }
void TCustomIndy::SetPassword(std::string password) { impl_->account.password = std::move(password); }
const std::string& TCustomIndy::Password() const { return impl_->account.password; }
const THttpAccount& TCustomIndy::Account() const { return impl_->account; }
void TCustomIndy::SetReadTimeout(std::int32_t milliseconds) {
    impl_->readTimeoutMs = std::max<std::int32_t>(milliseconds, 0);
}
std::int32_t TCustomIndy::ReadTimeout() const { return impl_->readTimeoutMs; }
void TCustomIndy::SetFirstByteTimeout(std::int32_t milliseconds, std::string serverRoot) {
    impl_->firstByteTimeoutMs = std::max<std::int32_t>(milliseconds, 0);
    impl_->serverRoot = std::move(serverRoot);
}
void TCustomIndy::SetContentType(std::string contentType) { impl_->contentType = std::move(contentType); }
const std::string& TCustomIndy::ContentType() const { return impl_->contentType; }
void TCustomIndy::SetAccept(std::string accept) { impl_->accept = std::move(accept); }
void TCustomIndy::SetCustomHeaders(THttpHeaders headers) { impl_->customHeaders = std::move(headers); }
void TCustomIndy::SetStopToken(std::stop_token stop) { impl_->stop = std::move(stop); }
void TCustomIndy::SetReplyBounds(TReplyBounds bounds) { impl_->bounds = bounds; }

THttpReply TCustomIndy::DoRequest(std::string_view method, const std::string& url, std::string_view body) {
    // A raw name in the address (a blank, a non-ASCII letter) is sent percent-encoded.
    std::string address = EncodeWholeUrl(url);
    for (long redirects = 0;; ++redirects) {
        THttpReply reply = impl_->Exchange(method, address, body);
        std::string target = impl_->RedirectTarget();
        if (target.empty()) return reply;
        if (redirects == kMaxRedirects || !MayFollowRedirect(method, address, target))
            throw EHttpStatusError(reply.status, "Redirect not followed: " + reply.statusLine, std::move(reply.body));
        address = std::move(target);
    }
}

void TCustomIndy::Disconnect() {
    CURLM* fresh = curl_multi_init();
    if (!fresh) return;
    curl_multi_cleanup(impl_->multi);
    impl_->multi = fresh;
}

}  // namespace mv::detail
