/*
 * Reads mail settings out of a print request and sends one PDF as an attachment through libcurl.
 * FromRequest gathers the values and rejects malformed addresses, while SendReportFile checks
 * host, port and recipients before it opens a connection. Every libcurl result passes through
 * Check, so failures surface as SmtpError. The transfer blocks the calling thread until it
 * succeeds, fails or is stopped.
 */
#include "app/pdf/SmtpMail.h"

#include "app/pdf/MailHeaders.h"
#include "foundation/CurlStop.h"
#include "foundation/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

namespace mv::pdf {
namespace {

using Json = nlohmann::ordered_json;

// Covers only the connection phase; a transfer that stalls later falls under kStalledSeconds.
constexpr long kConnectTimeoutSeconds = 30;
// A server that sends nothing for this long counts as gone.
constexpr long kStalledSeconds = 120;

// A missing key and a value of another type both read as empty text, so callers need no type
// checks of their own.
std::string TextOf(const Json& params, const char* key) {
    const auto it = params.find(key);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing port means 25. A number or numeric text is taken as given, and anything unreadable
// becomes 0, which SendReportFile refuses instead of quietly using the default.
long PortOf(const Json& params) {
    const auto it = params.find("smtp_port");
    if (it == params.end()) return 25;
    if (it->is_number()) return it->get<long>();
    if (it->is_string()) {
        try {
            return std::stol(it->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// For "  mail \n" the first kept index is 2 and the last 5, so 5 - 2 + 1 = 4 characters remain.
// Blank text returns early, because there is no first character to count from.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string SmtpUrl(const std::string& host, long port) {
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return "smtp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The time is broken down as UTC, which is why the zone can be the fixed text "+0000".
std::string DateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "Date: %a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

// An address text of the request as `read` reads it; its errors name the field.
template <typename Read>
auto AddressesOf(const std::string& text, const char* field, Read read) {
    try {
        return read(text);
    } catch (const AddressListError& e) {
        throw SmtpError(std::string(field) + ": " + e.what());
    }
}

// The sender is one mailbox whose name may be written without quotes; none is given when the
// text is blank.
Mailbox SenderOf(const std::string& text) {
    // Blank text must not reach ParseMailbox, since a missing sender is allowed here while a
    // malformed one is an error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    return AddressesOf(text, "Sender", ParseMailbox);
}

// ---- libcurl handles, each freed by its owner ----

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Owns a growing libcurl list. The pointer from Get belongs to this object and is valid only as
// long as it lives.
class StringList {
public:
    void Append(const std::string& item) {
        // On failure libcurl returns null and leaves the old list untouched; `list_` still owns it
        // and frees it during the throw.
        curl_slist* grown = curl_slist_append(list_.get(), item.c_str());
        if (!grown) throw SmtpError("Out of memory");
        // Appending to a non-empty list returns the same head pointer. Without the release, reset
        // would free the very list it is about to keep.
        list_.release();
        list_.reset(grown);
    }
    curl_slist* Get() const { return list_.get(); }

private:
    std::unique_ptr<curl_slist, ListDeleter> list_;
};

// The one place where libcurl's codes become errors.
void Check(CURLcode code, const char* errorBuffer) {
    if (code == CURLE_OK) return;
    std::string text = curl_easy_strerror(code);
    // The buffer holds details of this particular failure, if libcurl wrote some; callers without
    // a buffer pass null.
    if (errorBuffer && errorBuffer[0] != '\0') text += ": " + std::string(errorBuffer);
    throw SmtpError(text);
}

// Opens the file only as a test, so that a missing report is named with its path and cause before
// the server is contacted.
void RequireReadableFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SmtpError("Cannot open file \"" + file.string() + "\": " + std::strerror(errno));
}

std::unique_ptr<curl_mime, MimeDeleter> Attachment(CURL* curl, const std::filesystem::path& file) {
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (!mime || !part) throw SmtpError("Out of memory");
    // libcurl reads the file during the transfer, not here, so it has to stay in place until
    // curl_easy_perform returns.
    Check(curl_mime_filedata(part, file.string().c_str()), nullptr);
    // Must follow curl_mime_filedata, which sets the attachment's name from the path; this
    // replaces it with a fixed one.
    Check(curl_mime_filename(part, "report.pdf"), nullptr);
    Check(curl_mime_type(part, "application/pdf"), nullptr);
    Check(curl_mime_encoder(part, "base64"), nullptr);
    return mime;
}

}  // namespace

SmtpSettings SmtpSettings::FromRequest(const Json& params) {
    SmtpSettings settings;
    // Line breaks turn into spaces first, so those at the ends are then trimmed away.
    settings.host = Trimmed(WithoutLineBreaks(TextOf(params, "smtp_host")));
    settings.port = PortOf(params);
    const auto auth = params.find("smtp_use_authentication");
    // Only a JSON true switches authentication on; the text "true" does not. When it is off, user
    // and password stay empty even if the request carries them.
    settings.useAuthentication = auth != params.end() && auth->is_boolean() && auth->get<bool>();
    if (settings.useAuthentication) {
        settings.user = TextOf(params, "smtp_user");
        settings.password = TextOf(params, "smtp_password");
    }
    settings.from = SenderOf(TextOf(params, "smtp_from"));
    settings.recipients = AddressesOf(TextOf(params, "email"), "Recipients", ParseAddressList);
    settings.subject = ReportSubject(TextOf(params, "job"));
    settings.caFile = Settings::Get("smtp_ca_file");
    return settings;
}

// Replaces character by character, so "\r\n" becomes two spaces and the length stays the same.
std::string WithoutLineBreaks(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

std::string ReportSubject(const std::string& job) { return WithoutLineBreaks("MVReport: " + job); }

void SendReportFile(const SmtpSettings& settings, const std::filesystem::path& attachment, std::stop_token stop) {
    if (settings.host.empty()) throw SmtpError("No mail server given");
    if (settings.port <= 0 || settings.port > 65535) throw SmtpError("Invalid mail server port");
    if (settings.recipients.empty()) throw SmtpError("No recipient given");
    RequireReadableFile(attachment);

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw SmtpError("Cannot create the mail client");
    CURL* handle = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set before the other options, so that their errors can already carry the detail text.
    Check(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer), nullptr);
    Check(curl_easy_setopt(handle, CURLOPT_URL, SmtpUrl(settings.host, settings.port).c_str()), errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    Check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds), errorBuffer);
    // Together with the next option: less than 1 byte per second for 120 seconds ends the
    // transfer.
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStalledSeconds), errorBuffer);
    AbortTransferWhenStopped(handle, stop);

    // TLS is required: STARTTLS after EHLO, or nothing is sent.
    Check(curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_SSLVERSION,
                           static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)),
          errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L), errorBuffer);
    if (!settings.caFile.empty()) Check(curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str()), errorBuffer);

    // Without a user name no credentials are set, even if the request asks for authentication.
    if (settings.useAuthentication && !settings.user.empty()) {
        Check(curl_easy_setopt(handle, CURLOPT_USERNAME, settings.user.c_str()), errorBuffer);
        Check(curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.c_str()), errorBuffer);
    }

    // The envelope takes the bare addresses; the headers keep display names, 7-bit encoded.
    const Mailbox& from = settings.from;
    const std::vector<Mailbox>& to = settings.recipients;
    // An empty sender address yields "<>", the null return path of SMTP.
    const std::string mailFrom = "<" + from.address + ">";
    Check(curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.c_str()), errorBuffer);
    // libcurl keeps a pointer to this list instead of copying it, as it does with `headers` and
    // `mime` below. All three must therefore outlive curl_easy_perform; the option strings are
    // copied.
    StringList recipients;
    for (const auto& mailbox : to) recipients.Append("<" + mailbox.address + ">");
    Check(curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.Get()), errorBuffer);

    StringList headers;
    headers.Append(DateHeader());
    headers.Append(MailboxHeader("From", {from}));
    headers.Append(MailboxHeader("To", to));
    headers.Append(UnstructuredHeader("Subject", settings.subject));
    Check(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get()), errorBuffer);

    auto mime = Attachment(handle, attachment);
    Check(curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get()), errorBuffer);
    Check(curl_easy_perform(handle), errorBuffer);
}

}  // namespace mv::pdf
