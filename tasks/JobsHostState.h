#pragma once

// The state of one press host as its job-list worker sees it, and every change of it in one
// function: what happened to the host leads from one state to the next, with the pause before
// the next attempt and what the owner is to be told.

#include <algorithm>
#include <chrono>

namespace mv {

/// A pause that starts at `first` and doubles after each further failure up to `longest`.
struct TRetryPause {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;

    /// The pause after a failure that followed the pause `last` (zero: the first failure).
    std::chrono::milliseconds After(std::chrono::milliseconds last) const {
        return last.count() == 0 ? first : std::min(last * 2, longest);
    }
};

/// How a job-list worker waits after failures: `feed` before a failed read of a host that
/// answers is made again, `probe` before a host that does not answer, or whose job index could
/// not be set up, is tried again.
struct TJobsRetry {
    TRetryPause feed{std::chrono::milliseconds(1000), std::chrono::milliseconds(30000)};
    TRetryPause probe{std::chrono::milliseconds(10000), std::chrono::milliseconds(60000)};
};

enum class HostPhase {
    /// Not known to answer: probed at `nextAttempt`.
    down,
    /// Answers: its job index is chosen, given the report design and counted.
    settingUp,
    /// The owner asked for the whole list; it is read (again at `nextAttempt` after a failure).
    readingList,
    /// Commands are served and the feed is read from the list's position, once there is one.
    following,
};

enum class HostEvent {
    /// The host answered the probe.
    answered,
    /// The host does not answer (a probe, or a request and then a probe, failed).
    lost,
    /// Setting up failed on a host that answers.
    setUpFailed,
    /// Setting up met a slow answer or a busy server's refusal: it is tried again, nothing told.
    setUpInterrupted,
    setUp,
    /// The owner asked for the whole list.
    listAsked,
    /// The whole list, a feed result or daily results were read.
    read,
    /// A read of a host that answers failed.
    readFailed,
    /// The job index may have been deleted and made anew: it is set up and read whole again.
    replaced,
};

struct JobsHostState {
    using Clock = std::chrono::steady_clock;

    HostPhase phase = HostPhase::down;
    /// The pause taken after the last failure of the current run of failures; zero after a
    /// success. Probe pauses while down or setting up, read pauses while reading or following.
    std::chrono::milliseconds pause{0};
    /// When the next probe, set-up or read may be made.
    Clock::time_point nextAttempt{};
    /// The owner was told that the host is down and not told since that it is up.
    bool reportedDown = false;
    /// The owner was told that the host answers but cannot be set up, and not told since that it
    /// is up: a host that comes back so after an outage is told too.
    bool reportedUnusable = false;
    /// The current run of failures was told the user (one message a run).
    bool failureReported = false;

    /// Whether the next probe, set-up or read is due.
    bool Due(Clock::time_point now) const { return now >= nextAttempt; }
};

/// A state change and what it asks the worker to tell the owner.
struct HostTransition {
    JobsHostState state;
    /// Send the host-down event (the first time in an outage).
    bool reportDown = false;
    /// Send the failure's text to the user (the first failure of a run).
    bool reportFailure = false;
    /// Send the host-unusable event with the failure's text in place of the host-down event:
    /// the host answers, but its job index cannot be set up.
    bool reportUnusable = false;
};

/// The state after `event` happened in `state` at `now`.
HostTransition NextHostState(const JobsHostState& state, HostEvent event, const TJobsRetry& retry,
                             JobsHostState::Clock::time_point now);

}  // namespace mv
