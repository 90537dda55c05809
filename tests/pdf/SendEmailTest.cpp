// The e-mail worker against a real SMTP server on loopback (aiosmtpd with STARTTLS).

#include "app/pdf/ParallelSendEmail.h"
#include "app/pdf/SmtpMail.h"
#include "tasks/MainLoop.h"
#include "tasks/TaskControl.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace mv::pdf {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the e-mail task on a main loop and compares two records of each run: the messages the task
// posts and the mail the test server received. RunMailTask drives one task to its end, the fixture
// supplies the PDF and the request JSON, and DeliveredMail joins them for cases that expect a
// successful send. The trusted certificate is named in the process environment, so Trust has to
// run before the task starts, and TearDown clears it for the next test.
constexpr const char* kReportBytes = "%PDF-1.4 tiny report";  // short: one base64 line
// Has to change together with kReportBytes: its 20 bytes give seven groups of four characters, 28
// in all, the last padded with one "=". That is short enough to stay unbroken in the mail, so a
// plain substring search finds it.
constexpr const char* kReportBase64 = "JVBERi0xLjQgdGlueSByZXBvcnQ=";

struct MailRun {
    // Message ids in order of arrival, so a test can check the whole sequence, such as STARTING
    // and then DONE.
    std::vector<std::uint16_t> ids;
    // Stays empty unless the task posts EMAIL_MSG_ERROR.
    std::string errorText;
};

// Runs one e-mail task to its end, as the PDF producer starts it.
MailRun RunMailTask(const Json& params, const std::filesystem::path& file) {
    // The callback below holds references to run and ended. Locals are destroyed in reverse order,
    // so the task handle goes before them and before the loop.
    tasks::MainLoop loop;
    MailRun run;
    bool ended = false;
    auto task = tasks::CreateTask(loop, std::make_unique<TParallelSendEmail>());
    task->SetParameter("filePath", file.string())
        .SetParameter("params", params.dump())
        .OnMessage([&](tasks::TaskControl&, const tasks::TaskMessage& message) {
            run.ids.push_back(message.Id());
            if (message.Id() == EMAIL_MSG_ERROR) run.errorText = message.AsText();
            // Any id but STARTING counts as the end, success and error alike, and the flag stays
            // set once it is true.
            ended = ended || message.Id() != EMAIL_MSG_STARTING;
        })
        .Run();
    // Waits for both conditions: the final message alone could arrive while the task is still
    // finishing, and a finished task alone could leave its last message unhandled. EXPECT is used
    // because gtest's ASSERT macros need a function that returns void; after a timeout the caller
    // gets what has arrived so far.
    EXPECT_TRUE(loop.RunUntil([&] { return ended && task->Finished(); }, std::chrono::seconds(90)));
    return run;
}

class SendEmailTest : public ::testing::Test {
protected:
    void SetUp() override {
        report = folder.Path() / "merged.pdf";
        test::WriteFile(report, kReportBytes);
    }
    // Runs after a failed ASSERT too. Without it a later test in the same process would inherit
    // this server's certificate path; clearing a variable that was not set does no harm.
    void TearDown() override { unsetenv("MORVENA_SMTP_CA_FILE"); }

    // The server's certificate is trusted through the installation setting.
    static void Trust(const test::SmtpPeer& server) {
        // The last argument replaces a path that is already set, so a second call switches to the
        // other server's certificate.
        setenv("MORVENA_SMTP_CA_FILE", server.CertificateFile().c_str(), 1);
    }
    // The defaults describe a request that can be delivered without login. `changes` must be a
    // JSON object, since update() throws for other types; hence the empty object as default
    // instead of null.
    static Json Request(const test::SmtpPeer& server, Json changes = Json::object()) {
        Json request{{"reportType", "Job report"},
                     {"job", "J-1042"},
                     {"email", "anna@example.test"},
                     {"smtp_host", server.Host()},
                     {"smtp_port", server.Port()},
                     {"smtp_use_authentication", false},
                     {"smtp_user", ""},
                     {"smtp_password", ""},
                     {"smtp_from", "press@example.test"}};
        // Replaces keys of the same name and keeps the rest: {"job": "X"} changes the subject's
        // job while host, port and sender stay as above.
        request.update(changes);
        return request;
    }

