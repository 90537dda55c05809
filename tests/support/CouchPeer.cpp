/*
 * Runs pouchdb-server as a node child process in a temporary folder and talks to it over raw HTTP.
 * State owns the folder, the options and the process; CouchPeer is a movable handle to it.
 * Starting has two steps, Spawn and then AwaitReady, so that several servers can come up in
 * parallel. AwaitReady writes the port that was really bound back into the options, and later URLs
 * and restarts rely on it. An address already in use is reported as BindFailed, which the
 * fixed-port factories answer by trying another random loopback address.
 */
#include "tests/support/CouchPeer.h"

#include "tests/support/detail/ChildProcess.h"
#include "tests/support/detail/Loopback.h"
#include "tests/support/detail/PeerFiles.h"
#include "tests/support/detail/RawHttp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <thread>

namespace mv::test {

namespace {

constexpr std::uint16_t kPressPort = 5984;
using detail::kBindFailedStatus;
using detail::kStartAttempts;
using detail::kStartTimeout;

// A type of its own lets the retry loops catch only a taken address; other start failures pass
// straight through to the caller.
struct BindFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checks for the installed package first, so that a missing installation gives a message saying
// what to run instead of a failed start of node.
std::filesystem::path LauncherScript() {
    const auto folder = detail::PeersDir() / "couchdb";
    if (!std::filesystem::exists(folder / "node_modules" / "pouchdb-server")) {
        throw std::runtime_error("pouchdb-server is not installed in " + folder.string() +
                                 " (run scripts/install.sh --deps-only)");
    }
    return folder / "launch.js";
}

// The port from the launcher's line "listening on http://H:P/".
std::uint16_t PortFromBanner(const std::string& banner) {
    const auto end = banner.find("/\n");
    const auto colon = banner.rfind(':', end);
    if (end == std::string::npos || colon == std::string::npos) throw std::runtime_error("bad banner: " + banner);
    return static_cast<std::uint16_t>(std::stoi(banner.substr(colon + 1, end - colon - 1)));
}

}  // namespace

struct CouchPeer::State {
    CouchPeerOptions options;
    TempDir dir{"mv-couch"};
    detail::ChildProcess process;

    // The configuration is written here, before any Spawn, and stays in the folder for later
    // restarts.
    explicit State(CouchPeerOptions opts) : options(std::move(opts)) { WriteConfig(); }

    // The process is stopped before the logs are copied, so nothing is still being written to
    // them. Both happen in the destructor body, while `dir` still exists.
    ~State() {
        process.Stop();
        if (CurrentTestFailed()) KeepLogs();
    }

    std::filesystem::path Log() const { return dir.Path() / "log.txt"; }
    std::filesystem::path Stdout() const { return dir.Path() / "stdout.txt"; }
    std::filesystem::path Stderr() const { return dir.Path() / "stderr.txt"; }
    std::string Url() const { return "http://" + options.host + ":" + std::to_string(options.port); }

    void WriteConfig() {
        // Starts as an object rather than null, so that without an admin the file holds "{}".
        nlohmann::ordered_json config = nlohmann::ordered_json::object();
        if (!options.adminUser.empty()) config["admins"][options.adminUser] = options.adminPassword;
        WriteFile(dir.Path() / "config.json", config.dump(2));
    }

    void KeepLogs() {
        const std::string stem = "couch-" + options.host + "-" + std::to_string(options.port);
        const auto kept = KeepLogOfFailedTest(Log(), stem + ".log");
        KeepLogOfFailedTest(Stderr(), stem + ".stderr.txt");
        // A kept path still inside the temporary folder means the log was not copied elsewhere,
        // and removing the folder would lose it.
        if (kept.parent_path() == dir.Path()) dir.Keep();  // nowhere to copy to: leave the folder
    }

    void Launch() {
        Spawn();
        AwaitReady();
    }

