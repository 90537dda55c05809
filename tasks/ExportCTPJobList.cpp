/*
 * Collects job names by comparing a new name with those already kept, so the first spelling stays:
 * after "Job1", "JOB1" is dropped.
 */
#include "tasks/ExportCTPJobList.h"

#include <algorithm>
#include <cctype>

namespace mv {
namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    // Giving both ends makes texts of different length unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

void TExportCTPJobList::Add(const std::string& name) {
    const bool present = std::any_of(names_.begin(), names_.end(),
                                     [&](const std::string& known) { return SameTextIgnoringCase(known, name); });
    if (!present) names_.push_back(name);
}

}  // namespace mv
