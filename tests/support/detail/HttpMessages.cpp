/*
 * Turns the text of a request head into a ScriptedRequest, answers what a server must know from
 * its headers, and builds the text of a reply. Nothing here touches a socket: the caller reads the
 * head, uses the answers to decide how to read the body and whether to go on, and sends the
 * formatted text.
 */
#include "tests/support/detail/HttpMessages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace mv::test::detail {

namespace {

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so each char goes in as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view ReasonPhrase(int status) {
    static const std::map<int, std::string_view> phrases = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {304, "Not Modified"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Object Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {412, "Precondition Failed"},
        {415, "Unsupported Media Type"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
    };
    const auto found = phrases.find(status);
    // A status outside the table still gives a well-formed line: 418 becomes "HTTP/1.1 418
    // Status".
    return found == phrases.end() ? "Status" : found->second;
}

}  // namespace

ScriptedRequest ParseRequestHead(const std::string& head) {
    ScriptedRequest request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream requestLine(line);
    requestLine >> request.method >> request.target;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        // Skips the closing blank line and lines without a name. Only the first colon splits, so
        // "Host: a:80" gives the name "Host" and the value "a:80"; Trim also drops the carriage
        // return that getline leaves.
        if (colon == std::string::npos || colon == 0) continue;
        request.headers.emplace_back(line.substr(0, colon), Trim(std::string_view(line).substr(colon + 1)));
    }
    return request;
}

bool ExpectsContinue(const ScriptedRequest& request) { return Lower(request.Header("Expect")) == "100-continue"; }

bool IsChunked(const ScriptedRequest& request) {
    // Searches within the value, so a list such as "gzip, chunked" counts too.
    return Lower(request.Header("Transfer-Encoding")).find("chunked") != std::string::npos;
}

std::size_t ContentLength(const ScriptedRequest& request) {
    try {
        const auto text = request.Header("Content-Length");
        // stoull stops at the first non-digit, so "12abc" gives 12; text without a number, or one
        // too large, throws and ends as 0.
        return text.empty() ? 0 : std::stoull(text);
    } catch (const std::exception&) {
        return 0;
    }
}

bool WantsKeepAlive(const ScriptedRequest& request) {
    return Lower(request.Header("Connection")).find("close") == std::string::npos;
}

std::string FormatReply(const ScriptedReply& reply, bool headOnly, bool closing) {
    std::string text =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(ReasonPhrase(reply.status)) + "\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    // The length is that of the body even when only the head is sent, as a HEAD reply should
    // announce it. A length set by the script is left alone, even if it differs from the body.
    if (!HasHeader(reply.headers, "Content-Length") && !HasHeader(reply.headers, "Transfer-Encoding")) {
        text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    if (closing && !HasHeader(reply.headers, "Connection")) text += "Connection: close\r\n";
    text += "\r\n";
    if (!headOnly && !reply.stream) text += reply.body;
    return text;
}

}  // namespace mv::test::detail