    // Sends one report mail with `changes` to the request; answers what the server received.
    std::optional<test::ReceivedMail> DeliveredMail(test::SmtpPeer& server, const Json& changes) {
        // Several cases share one server, so older mails have to go first; otherwise Messages()[0]
        // could be the mail of the previous case.
        server.ClearMessages();
        const MailRun run = RunMailTask(Request(server, changes), report);
        EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_DONE)) << run.errorText;
        // Guards the index below. Callers check has_value() before they read the mail.
        if (!server.WaitForMessages(1)) return std::nullopt;
        return server.Messages()[0];
    }

    test::TempDir folder{"mv-pdf-mail"};
    std::filesystem::path report;
};

TEST_F(SendEmailTest, DeliversTheReportAsAttachmentToEveryRecipient) {
    test::SmtpPeer server;
    Trust(server);
    // A user name is set while smtp_use_authentication stays false; the mail is expected to go out
    // all the same.
    const MailRun run = RunMailTask(
        Request(server, {{"email", "anna@example.test, ben@example.test"}, {"smtp_user", "unused"}}), report);
    EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_DONE)) << run.errorText;

    ASSERT_TRUE(server.WaitForMessages(1));
    const auto mails = server.Messages();
    // Two recipients share one message: the envelope lists both addresses, and nobody gets a
    // separate copy.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mailFrom, "press@example.test");
    EXPECT_THAT(mails[0].rcptTos, ElementsAre("anna@example.test", "ben@example.test"));
    const std::string& message = mails[0].message;
    EXPECT_THAT(message, HasSubstr("Subject: MVReport: J-1042\r\n"));
    EXPECT_THAT(message, HasSubstr("From: press@example.test\r\n"));
    EXPECT_THAT(message, HasSubstr("To: anna@example.test, ben@example.test\r\n"));
    EXPECT_THAT(message, HasSubstr("Content-Type: application/pdf"));
    // The file on disk is merged.pdf, so this name does not come from the path.
    EXPECT_THAT(message, HasSubstr("filename=\"report.pdf\""));
    EXPECT_THAT(message, HasSubstr(kReportBase64));
}

TEST_F(SendEmailTest, LineBreaksInTheJobOrAddressesStartNoHeaderOfTheirOwn) {
    test::SmtpPeer server;
    Trust(server);
    const MailRun run = RunMailTask(Request(server, {{"job", "J-7\r\nBcc: eve@example.test"}}), report);
    EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_DONE)) << run.errorText;
    ASSERT_TRUE(server.WaitForMessages(1));
    const auto mail = server.Messages()[0];
    // CR and LF each turn into one blank, which gives the two blanks between "J-7" and "Bcc:". The
    // text stays visible in the subject.
    EXPECT_THAT(mail.message, HasSubstr("Subject: MVReport: J-7  Bcc: eve@example.test\r\n"));
    // "Bcc:" may occur inside the subject but not at the start of a line, where it would be a
    // header.
    EXPECT_THAT(mail.message, Not(HasSubstr("\r\nBcc:")));
    EXPECT_THAT(mail.rcptTos, ElementsAre("anna@example.test"));

    // An address with a line break stays one (invalid) address, which the server refuses.
    server.ClearMessages();
    const MailRun injected = RunMailTask(Request(server, {{"email", "anna@example.test\r\nX-Injected: 1"}}), report);
    EXPECT_THAT(injected.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_ERROR));
    // That no mail came can be shown only by waiting a while. The task has already ended here, so
    // a short wait is enough.
    EXPECT_FALSE(server.WaitForMessages(1, std::chrono::milliseconds(300)));
}

