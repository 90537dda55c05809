/*
 * Checks whether a URL answers with success and finds the machine's IPv4 address. LocalIP takes
 * the first answer from three sources: the address set by OverrideLocalIP, an environment
 * variable, then the network interfaces. The override is shared by all threads and is read and
 * written under its own mutex.
 */
#include "foundation/TApp.h"

#include "foundation/CurlStop.h"
#include "foundation/Settings.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace mv {
namespace {

constexpr std::string_view kNoAddress = "No IP Address";

struct LocalIPOverride {
    std::mutex mutex;
    std::string ip;
};

LocalIPOverride& Override() {
    // Created on first use, which C++ guarantees to happen once even when several threads arrive
    // together.
    static LocalIPOverride value;
    return value;
}

// An empty text means that no override exists, so setting an empty address hands the choice back
// to the environment variable and then the interfaces.
std::string OverriddenLocalIP() {
    {
        std::lock_guard lock(Override().mutex);
        if (!Override().ip.empty()) return Override().ip;
    }
    const char* fromEnvironment = std::getenv("MORVENA_LOCAL_IP");
    return fromEnvironment ? fromEnvironment : "";
}

std::string FirstNonLoopbackIPv4() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::string(kNoAddress);
    // Frees the whole list on every return below, including the one inside the loop.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        // Interfaces that are down or loopback are passed over, since their address would not
        // serve other machines.
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) return text;
    }
    return std::string(kNoAddress);
}

// Claims every byte as handled. Any other count makes libcurl abort the transfer, and without a
// callback the body would go to standard output.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool TApp::IsURLAvailable(const std::string& url, int timeout, std::stop_token stop) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return false;
    CURL* handle = curl.get();
    const std::string user = Settings::CouchUser();
    const std::string password = Settings::CouchPassword();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // `timeout` is in milliseconds and bounds both the connection phase and the whole transfer.
    // For the whole transfer libcurl takes 0 as no limit.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
    if (!user.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardBody);
    // Has to be in place before the transfer starts, as curl_easy_perform blocks until it ends.
    AbortTransferWhenStopped(handle, stop);
    if (curl_easy_perform(handle) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl does not follow redirects by default, so a 301 answer counts as not available.
    return status >= 200 && status < 300;
}

std::string TApp::LocalIP() {
    if (auto ip = OverriddenLocalIP(); !ip.empty()) return ip;
    return FirstNonLoopbackIPv4();
}

void TApp::OverrideLocalIP(std::string ip) {
    std::lock_guard lock(Override().mutex);
    Override().ip = std::move(ip);
}

}  // namespace mv
