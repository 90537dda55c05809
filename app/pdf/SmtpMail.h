#pragma once

// One report mail over SMTP with STARTTLS (libcurl): the settings it is sent with, and
// sending it.

#include "app/pdf/AddressList.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace mv::pdf {

/// A mail that could not be sent; the text says why (never with the password).
class SmtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The mail server settings and addresses of a print request.
struct SmtpSettings {
    std::string host;
    long port = 25;
    bool useAuthentication = false;
    std::string user;
    std::string password;
    /// The sender; its address is empty when none was given.
    Mailbox from;
    /// The recipients, each with its display name as written.
    std::vector<Mailbox> recipients;
    std::string subject;
    /// A PEM file of further certificate authorities to trust (the installation setting
    /// "smtp_ca_file"); empty: the system's authorities only.
    std::string caFile;

    /// The settings of a print request ("smtp_host", "smtp_port", "smtp_use_authentication",
    /// "smtp_user", "smtp_password", "smtp_from", "email" as an address list, "job"). Throws
    /// SmtpError when the sender or the recipients are no valid addresses.
    static SmtpSettings FromRequest(const nlohmann::ordered_json& params);
};
/// A header value or address without line breaks (they would start new header lines).
std::string WithoutLineBreaks(std::string text);
/// "MVReport: " followed by the job name.
std::string ReportSubject(const std::string& job);

/// Sends `attachment` as "report.pdf" (application/pdf) in one message with TLS required
/// (STARTTLS, TLS 1.0 to 1.2, the server's certificate verified). A signal on `stop` ends the
/// sending. Throws SmtpError.
void SendReportFile(const SmtpSettings& settings, const std::filesystem::path& attachment, std::stop_token stop = {});

}  // namespace mv::pdf