// The header section is 7-bit text, and the lines of the fields that the report mail writes
// (From, To, Subject, with their continuation lines) keep to 78 characters.
bool HeadersAreFoldedAscii(const std::string& message) {
    // The cut drops the blank line and the body. Without a blank line find() gives npos and the
    // whole message is checked.
    const std::string headers = message.substr(0, message.find("\r\n\r\n"));
    std::string field;
    for (std::size_t start = 0; start < headers.size();) {
        // The last header line has lost its CRLF in the cut, so find() gives npos there and min()
        // turns it into the end of the text. The step of end + 2 then passes the size and ends the
        // loop.
        const std::size_t end = std::min(headers.find("\r\n", start), headers.size());
        const std::string line = headers.substr(start, end - start);
        // A line that begins with a blank continues the field before it, so the name is kept and
        // the folded part is measured as part of that field.
        if (!line.empty() && line[0] != ' ') field = line.substr(0, line.find(':'));
        // The line is taken without its CRLF: 78 characters pass, 79 fail.
        if ((field == "From" || field == "To" || field == "Subject") && line.size() > 78) return false;
        start = end + 2;
    }
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as less than 0x80.
    return std::all_of(headers.begin(), headers.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST_F(SendEmailTest, TextBeyondAsciiInHeadersTravelsAsEncodedWords) {
    test::SmtpPeer server;
    Trust(server);
    // 87 characters (6 + 40 + 11 + 30), too long for one header line of 78, with two-byte and
    // three-byte UTF-8 characters in the middle. It therefore needs both encoding and folding.
    const std::string longJob = "Bogen " + std::string(40, 'x') + " ÄÖÜäöüß € " + std::string(30, 'y');
    // The decoded values can differ from the input: "Berg" needs no quotes as a name and comes
    // back as Berg.
    const struct {
        std::string job;
        std::string from;
        std::string email;
        std::string decodedFrom;
        std::string decodedTo;
    } cases[] = {
        {"Müller Druck – Bogen", "press@example.test", "anna@example.test", "press@example.test", "anna@example.test"},
        {longJob, "Druckerei Süd <press@example.test>",
         "Jörg Müller <joerg@example.test>, \"Berg\" <ben@example.test>, anna@example.test",
         "Druckerei Süd <press@example.test>",
         "Jörg Müller <joerg@example.test>, Berg <ben@example.test>, anna@example.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        const auto mail = DeliveredMail(server, {{"job", c.job}, {"smtp_from", c.from}, {"email", c.email}});
        ASSERT_TRUE(mail.has_value());
        EXPECT_EQ(mail->decoded.at("Subject"), "MVReport: " + c.job);
        EXPECT_EQ(mail->decoded.at("From"), c.decodedFrom);
        EXPECT_EQ(mail->decoded.at("To"), c.decodedTo);
        // The envelope takes the bare address, even in the case whose From carries a display name.
        EXPECT_EQ(mail->mailFrom, "press@example.test");
        EXPECT_TRUE(HeadersAreFoldedAscii(mail->message)) << mail->message.substr(0, 600);
    }
}

// Display names may hold commas and quotes: the envelope gets exactly the addresses, the To
// header the names as written.
TEST_F(SendEmailTest, RecipientsAreReadAsAnAddressList) {
    test::SmtpPeer server;
    Trust(server);
    // The last case mixes a folded line, a named group and a comment in parentheses. The group's
    // members become recipients, while the group name and the comment are gone from the To header.
    const struct {
        std::string email;
        std::vector<std::string> envelope;
        std::string decodedTo;
    } cases[] = {
        {R"("Doe, John" <john@example.test>)", {"john@example.test"}, R"("Doe, John" <john@example.test>)"},
        {R"("Doe, John" <john@example.test>, "Berg, Anna \"Ann\"" <anna@example.test>, ben@example.test)",
         {"john@example.test", "anna@example.test", "ben@example.test"},
         R"("Doe, John" <john@example.test>, "Berg, Anna \"Ann\"" <anna@example.test>, ben@example.test)"},
        {"\"Müller, Jörg\" <joerg@example.test>,\r\n Press team: eva@example.test, (night shift) "
         "max@example.test;",
         {"joerg@example.test", "eva@example.test", "max@example.test"},
         R"("Müller, Jörg" <joerg@example.test>, eva@example.test, max@example.test)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        const auto mail = DeliveredMail(server, {{"email", c.email}});
        ASSERT_TRUE(mail.has_value());
        EXPECT_EQ(mail->rcptTos, c.envelope);
        EXPECT_EQ(mail->decoded.at("To"), c.decodedTo);
        EXPECT_TRUE(HeadersAreFoldedAscii(mail->message)) << mail->message.substr(0, 600);
    }

    // A list that is not one is refused as a whole: nobody gets a mail meant for others.
    server.ClearMessages();
    // The opening quote is not closed, so the text has no valid reading as a list, although it
    // contains a complete address.
    const MailRun refused = RunMailTask(Request(server, {{"email", R"("Doe, John <john@example.test>)"}}), report);
    EXPECT_THAT(refused.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_ERROR));
    EXPECT_THAT(refused.errorText, HasSubstr("Recipients: Invalid address list"));
    EXPECT_FALSE(server.WaitForMessages(1, std::chrono::milliseconds(300)));
}

// A sender stored by earlier versions, with a comma in its unquoted name, still sends; the
// name travels quoted (or encoded beyond ASCII).
TEST_F(SendEmailTest, ASenderWithAnUnquotedNameSends) {
    test::SmtpPeer server;
    Trust(server);
    // In a recipient list a bare comma separates two entries; in the sender it is read as part of
    // one name, which comes back in quotes.
    const struct {
        std::string from;
        std::string decodedFrom;
    } cases[] = {
        {"Druckerei Meier, Abt. Druck <press@example.test>", R"("Druckerei Meier, Abt. Druck" <press@example.test>)"},
        {"Druckerei Süd, Werk 2 <press@example.test>", R"("Druckerei Süd, Werk 2" <press@example.test>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto mail = DeliveredMail(server, {{"smtp_from", c.from}});
        ASSERT_TRUE(mail.has_value());
        EXPECT_EQ(mail->mailFrom, "press@example.test");
        EXPECT_EQ(mail->decoded.at("From"), c.decodedFrom);
        EXPECT_TRUE(HeadersAreFoldedAscii(mail->message)) << mail->message.substr(0, 600);
    }
}

TEST_F(SendEmailTest, NothingIsSentWithoutTls) {
    {
        SCOPED_TRACE("a server without STARTTLS");
        test::SmtpPeer plain({.requireStartTls = false});
        // The certificate is trusted here, so that the lack of STARTTLS remains as the reason for
        // the error.
        Trust(plain);
        const MailRun run = RunMailTask(Request(plain), report);
        EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_ERROR));
        EXPECT_FALSE(plain.WaitForMessages(1, std::chrono::milliseconds(300)));
    }
    {
        SCOPED_TRACE("a certificate that nothing vouches for");
        // Trust is not called for this server; the setting still holds the path from the block
        // above.
        test::SmtpPeer untrusted;
        const MailRun run = RunMailTask(Request(untrusted), report);
        EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_ERROR));
        EXPECT_THAT(run.errorText, HasSubstr("certificate"));
        EXPECT_FALSE(untrusted.WaitForMessages(1, std::chrono::milliseconds(300)));
    }
}

TEST_F(SendEmailTest, LogsInOnlyWhenAskedAndNeverShowsThePassword) {
    test::SmtpPeer server({.user = "mailer", .password = "s3cret-pw"});
    Trust(server);
    const struct {
        const char* name;
        bool useAuthentication;
        const char* password;
        bool delivered;
    } cases[] = {
        {"login asked with the right password", true, "s3cret-pw", true},
        {"login not asked although a user is set", false, "s3cret-pw", false},
        {"login asked with a wrong password", true, "wrong-pw", false},
    };
    // The mails are not cleared between the cases, so the count runs on: 1 after the first case,
    // and still 1 after each of the two refused ones.
    std::size_t deliveredSoFar = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MailRun run = RunMailTask(Request(server, {{"smtp_use_authentication", c.useAuthentication},
                                                         {"smtp_user", "mailer"},
                                                         {"smtp_password", c.password}}),
                                        report);
        EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, c.delivered ? EMAIL_MSG_DONE : EMAIL_MSG_ERROR))
            << run.errorText;
        // Says something only for the refused cases, since errorText is empty after a delivery.
        EXPECT_THAT(run.errorText, Not(HasSubstr(c.password)));
        if (c.delivered) ++deliveredSoFar;
        EXPECT_EQ(server.Messages().size(), deliveredSoFar);
    }
}

