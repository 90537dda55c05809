/*
 * Judges addresses by their spelling alone, without looking up or contacting a host. Labels splits
 * the text at its points and the IPv4 and host name tests check the pieces; the list check accepts
 * either form.
 */
#include "app/WorkstationAddress.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace mv {
namespace {

constexpr std::size_t kHostNameLength = 253;
constexpr std::size_t kLabelLength = 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool AllDigits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }

// The parts of `text` between its points.
std::vector<std::string_view> Labels(std::string_view text) {
    // The parts are views into the caller's text and must not outlive it. Empty parts are kept:
    // "a..b" gives "a", "" and "b", and the empty one later fails the label test.
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (true) {
        const std::size_t point = text.find('.', start);
        labels.push_back(text.substr(start, point == std::string_view::npos ? std::string_view::npos : point - start));
        if (point == std::string_view::npos) return labels;
        start = point + 1;
    }
}

bool IsLabel(std::string_view label) {
    // The empty test comes first because front and back need at least one character.
    return !label.empty() && label.size() <= kLabelLength && IsLetterOrDigit(label.front()) &&
           IsLetterOrDigit(label.back()) &&
           std::ranges::all_of(label, [](char c) { return IsLetterOrDigit(c) || c == '-'; });
}

bool IsOctet(std::string_view part) {
    // At most three digits reach stoi, so it can neither throw nor overflow. Leading zeros pass:
    // "010" reads as 10.
    if (!AllDigits(part) || part.size() > 3) return false;
    return std::stoi(std::string(part)) <= 255;
}

}  // namespace

bool IsIPv4Address(std::string_view text) {
    const auto parts = Labels(text);
    return parts.size() == 4 && std::ranges::all_of(parts, IsOctet);
}

bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > kHostNameLength) return false;
    const auto labels = Labels(text);
    return std::ranges::all_of(labels, IsLabel) && !AllDigits(labels.back());
}

bool IsWorkstationAddress(std::string_view text) { return IsIPv4Address(text) || IsHostName(text); }

void RequireWorkstationAddresses(const std::vector<TReportHost>& hosts, const std::vector<TReportHost>& kept) {
    for (const TReportHost& host : hosts) {
        if (IsWorkstationAddress(host.ip)) continue;
        // Only the address text is compared, so renaming a host with an old address does not get
        // it refused.
        const bool keptBefore = std::ranges::any_of(kept, [&](const TReportHost& old) { return old.ip == host.ip; });
        if (!keptBefore) throw std::invalid_argument("not a workstation address: \"" + host.ip + "\"");
    }
}

}  // namespace mv
