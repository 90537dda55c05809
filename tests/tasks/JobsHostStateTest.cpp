// The press host's state as its job-list worker keeps it: what the owner is told on the way.

#include "tasks/JobsHostState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

// What the owner is told after each event: "down", "unusable", "failure" or nothing.
std::vector<std::string> Told(const std::vector<HostEvent>& events) {
    JobsHostState state;
    std::vector<std::string> told;
    for (HostEvent event : events) {
        const HostTransition next = NextHostState(state, event, TJobsRetry{}, JobsHostState::Clock::now());
        if (next.reportDown) told.push_back("down");
        if (next.reportUnusable) told.push_back("unusable");
        if (next.reportFailure) told.push_back("failure");
        state = next.state;
    }
    return told;
}

// A press that answers but whose job index cannot be set up has not stopped answering: that is
// told once until it is served again, also after an outage, and never as the press being down.
TEST(JobsHostStateTest, ASetUpThatFailsIsToldAsAnUnusableHostOnceUntilItIsServed) {
    using enum HostEvent;
    const struct {
        const char* name;
        std::vector<HostEvent> events;
        std::vector<std::string> told;
    } cases[] = {
        {"first contact, twice", {answered, setUpFailed, answered, setUpFailed}, {"unusable"}},
        {"served, then made anew and broken", {answered, setUp, replaced, setUpFailed}, {"unusable"}},
        {"served, gone, back and broken", {answered, setUp, lost, answered, setUpFailed}, {"down", "unusable"}},
        {"broken, served, broken again",
         {answered, setUpFailed, answered, setUp, listAsked, read, replaced, setUpFailed},
         {"unusable", "unusable"}},
        {"broken, then gone", {answered, setUpFailed, lost}, {"unusable"}},
        {"slow or busy, twice, then served",
         {answered, setUpInterrupted, answered, setUpInterrupted, answered, setUp},
         {}},
        {"slow, then broken", {answered, setUpInterrupted, answered, setUpFailed}, {"unusable"}},
        {"served, gone, back and slow", {answered, setUp, lost, answered, setUpInterrupted}, {"down"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Told(c.events), c.told) << c.name;
}

}  // namespace
}  // namespace mv
