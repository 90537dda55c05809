/*
 * Performs one blocking request on a fresh curl handle and gathers status, headers and body into a
 * CouchReply. During the transfer curl calls the two collectors with pointers into that reply. An
 * HTTP error status comes back as an ordinary reply for the caller to judge; a failure of curl
 * itself throws.
 */
#include "tests/support/detail/RawHttp.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace mv::test::detail {

namespace {

void InitCurlOnce() {
    // Threads that arrive together wait here until the first has finished the global set-up.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    // curl may deliver a body in several pieces, hence append. Returning any other count than was
    // given makes curl abort the transfer.
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Keeps the headers of the last reply only (a 100 Continue or redirect starts a new list).
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
    auto& headers = *static_cast<HeaderList*>(user);
    std::string_view line(data, size * count);
    // A status line opens each reply, so whatever an earlier reply left is dropped here.
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        value = first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
        headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

}  // namespace

CouchReply SendRaw(const RawRequest& request) {
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    CURL* h = curl.get();
    CouchReply reply;
    const std::string method(request.method);
    // POSTFIELDS does not copy its data, so this string must live until the transfer is over. The
    // copies also supply the terminating null that a string_view lacks.
    const std::string body(request.body);
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (!body.empty()) {
        // Without this header curl would label the body as form data. The list copies the text, so
        // the temporary may go.
        headers.reset(curl_slist_append(nullptr, ("Content-Type: " + std::string(request.contentType)).c_str()));
    }
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for timeouts, which is unsuitable in programs with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // NOBODY tells curl that no body follows. With only the method name changed to HEAD, it would
    // wait for the announced bytes.
    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // POST and PUT set the fields even when empty, so that a length of 0 is sent.
    if (!body.empty() || method == "POST" || method == "PUT") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
        // An explicit size lets the body contain zero bytes, where curl would otherwise stop
        // counting.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!request.user.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(h, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // The buffer holds the detailed message but can stay empty; then the general text for the
        // code is used.
        throw std::runtime_error(method + " " + request.url + ": " + (error[0] ? error : curl_easy_strerror(code)));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

std::string EscapeSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 128 up give valid indexes below: 0xE9 splits into 14 and 9 and
    // becomes "%E9", while '/' (0x2F) becomes "%2F".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace mv::test::detail
