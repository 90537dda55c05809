/*
 * Helpers for choosing files by total size, age and name pattern.
 */
#include "foundation/detail/FileSelection.h"

#include <cmath>
#include <fnmatch.h>

namespace mv::detail {

std::vector<TSearchRecDB> TakeWhileTotalBelow(const std::vector<TSearchRecDB>& files, std::int64_t limit) {
    std::vector<TSearchRecDB> taken;
    std::int64_t total = 0;
    for (const auto& file : files) {
        // Added before the test, so a skipped file still counts: sizes 4, 8, 1 with limit 10 give
        // only the first.
        total += file.Size;
        if (limit == 0 || total < limit) taken.push_back(file);
    }
    return taken;
}

int AgeInDays(TDate today, TDate lastWrite) { return static_cast<int>(std::trunc(today - lastWrite)); }

bool MatchesFileMask(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace mv::detail
