#include "detail/LocalServer.h"

#include "couchdb/UriEncoding.h"
#include "foundation/Settings.h"

#include <charconv>

namespace mv::mvcouch::detail {
namespace {

constexpr const char* kClusteredDefault = "http://localhost:5984/";
constexpr const char* kNodeLocalDefault = "http://localhost:5986/";
constexpr int kReplicationPauseDefaultMs = 777;

std::string WithFinalSlash(std::string address) {
    if (address.empty() || address.back() != '/') address += '/';
    return address;
}

std::string ClusteredRoot() { return WithFinalSlash(Settings::Get("couch_local_url", kClusteredDefault)); }
std::string NodeLocalRoot() { return WithFinalSlash(Settings::Get("couch_node_local_url", kNodeLocalDefault)); }

}  // namespace

std::string WithAccount(const std::string& address, const std::string& user, const std::string& password) {
    auto scheme = address.find("://");
    if (user.empty() || scheme == std::string::npos) return address;
    std::string userInfo = EncodeUserInfo(user) + ":" + EncodeUserInfo(password) + "@";
    return address.substr(0, scheme + 3) + userInfo + address.substr(scheme + 3);
}

// The library's build of the client: no retry after a server error, a HEAD that never raises,
// errors unwrapped, no read time-outs, "Database server is stopped. " messages, a HEAD of the
// database for an empty id, no pause inside Replicate, whole-address attachment encoding.
ICouchDBPtr MakeLocalClient() { return CreateCouchDBIndy(ClusteredRoot(), TCouchClientOptions::MaintenanceLibrary()); }

ICouchDBPtr MakeNodeLocalClient() {
    return CreateCouchDBIndy(NodeLocalAddressWithAccount(), TCouchClientOptions::MaintenanceLibrary());
}

std::string ClusteredAddressWithAccount() {
    return WithAccount(ClusteredRoot(), Settings::CouchUser(), Settings::CouchPassword());
}

std::string NodeLocalAddressWithAccount() {
    return WithAccount(NodeLocalRoot(), Settings::CouchUser(), Settings::CouchPassword());
}

std::chrono::milliseconds ReplicationPause() {
    std::string text = Settings::Get("couch_replication_pause_ms");
    int value = kReplicationPauseDefaultMs;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        value = kReplicationPauseDefaultMs;
    return std::chrono::milliseconds(value);
}

}  // namespace mv::mvcouch::detail