    // Returns without waiting for the server; AwaitReady has to follow before the peer is used.
    // With options.port at 0 the launcher picks the port.
    void Spawn() {
        process = detail::ChildProcess({
            .argv = {"node", "--unhandled-rejections=warn", LauncherScript().string(), "--host", options.host, "--port",
                     std::to_string(options.port), "--dir", dir.Path().string()},
            .workingDir = dir.Path(),
            .stdoutFile = Stdout(),
            .stderrFile = Stderr(),
            .extraEnv = {},
        });
    }

    // Throws BindFailed when the address is taken, std::runtime_error for other failures.
    void AwaitReady() {
        if (!detail::WaitForOutput(process, Stdout(), "listening on", kStartTimeout)) {
            // Read before Stop, so that the comparison below sees how the process ended by itself.
            const auto status = process.ExitStatus();
            process.Stop();
            const std::string why = "CouchDB peer did not start on " + options.host + ":" +
                                    std::to_string(options.port) + ": " + ReadFile(Stderr());
            if (status == kBindFailedStatus) throw BindFailed(why);
            throw std::runtime_error(why);
        }
        // Replaces a requested 0 by the real port. A later Start passes this number to the
        // launcher, which is how a restarted server keeps its address.
        options.port = PortFromBanner(ReadFile(Stdout()));
        // The banner alone is not taken as proof: the server must also answer a request for its
        // root with 200.
        detail::RawRequest probe;
        probe.url = Url() + "/";
        const auto reply = detail::SendRaw(probe);
        if (reply.status != 200) throw std::runtime_error("CouchDB peer answers " + std::to_string(reply.status));
    }
};

// If Launch throws, state_ is already built and is destroyed with its process and folder, so a
// failed start leaves no server behind.
CouchPeer::CouchPeer(CouchPeerOptions options) : state_(std::make_unique<State>(std::move(options))) {
    state_->Launch();
}

// Takes over a State that was already started; it neither launches nor waits.
CouchPeer::CouchPeer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// These are defaulted here because State is complete only in this file, and unique_ptr needs the
// complete type to delete it. A moved-from peer has a null state_ and may only be destroyed or
// assigned to.
CouchPeer::~CouchPeer() = default;
CouchPeer::CouchPeer(CouchPeer&&) noexcept = default;
CouchPeer& CouchPeer::operator=(CouchPeer&&) noexcept = default;

CouchPeer CouchPeer::AtPort5984(CouchPeerOptions options) {
    options.port = kPressPort;
    for (int attempt = 1;; ++attempt) {
        options.host = detail::RandomLoopbackHost();
        try {
            // `options` is copied for each try, so the next round can reuse it with another host.
            // The last BindFailed is rethrown to the caller.
            return CouchPeer(options);
        } catch (const BindFailed&) {
            if (attempt == kStartAttempts) throw;
        }
    }
}

namespace {

// Probes .1 to .254 and stops at the first listener, so that peers placed in this subnet are not
// mixed with a foreign server on the same port.
bool SubnetIsQuiet(const std::string& subnet) {
    for (int last = 1; last <= 254; ++last) {
        if (detail::SomethingListens(subnet + "." + std::to_string(last), kPressPort)) return false;
    }
    return true;
}

}  // namespace

std::vector<CouchPeer> CouchPeer::OnRandomSubnet(int count, CouchPeerOptions options) {
    // Hosts are numbered from .2, so the largest count, 253, ends at .254 (i = 252).
    if (count < 1 || count > 253) throw std::invalid_argument("OnRandomSubnet: count must be 1..253");
    options.port = kPressPort;
    for (int attempt = 1;; ++attempt) {
        const std::string subnet = detail::RandomLoopbackSubnet();
        // A busy subnet uses up an attempt as well, so `attempt` can already be past
        // kStartAttempts when a bind fails. That is why the check below is >= and not ==.
        if (!SubnetIsQuiet(subnet)) continue;
        // Started side by side: each node process takes a second or more to come up.
        std::vector<std::unique_ptr<State>> states;
        for (int i = 0; i < count; ++i) {
            options.host = subnet + "." + std::to_string(i + 2);
            states.push_back(std::make_unique<State>(options));
            states.back()->Spawn();
        }
        try {
            // The waits overlap: while the first peer is awaited the others go on starting, so the
            // total is close to the slowest start, not the sum.
            for (auto& state : states) state->AwaitReady();
        } catch (const BindFailed&) {
            if (attempt >= kStartAttempts) throw;
            // Leaving this round destroys `states`, which stops the peers already started before
            // another subnet is tried.
            continue;
        }
        std::vector<CouchPeer> peers;
        for (auto& state : states) peers.push_back(CouchPeer(std::move(state)));
        return peers;
    }
}

namespace {

// Stops the shared peer when the program's tests end, while gtest still knows whether they failed.
class SharedPeerStopper : public ::testing::EmptyTestEventListener {
public:
    explicit SharedPeerStopper(std::unique_ptr<CouchPeer>& peer) : peer_(peer) {}
    void OnTestProgramEnd(const ::testing::UnitTest&) override { peer_.reset(); }

private:
    std::unique_ptr<CouchPeer>& peer_;
};

}  // namespace

CouchPeer& CouchPeer::Shared() {
    static std::unique_ptr<CouchPeer> peer;
    static std::once_flag once;
    // If the peer's constructor throws, the flag stays unset and the next call tries again. The
    // listener is appended only after a successful start, and gtest takes ownership of it.
    std::call_once(once, [] {
        peer = std::make_unique<CouchPeer>();
        ::testing::UnitTest::GetInstance()->listeners().Append(new SharedPeerStopper(peer));
    });
    if (!peer) throw std::logic_error("CouchPeer::Shared used after the tests ended");
    return *peer;
}

std::string CouchPeer::Url() const { return state_->Url(); }
const std::string& CouchPeer::Host() const { return state_->options.host; }
std::uint16_t CouchPeer::Port() const { return state_->options.port; }

std::string CouchPeer::Subnet() const {
    const auto& host = Host();
    return host.substr(0, host.rfind('.'));
}

const std::string& CouchPeer::AdminUser() const { return state_->options.adminUser; }
const std::string& CouchPeer::AdminPassword() const { return state_->options.adminPassword; }

CouchReply CouchPeer::Send(std::string_view method, std::string_view path, std::string_view body,
                           std::string_view contentType) const {
    return SendAs(AdminUser(), AdminPassword(), method, path, body, contentType);
}

CouchReply CouchPeer::SendAs(std::string_view user, std::string_view password, std::string_view method,
                             std::string_view path, std::string_view body, std::string_view contentType) const {
    detail::RawRequest request;
    request.url = Url() + std::string(path);
    request.method = method;
    request.body = body;
    request.contentType = contentType;
    request.user = user;
    request.password = password;
    return detail::SendRaw(request);
}

void CouchPeer::DeleteAllDatabases() const {
    const auto reply = Send("GET", "/_all_dbs");
    for (const auto& name : nlohmann::json::parse(reply.body)) {
        const auto text = name.get<std::string>();
        // Names with a leading underscore belong to the server and are left alone.
        if (text.starts_with("_")) continue;
        const auto deleted = Send("DELETE", "/" + detail::EscapeSegment(text));
        // 404 counts as success, because the database may have gone between the listing and this
        // request.
        if (deleted.status != 200 && deleted.status != 404) {
            throw std::runtime_error("cannot delete database " + text + ": " + deleted.body);
        }
    }
}

void CouchPeer::Stop() { state_->process.Stop(); }

// Launch goes through Spawn and AwaitReady again, so this returns only when the server answers,
// and it throws as the constructor does.
void CouchPeer::Start() {
    if (!Running()) state_->Launch();
}

bool CouchPeer::Running() const { return state_->process.Running(); }

std::filesystem::path CouchPeer::LogFile() const { return state_->Log(); }

}  // namespace mv::test
