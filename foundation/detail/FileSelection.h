#pragma once

#include "foundation/SearchRecDB.h"

#include <cstdint>
#include <vector>

namespace mv::detail {

/// The files, in the given order, whose running total (of every file considered, listed or
/// not) stays below `limit`; all of them for a limit of 0.
std::vector<TSearchRecDB> TakeWhileTotalBelow(const std::vector<TSearchRecDB>& files, std::int64_t limit);

/// Age in whole days, cut toward zero, from `lastWrite` to `today` (midnight).
int AgeInDays(TDate today, TDate lastWrite);

/// Whether `name` matches a wild-card pattern ("*", "?"); "*.*" matches every name.
bool MatchesFileMask(const std::string& pattern, const std::string& name);

}  // namespace mv::detail
