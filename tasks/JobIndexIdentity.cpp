/*
 * Tells whether a job index is still the instance that was followed. ReplacedBy compares the start
 * time and uuid first, then checks whether the followed position lies beyond the one the database
 * now reports.
 */
#include "tasks/JobIndexIdentity.h"

#include "tasks/JobListTracker.h"

#include <cctype>

namespace mv {

namespace {
// A missing member reads as empty, so a server that gives no uuid compares equal each time.
std::string TextOf(const CouchJson& info, const char* key) {
    auto member = info.find(key);
    return member == info.end() ? std::string() : SequenceText(*member);
}
}  // namespace

JobIndexIdentity JobIndexIdentity::Of(const CouchJson& info) {
    return JobIndexIdentity{TextOf(info, "instance_start_time"), TextOf(info, "uuid")};
}

bool JobIndexIdentity::ReplacedBy(const CouchJson& info, const std::string& sequence) const {
    const JobIndexIdentity now = Of(info);
    if (now.instanceStartTime != instanceStartTime || now.uuid != uuid) {
        return true;
    }
    const long long followed = SequenceNumber(sequence);
    const long long reached = SequenceNumber(TextOf(info, "update_seq"));
    // A position without a readable number (-1) proves nothing. Followed 120 against reached 45
    // means replaced; equal positions do not.
    return followed >= 0 && reached >= 0 && followed > reached;
}

long long SequenceNumber(const std::string& sequence) {
    long long number = 0;
    std::size_t digits = 0;
    for (; digits < sequence.size() && std::isdigit(static_cast<unsigned char>(sequence[digits])); ++digits) {
        if (digits == 18) return -1;  // beyond what a position of a job index reaches
        number = number * 10 + (sequence[digits] - '0');
    }
    return digits == 0 ? -1 : number;
}

}  // namespace mv
