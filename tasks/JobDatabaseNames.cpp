/*
 * Accepts a name as a job's own database only if it passes the character rules and is not on the
 * list of shared databases.
 */
#include "tasks/JobDatabaseNames.h"

#include <algorithm>
#include <array>

namespace mv {
namespace {

// Names are compared exactly, so a new shared database must be added here or it counts as a job's
// own.
constexpr std::array<std::string_view, 6> kSharedDatabases = {
    "morvena-jobs", "morvena-jobs-report", "morvena-scoring", "morvena-central", "morvena-ctp-export", "morvena-spots",
};

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

bool IsNameCharacter(char c) {
    return IsLowerLetter(c) || (c >= '0' && c <= '9') || std::string_view("_$()+-/").find(c) != std::string_view::npos;
}

bool IsValidDatabaseName(std::string_view name) {
    return !name.empty() && IsLowerLetter(name.front()) && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

}  // namespace

bool IsJobOwnDatabase(std::string_view name) {
    return IsValidDatabaseName(name) &&
           std::find(kSharedDatabases.begin(), kSharedDatabases.end(), name) == kSharedDatabases.end();
}

}  // namespace mv
