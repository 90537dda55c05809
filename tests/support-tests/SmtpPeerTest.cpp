/*
 * Runs real mail transfers from curl's SMTP client against an SmtpPeer and then looks at what the
 * peer recorded. Each test builds a peer with its own STARTTLS and login settings, hands a Mail to
 * Send, and judges the returned CURLcode together with the peer's message list. Before reading a
 * message that should have arrived, the tests wait for it with WaitForMessages. The last test
 * sends no mail and checks socket inheritance instead.
 */
#include "tests/support/ScriptedServer.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/detail/Loopback.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using mv::test::SmtpPeer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The addresses are bare; Send adds the angle brackets. The text carries its own header lines,
// separate from the envelope addresses, so a test that changes only `to` leaves the To: line as it
// was.
struct Mail {
    std::string from = "reports@press.test";
    std::string to = "manager@press.test";
    std::string text =
        "From: reports@press.test\r\nTo: manager@press.test\r\nSubject: Daily report\r\n\r\n"
        "Sheet 12 within tolerance.\r\n";
};

// Holds a reference, so the mail text has to outlive the transfer. `offset` never passes
// text.size(), which keeps the subtraction in ReadMail from wrapping.
struct Upload {
    const std::string& text;
    size_t offset = 0;
};

// Read callback for curl, called until it returns 0. With a 25-byte text and room for 10 bytes the
// calls return 10, 10, 5 and then 0, which ends the message.
size_t ReadMail(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, upload->text.size() - upload->offset);
    std::copy_n(upload->text.data() + upload->offset, n, buffer);
    upload->offset += n;
    return n;
}

// Sends `mail` with curl's SMTP client: STARTTLS required when `tls`, AUTH when `user` is set.
CURLcode Send(const SmtpPeer& smtp, const Mail& mail, bool tls, const std::string& user = {},
              const std::string& password = {}) {
    CURL* curl = curl_easy_init();
    curl_slist* recipients = curl_slist_append(nullptr, mail.to.c_str());
    Upload upload{mail.text};
    curl_easy_setopt(curl, CURLOPT_URL, smtp.Url().c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Bounds the whole transfer to 20 seconds, so a peer that stops answering fails the test
    // instead of hanging it.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    if (tls) {
        // CURLUSESSL_ALL makes curl give up when TLS cannot be had, rather than go on in clear
        // text. The peer's own certificate file serves as the CA, so verification stays switched
        // on.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_CAINFO, smtp.CertificateFile().c_str());
    }
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + mail.from + ">").c_str());
    // curl keeps only the pointer to this list, unlike the string options, which it copies. The
    // list may therefore be freed only after curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMail);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return code;
}

TEST(SmtpPeerTest, ReceivesAMessageOverStartTlsWithLogin) {
    SmtpPeer smtp({.requireStartTls = true, .user = "mailer", .password = "s3cret"});
    const Mail mail;
    ASSERT_EQ(Send(smtp, mail, true, "mailer", "s3cret"), CURLE_OK);
    ASSERT_TRUE(smtp.WaitForMessages(1));
    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mailFrom, mail.from);
    EXPECT_THAT(messages[0].rcptTos, ElementsAre(mail.to));
    EXPECT_THAT(messages[0].message, HasSubstr("Subject: Daily report"));
    EXPECT_THAT(messages[0].message, HasSubstr("Sheet 12 within tolerance."));
}

TEST(SmtpPeerTest, RefusesAWrongPasswordAndMailWithoutStartTls) {
    SmtpPeer smtp({.requireStartTls = true, .user = "mailer", .password = "s3cret"});
    EXPECT_EQ(Send(smtp, Mail{}, true, "mailer", "wrong"), CURLE_LOGIN_DENIED);
    // No credentials and no TLS here: the test asks only for a failure, not for a particular curl
    // code.
    EXPECT_NE(Send(smtp, Mail{}, false), CURLE_OK);
    EXPECT_TRUE(smtp.Messages().empty());
}

TEST(SmtpPeerTest, PlainServerTakesMailWithoutTlsAndClearForgetsIt) {
    SmtpPeer smtp({.requireStartTls = false, .user = {}, .password = {}});
    ASSERT_EQ(Send(smtp, Mail{}, false), CURLE_OK);
    ASSERT_TRUE(smtp.WaitForMessages(1));
    smtp.ClearMessages();
    EXPECT_TRUE(smtp.Messages().empty());
    // A different recipient tells the two mails apart: had the first one survived ClearMessages,
    // the check of entry 0 would find the wrong address.
    ASSERT_EQ(Send(smtp, Mail{.to = "second@press.test"}, false), CURLE_OK);
    ASSERT_TRUE(smtp.WaitForMessages(1));
    EXPECT_THAT(smtp.Messages().at(0).rcptTos, ElementsAre("second@press.test"));
}

// A peer process must not inherit the test's sockets: a scripted server closed after the peer
// started has to refuse connections, not queue them in a listener the child still holds.
TEST(SmtpPeerTest, PeerProcessesDoNotInheritTheTestsSockets) {
    // Held by pointer so that it can be closed in the middle of the test, while the peer is still
    // running.
    auto server = std::make_unique<mv::test::ScriptedServer>();
    const auto port = server->Port();
    SmtpPeer smtp({.requireStartTls = false, .user = {}, .password = {}});
    server.reset();
    EXPECT_FALSE(mv::test::detail::SomethingListens("127.0.0.1", port));
}

}  // namespace
