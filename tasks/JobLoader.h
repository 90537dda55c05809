#pragma once

#include "couchdb/ICouchDB.h"
#include "tasks/MainLoop.h"
#include "tasks/ParallelJobLoader.h"
#include "tasks/TaskControl.h"

#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace mv {

/// The owner's callback of a job loader, on the main thread: a non-empty `error` is an error
/// and nothing else; an empty one with `updateSpecific` "sheet" carries one scoring document;
/// with both empty, `jobData` is a whole job record (TJobData as JSON).
using TCallBackJobLoader =
    std::function<void(const CouchJson& jobData, const std::string& error, const std::string& updateSpecific)>;

/// The owner-side holder of a job-loading worker (TParallelJobLoader). Created and used on the
/// main thread; its operations only post commands. Destroying it signals the worker to stop.
class TJobLoader {
public:
    /// `readTimeout`: the longest wait of the worker's loading requests for the next byte of a
    /// reply.
    TJobLoader(tasks::MainLoop& loop, TCallBackJobLoader callback, bool skipLiveWatch,
               std::chrono::milliseconds readTimeout = TParallelJobLoader::kReadTimeout);
    ~TJobLoader();
    TJobLoader(const TJobLoader&) = delete;
    TJobLoader& operator=(const TJobLoader&) = delete;

    /// Loads a job of a press host, showing the measurement set by SetSeetNumberToLoad (0:
    /// the newest). The command goes out kLoadDelay after the call; later commands follow it.
    void LoadJob(const std::string& host, const std::string& name, const std::string& sheetAndSide);
    /// Loads the last requested job again, showing its newest measurement; nothing before a load.
    void Reload();
    /// The measurement that the following loads show; 0 = the newest.
    void SetSeetNumberToLoad(int number);
    /// Steps to another measurement with the page's {"current", "isPlus"}; nothing before a load.
    void LoadMeasurementAround(const std::string& payload);

    const std::string& CurrentJobName() const { return FCurrentName; }
    const std::string& JobDBName() const { return FJobDBName; }
    void SetJobDBName(const std::string& name) { FJobDBName = name; }

    static constexpr std::chrono::milliseconds kLoadDelay{200};

private:
    void HandleMessage(const tasks::TaskMessage& message);
    /// Sends now, or after the pending delayed load so that commands keep their order.
    void SendInOrder(std::function<void()> send);
    void SendHeld();

    std::shared_ptr<tasks::TaskControl> FThread;
    TCallBackJobLoader FCallback;
    std::string FCurrentName;
    std::string FCurrentSheetAndSide;
    std::string FCurrentHost;
    std::string FJobDBName;
    int FSheetToLoad = 0;

    asio::steady_timer delay_;
    std::deque<std::function<void()>> held_;
};

}  // namespace mv