TEST_F(SendEmailTest, AMissingReportFileIsAnErrorAndNothingIsSent) {
    test::SmtpPeer server;
    Trust(server);
    // Lies in the test's folder but is not written, so opening it has to fail. The error must name
    // this path.
    const auto missing = folder.Path() / "gone.pdf";
    const MailRun run = RunMailTask(Request(server), missing);
    EXPECT_THAT(run.ids, ElementsAre(EMAIL_MSG_STARTING, EMAIL_MSG_ERROR));
    EXPECT_THAT(run.errorText, HasSubstr(missing.string()));
    EXPECT_FALSE(server.WaitForMessages(1, std::chrono::milliseconds(300)));
}

// Reads the settings without any server or task. User and password are in the request, yet both
// must come out empty because the login switch is off.
TEST(SmtpSettingsTest, LoginIsReadOnlyWhenAsked) {
    const Json request{{"smtp_use_authentication", false},
                       {"smtp_user", "u"},
                       {"smtp_password", "p"},
                       {"smtp_port", 587},
                       {"job", "J-1"}};
    SmtpSettings settings = SmtpSettings::FromRequest(request);
    EXPECT_EQ(settings.user, "");
    EXPECT_EQ(settings.password, "");
    EXPECT_EQ(settings.port, 587);
    EXPECT_EQ(settings.subject, "MVReport: J-1");
}

}  // namespace
}  // namespace mv::pdf
