#pragma once

// A real SMTP server for tests: aiosmtpd (/usr/bin/python3) on 127.0.0.1 at a free port, with a
// self-signed certificate made at run time. It stores every message it receives in a folder.
//
//   mv::test::SmtpPeer smtp({.user = "mailer", .password = "s3cret"});
//   ... send to smtp.Url() with STARTTLS, trusting smtp.CertificateFile() ...
//   ASSERT_TRUE(smtp.WaitForMessages(1));
//   EXPECT_THAT(smtp.Messages()[0].message, HasSubstr("Subject: Report"));

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mv::test {

struct SmtpPeerOptions {
    /// true: STARTTLS is offered and required before MAIL; false: no STARTTLS at all.
    bool requireStartTls = true;
    /// Non-empty: AUTH (PLAIN/LOGIN) is required with exactly this user and password.
    std::string user;
    std::string password;
};

/// One received message with its envelope.
struct ReceivedMail {
    std::string mailFrom;              ///< MAIL FROM address
    std::vector<std::string> rcptTos;  ///< RCPT TO addresses
    std::string message;               ///< the raw RFC 5322 text (headers and body)
    /// "From", "To" and "Subject" as the server's mail parser decodes them (encoded words read).
    std::map<std::string, std::string> decoded;
};

/// One aiosmtpd process (stopped on destruction, with its process group). Move-only.
class SmtpPeer {
public:
    /// Starts the server and waits until it greets; throws std::runtime_error on failure.
    explicit SmtpPeer(SmtpPeerOptions options = {});
    ~SmtpPeer();
    SmtpPeer(SmtpPeer&&) noexcept;
    SmtpPeer& operator=(SmtpPeer&&) noexcept;
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    /// "smtp://127.0.0.1:PORT"
    std::string Url() const;
    const std::string& Host() const;
    std::uint16_t Port() const;
    /// The server's self-signed certificate (PEM; CN=localhost, SAN DNS:localhost, IP:127.0.0.1),
    /// for a client's CA file.
    std::filesystem::path CertificateFile() const;

    /// Messages received so far, in order of arrival.
    std::vector<ReceivedMail> Messages() const;
    /// Waits until at least `count` messages have arrived; false on time-out.
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Forgets the messages received so far.
    void ClearMessages();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace mv::test
