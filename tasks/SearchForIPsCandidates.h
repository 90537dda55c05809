#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mv {

/// A start address split for the subnet scan: its /24 network "a.b.c" and its own host number.
struct TSearchStart {
    std::string base;
    int ownHost = 0;
};

/// Splits a dotted IPv4 address. Answers nothing when it does not have exactly four parts;
/// throws std::invalid_argument when the fourth part is not a whole number.
std::optional<TSearchStart> SplitSearchStart(const std::string& startingIP);

/// The host numbers to probe, nearest first, alternating above and below the own number
/// (own + 1, own - 1, own + 2, ...); numbers outside 1..255 and the own number are skipped.
std::vector<int> SearchCandidates(int ownHost);

}  // namespace mv
