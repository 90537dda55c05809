#pragma once

// A real CouchDB-compatible server for tests: pouchdb-server in memory behind a small
// launcher (tests/peers/couchdb/launch.js) that answers as CouchDB does where pouchdb-server
// does not: document ETags are the quoted revision, the built-in "_sum" adds objects member by
// member, a "+" in a path reads as a blank, and a non-admin's database creation gets 401.
//
//   mv::test::CouchPeer couch;                       // 127.0.0.1, a free port, no admin
//   couch.Send("PUT", "/jobs");                      // set-up through raw HTTP
//   client.Connect(couch.Url());                     // "http://127.0.0.1:34567"
//
// Known differences from CouchDB: request bodies are read as JSON only with the content type
// application/json, `startkey_docid` is ignored, no _revs_limit / POST _cluster_setup /
// node-local port 5986 / _up (use a ScriptedServer for those), longpoll ignores "timeout",
// update_seq is a number, the error texts differ in places.

#include "tests/support/HttpTypes.h"
#include "tests/support/TestFiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mv::test {

struct CouchPeerOptions {
    /// Address to listen on; any 127.x.y.z.
    std::string host = "127.0.0.1";
    /// 0: a free port chosen at run time.
    std::uint16_t port = 0;
    /// Server admin; empty user = "admin party" (everyone is admin). With an admin, requests
    /// need Basic auth (or a _session cookie) for admin-only operations.
    std::string adminUser;
    std::string adminPassword;
};

/// A raw HTTP reply of CouchPeer::Send.
struct CouchReply {
    long status = 0;
    HeaderList headers;
    std::string body;
};

/// One pouchdb-server process (its process group is stopped on destruction). Move-only.
/// Its log is kept when the test failed (see KeepLogOfFailedTest) and removed otherwise.
class CouchPeer {
public:
    /// Starts the server and waits until it answers; throws std::runtime_error on failure.
    /// With port 0 it retries other free ports when the bind fails.
    explicit CouchPeer(CouchPeerOptions options = {});
    ~CouchPeer();
    CouchPeer(CouchPeer&&) noexcept;
    CouchPeer& operator=(CouchPeer&&) noexcept;
    CouchPeer(const CouchPeer&) = delete;
    CouchPeer& operator=(const CouchPeer&) = delete;

    /// A peer on port 5984 (where press workstations listen) at a fresh random 127.a.b.c;
    /// retries other addresses when the bind fails. `options.host`/`port` are ignored.
    static CouchPeer AtPort5984(CouchPeerOptions options = {});
    /// `count` peers on port 5984 at 127.x.y.2, 127.x.y.3, ... of one random subnet 127.x.y
    /// (nothing else in that subnet listens on 5984 when they start); see Subnet().
    static std::vector<CouchPeer> OnRandomSubnet(int count, CouchPeerOptions options = {});

    /// One server for the whole test binary, started on first use (127.0.0.1, free port,
    /// no admin) and stopped when the program's tests end. Tests share its databases:
    /// use unique database names or DeleteAllDatabases().
    static CouchPeer& Shared();

    /// "http://HOST:PORT", no trailing slash.
    std::string Url() const;
    const std::string& Host() const;
    std::uint16_t Port() const;
    /// "127.x.y": the first three parts of Host().
    std::string Subnet() const;
    const std::string& AdminUser() const;
    const std::string& AdminPassword() const;

    /// A raw request, with the admin's Basic auth when an admin is configured.
    /// `path` starts with "/" ("/db/doc?rev=1-x"); a non-empty body is sent as application/json
    /// unless `contentType` says otherwise. Throws std::runtime_error on a transport failure.
    CouchReply Send(std::string_view method, std::string_view path, std::string_view body = {},
                    std::string_view contentType = "application/json") const;
    /// As Send, with the Basic auth of `user`/`password` instead (no auth when `user` is empty).
    CouchReply SendAs(std::string_view user, std::string_view password, std::string_view method, std::string_view path,
                      std::string_view body = {}, std::string_view contentType = "application/json") const;
    /// Deletes every database except the system ones (names starting with "_").
    void DeleteAllDatabases() const;

    /// Stops the server (a client then sees "connection refused"); data in memory is lost.
    void Stop();
    /// Starts it again at the same address and port (empty); no-op when running.
    void Start();
    /// Halts the server as a press that was switched off or cut from the network: connections
    /// are accepted by the system and never answered. Its data stay.
    void Pause();
    /// Lets a halted server go on with the data it had.
    void Resume();
    bool Running() const;

    /// The server's log (pouchdb-server's log.txt) while it exists.
    std::filesystem::path LogFile() const;

private:
    struct State;
    explicit CouchPeer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mv::test
