/*
 * Collects a loader's callbacks in events_ and turns waiting for them into plain calls that run
 * the loop until the event count grows or the time is up.
 */
#include "tests/jobloader/LoaderRecorder.h"

#include <gtest/gtest.h>

namespace mv::test {

LoaderRecorder::LoaderRecorder(bool skipLiveWatch, std::chrono::milliseconds readTimeout)
    : loader_(std::make_unique<TJobLoader>(
          loop_,
          [this](const CouchJson& jobData, const std::string& error, const std::string& updateSpecific) {
              events_.push_back({jobData, error, updateSpecific});
          },
          skipLiveWatch, readTimeout)) {}

LoaderRecorder::~LoaderRecorder() { Shutdown(); }

void LoaderRecorder::Shutdown() {
    // The loader was built on loop_, a reference to *ownLoop_, so it goes first; nothing may use
    // loop_ after this.
    loader_.reset();
    ownLoop_.reset();
}

LoaderEvent LoaderRecorder::Next(std::size_t from, std::chrono::milliseconds timeout) {
    if (!loop_.RunUntil([&] { return events_.size() > from; }, timeout)) {
        ADD_FAILURE() << "no loader event within " << timeout.count() << " ms";
        // ADD_FAILURE does not end the test, so the caller goes on with this empty event.
        return {};
    }
    return events_[from];
}

std::vector<LoaderEvent> LoaderRecorder::Collect(std::chrono::milliseconds duration) {
    const std::size_t from = events_.size();
    loop_.RunFor(duration);
    return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

LoaderEvent LoaderRecorder::Load(const std::string& host, const std::string& name, const std::string& sheetAndSide) {
    // Counted before LoadJob, so an event raised within that call is answered too.
    const std::size_t from = events_.size();
    loader_->LoadJob(host, name, sheetAndSide);
    return Next(from);
}

}  // namespace mv::test
