/*
 * Splits a dotted start address into its network text and host number, and lists the other host
 * numbers of that network by their distance from it.
 */
#include "tasks/SearchForIPsCandidates.h"

#include <charconv>
#include <stdexcept>

namespace mv {
namespace {

constexpr int kLowestHost = 1;
constexpr int kHighestHost = 255;

std::vector<std::string> SplitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto dot = text.find('.', from);
        // At the last part dot is npos, and substr cuts the huge count to the end of the text. A
        // trailing dot yields an empty last part.
        parts.push_back(text.substr(from, dot - from));
        if (dot == std::string::npos) return parts;
        from = dot + 1;
    }
}

int WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that is no digit, so "20x" leaves stop short of end and
    // is refused.
    if (text.empty() || error != std::errc() || stop != end) {
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    }
    return value;
}

bool IsHostNumber(int number) { return number >= kLowestHost && number <= kHighestHost; }

}  // namespace

std::optional<TSearchStart> SplitSearchStart(const std::string& startingIP) {
    const auto parts = SplitAtDots(startingIP);
    if (parts.size() != 4) return std::nullopt;
    return TSearchStart{parts[0] + "." + parts[1] + "." + parts[2], WholeNumber(parts[3])};
}

std::vector<int> SearchCandidates(int ownHost) {
    std::vector<int> candidates;
    // From 253 this gives 254, 252, 255, 251, then 250 down to 1: a side that has left the range
    // adds nothing more.
    for (int distance = 1; distance <= kHighestHost; ++distance) {
        if (IsHostNumber(ownHost + distance)) candidates.push_back(ownHost + distance);
        if (IsHostNumber(ownHost - distance)) candidates.push_back(ownHost - distance);
    }
    return candidates;
}

}  // namespace mv
