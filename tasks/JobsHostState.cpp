#include "tasks/JobsHostState.h"

namespace mv {

namespace {

bool Answering(HostPhase phase) { return phase == HostPhase::readingList || phase == HostPhase::following; }

JobsHostState AfterSuccess(JobsHostState state, HostPhase phase, JobsHostState::Clock::time_point now) {
    state.phase = phase;
    state.pause = std::chrono::milliseconds(0);
    state.nextAttempt = now;
    state.failureReported = false;
    return state;
}

/// Down, probed again after the next probe pause: a pause that grows while the host stays away
/// or cannot be set up, and starts anew when a host that was served goes away.
HostTransition GoneDown(const JobsHostState& state, const TJobsRetry& retry, JobsHostState::Clock::time_point now) {
    HostTransition next{state};
    next.state.phase = HostPhase::down;
    next.state.pause = retry.probe.After(Answering(state.phase) ? std::chrono::milliseconds(0) : state.pause);
    next.state.nextAttempt = now + next.state.pause;
    next.reportDown = !state.reportedDown;
    next.state.reportedDown = true;
    return next;
}

}  // namespace

HostTransition NextHostState(const JobsHostState& state, HostEvent event, const TJobsRetry& retry,
                             JobsHostState::Clock::time_point now) {
    HostTransition next{state};
    switch (event) {
    case HostEvent::answered:
        if (state.phase == HostPhase::down) {
            next.state.phase = HostPhase::settingUp;
            next.state.nextAttempt = now;
        }
        return next;
    case HostEvent::lost:
        return GoneDown(state, retry, now);
    case HostEvent::setUpFailed:
        // A job index that cannot be set up is tried again as a host that does not answer, but
        // the host answers: what is wrong with it is told in place of the outage.
        next = GoneDown(state, retry, now);
        next.reportDown = false;
        next.reportUnusable = !state.reportedUnusable;
        next.state.reportedUnusable = true;
        return next;
    case HostEvent::setUpInterrupted:
        // A slow or busy press is neither down nor broken: its card goes on saying that it is
        // being prepared while it is tried again after the pause.
        next = GoneDown(state, retry, now);
        next.reportDown = false;
        next.state.reportedDown = state.reportedDown;
        return next;
    case HostEvent::setUp:
        next.state = AfterSuccess(state, HostPhase::following, now);
        next.state.reportedDown = false;
        next.state.reportedUnusable = false;
        return next;
    case HostEvent::listAsked:
        if (Answering(state.phase)) next.state = AfterSuccess(state, HostPhase::readingList, now);
        return next;
    case HostEvent::read:
        if (Answering(state.phase)) next.state = AfterSuccess(state, HostPhase::following, now);
        return next;
    case HostEvent::readFailed:
        if (!Answering(state.phase)) return next;
        next.state.pause = retry.feed.After(state.pause);
        next.state.nextAttempt = now + next.state.pause;
        next.reportFailure = !state.failureReported;
        next.state.failureReported = true;
        return next;
    case HostEvent::replaced:
        if (Answering(state.phase)) next.state = AfterSuccess(state, HostPhase::settingUp, now);
        return next;
    }
    return next;
}

}  // namespace mv
