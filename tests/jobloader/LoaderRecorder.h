#pragma once

// Runs a job loader on its own main loop and keeps every callback it makes.

#include "tasks/JobLoader.h"
#include "tasks/MainLoop.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace mv::test {

struct LoaderEvent {
    CouchJson jobData;
    std::string error;
    std::string updateSpecific;

    bool IsJob() const { return error.empty() && updateSpecific.empty(); }
    bool IsSheet() const { return error.empty() && updateSpecific == "sheet"; }
};

class LoaderRecorder {
public:
    explicit LoaderRecorder(bool skipLiveWatch = false,
                            std::chrono::milliseconds readTimeout = TParallelJobLoader::kReadTimeout);
    ~LoaderRecorder();
    /// Ends the loader and the loop now, as the program's end does.
    void Shutdown();

    TJobLoader& Loader() { return *loader_; }
    tasks::MainLoop& Loop() { return loop_; }
    const std::vector<LoaderEvent>& Events() const { return events_; }

    /// Runs the loop until an event arrives after the `from` first ones; answers it (fails the
    /// test and answers an empty event after `timeout`).
    LoaderEvent Next(std::size_t from, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// Runs the loop until the next event after those seen so far.
    LoaderEvent Next() { return Next(events_.size()); }
    /// Runs the loop for `duration`; answers the events that arrived meanwhile.
    std::vector<LoaderEvent> Collect(std::chrono::milliseconds duration);

    /// LoadJob, then the next event.
    LoaderEvent Load(const std::string& host, const std::string& name, const std::string& sheetAndSide);

private:
    std::unique_ptr<tasks::MainLoop> ownLoop_ = std::make_unique<tasks::MainLoop>();
    tasks::MainLoop& loop_ = *ownLoop_;
    std::vector<LoaderEvent> events_;
    std::unique_ptr<TJobLoader> loader_;
};

}  // namespace mv::test
