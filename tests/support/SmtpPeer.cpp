/*
 * Runs a Python SMTP server as a child process and reads the mail it receives from files in a
 * temporary directory. Constructing a peer builds its State, which prepares the mail folder and,
 * for STARTTLS, a certificate, and then launches the child until it reports ready. The message
 * methods do not talk to the child: they list the .json envelopes in the mail folder and pair each
 * with the .eml file of the same stem.
 */
#include "tests/support/SmtpPeer.h"

#include "tests/support/TestFiles.h"
#include "tests/support/detail/ChildProcess.h"
#include "tests/support/detail/PeerFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace mv::test {

namespace {

using detail::kBindFailedStatus;
using detail::kStartAttempts;
using detail::kStartTimeout;

// Polls every 10 ms until the command ends or the deadline passes. A status other than 0 becomes
// an exception carrying the command's stderr, so launch.stderrFile must be set.
void RunToCompletion(const detail::ChildProcessSpec& launch, std::chrono::milliseconds timeout) {
    detail::ChildProcess process(launch);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (process.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto status = process.ExitStatus();
    if (status != 0) {
        throw std::runtime_error(launch.argv.at(0) + " failed: " + ReadFile(launch.stderrFile));
    }
}

// Directory iteration has no defined order, so the paths are sorted. They compare by character,
// not by number: "10.json" comes before "9.json", so arrival order holds only for names that sort
// that way.
std::vector<std::filesystem::path> EnvelopeFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

struct SmtpPeer::State {
    SmtpPeerOptions options;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    TempDir dir{"mv-smtp"};
    detail::ChildProcess process;

    explicit State(SmtpPeerOptions opts) : options(std::move(opts)) {
        std::filesystem::create_directories(MailDir());
        if (options.requireStartTls) MakeCertificate();
    }

    ~State() {
        process.Stop();
        if (CurrentTestFailed()) {
            const auto kept = KeepLogOfFailedTest(Stderr(), "smtp-" + std::to_string(port) + ".stderr.txt");
            // A returned path still inside dir means the log was left in place, so the directory
            // has to outlive this object.
            if (kept.parent_path() == dir.Path()) dir.Keep();
        }
    }

    std::filesystem::path MailDir() const { return dir.Path() / "mail"; }
    std::filesystem::path Certificate() const { return dir.Path() / "cert.pem"; }
    std::filesystem::path Key() const { return dir.Path() / "key.pem"; }
    std::filesystem::path Stdout() const { return dir.Path() / "stdout.txt"; }
    std::filesystem::path Stderr() const { return dir.Path() / "stderr.txt"; }

    void MakeCertificate() {
        // -nodes leaves the key without a passphrase, so it can be loaded unattended. The
        // alternative names let a client that checks the host connect by localhost or by
        // 127.0.0.1.
        RunToCompletion({.argv = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key().string(),
                                  "-out", Certificate().string(), "-days", "2", "-subj", "/CN=localhost", "-addext",
                                  "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                         .workingDir = dir.Path(),
                         .stdoutFile = dir.Path() / "openssl.out.txt",
                         .stderrFile = dir.Path() / "openssl.err.txt",
                         .extraEnv = {}},
                        std::chrono::seconds(60));
    }

    detail::ChildProcessSpec ServerSpec() const {
        detail::ChildProcessSpec launch{
            .argv = {"/usr/bin/python3", (detail::PeersDir() / "smtp" / "smtp_peer.py").string(), "--host", host,
                     "--port", std::to_string(port), "--dir", MailDir().string()},
            .workingDir = dir.Path(),
            .stdoutFile = Stdout(),
            .stderrFile = Stderr(),
            .extraEnv = {},
        };
        if (options.requireStartTls) {
            launch.argv.insert(launch.argv.end(), {"--cert", Certificate().string(), "--key", Key().string()});
        }
        if (!options.user.empty()) {
            launch.argv.insert(launch.argv.end(), {"--user", options.user});
            launch.extraEnv.emplace_back("MV_SMTP_PASSWORD", options.password);  // not on the command line
        }
        return launch;
    }

    // Another process can take the port between FreePort and the child's bind, so an exit with
    // kBindFailedStatus leads to a new port and a new child, up to kStartAttempts tries in all.
    // ServerSpec reads port, which is why it is called after the choice.
    void Launch() {
        for (int attempt = 1;; ++attempt) {
            port = FreePort(host);
            process = detail::ChildProcess(ServerSpec());
            if (detail::WaitForOutput(process, Stdout(), "ready", kStartTimeout)) return;
            // Read before Stop, so that the status is not one caused by stopping the child.
            const auto status = process.ExitStatus();
            process.Stop();
            if (status != kBindFailedStatus || attempt == kStartAttempts) {
                throw std::runtime_error("SMTP peer did not start: " + ReadFile(Stderr()));
            }
        }
    }
};

// state_ is complete before Launch runs, so if Launch throws, the State destructor still stops the
// child.
SmtpPeer::SmtpPeer(SmtpPeerOptions options) : state_(std::make_unique<State>(std::move(options))) { state_->Launch(); }

SmtpPeer::~SmtpPeer() = default;
// A moved-from peer has a null state_, which the methods below dereference unchecked; it may only
// be destroyed or assigned to.
SmtpPeer::SmtpPeer(SmtpPeer&&) noexcept = default;
SmtpPeer& SmtpPeer::operator=(SmtpPeer&&) noexcept = default;

std::string SmtpPeer::Url() const { return "smtp://" + state_->host + ":" + std::to_string(state_->port); }
const std::string& SmtpPeer::Host() const { return state_->host; }
std::uint16_t SmtpPeer::Port() const { return state_->port; }
std::filesystem::path SmtpPeer::CertificateFile() const { return state_->Certificate(); }

std::vector<ReceivedMail> SmtpPeer::Messages() const {
    std::vector<ReceivedMail> mails;
    for (const auto& envelopeFile : EnvelopeFiles(state_->MailDir())) {
        const auto envelope = nlohmann::json::parse(ReadFile(envelopeFile));
        auto messageFile = envelopeFile;
        messageFile.replace_extension(".eml");
        mails.push_back({.mailFrom = envelope.at("mail_from").get<std::string>(),
                         .rcptTos = envelope.at("rcpt_tos").get<std::vector<std::string>>(),
                         .message = ReadFile(messageFile),
                         .decoded = envelope.at("decoded").get<std::map<std::string, std::string>>()});
    }
    return mails;
}

// The folder is checked before the clock, so a count of 0 returns true at once and a zero time-out
// still gets one look.
bool SmtpPeer::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (EnvelopeFiles(state_->MailDir()).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void SmtpPeer::ClearMessages() {
    for (const auto& envelopeFile : EnvelopeFiles(state_->MailDir())) {
        auto messageFile = envelopeFile;
        // The envelope goes first: listings go by .json files, so a half-removed mail is no longer
        // counted.
        std::filesystem::remove(envelopeFile);
        std::filesystem::remove(messageFile.replace_extension(".eml"));
    }
}

}  // namespace mv::test
