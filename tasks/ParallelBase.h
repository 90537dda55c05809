#pragma once

#include "couchdb/ICouchDB.h"
#include "tasks/Task.h"
#include "tasks/WorkerMessages.h"
#include "tasks/Worker.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mv {

/// The base of every worker: its CouchDB client, its status object {"status", "error"} and
/// its start message. A derived worker overrides Start, calls TParallelBase::Start first and
/// does its whole work inside it; the task ends when Start returns.
class TParallelBase : public tasks::Worker {
public:
    /// FCouch on the local server's root; status {"status": "created", "error": false}.
    TParallelBase();
    /// As above, with FCouch made with `couchOptions`.
    explicit TParallelBase(const TCouchClientOptions& couchOptions);
    ~TParallelBase() override = default;

    /// Ties FCouch to the task's cancellation token, arms timer 1 to deliver MSG_TASK_START
    /// after 300 ms.
    bool Initialize() override;
    void ProcessMessage(const tasks::TaskMessage& message) override;

    /// The handler of MSG_TASK_START: clears the start timer, so Start runs exactly once.
    virtual void Start();

    bool NoErrors() const;
    /// "error" := true, "status" := errorId, then ReportStatus.
    void SetError(const std::string& errorId);
    /// While no error was set: "status" := statusId, then ReportStatus.
    void SetStatus(const std::string& statusId);
    /// Stores an object or array under `key` in the status object; sends nothing.
    void SetData(const std::string& key, const nlohmann::ordered_json& data);
    /// Sends MSG_TASK_STATUS with the status object as compact JSON text.
    void ReportStatus();
    /// Sends MSG_TASK_STATUS with `largeString` unchanged, while the worker has a task.
    void ReportString(const std::string& largeString);

    const nlohmann::ordered_json& CurrentStatus() const { return currentStatus; }

protected:
    /// Asks the task to end when the worker still has one (the final step of every Start).
    void EndTask();

    /// Calls EndTask when it goes out of scope, however Start is left:
    ///   void Start() override { TParallelBase::Start(); auto endTask = EndTaskOnExit(); ... }
    class [[nodiscard]] EndTaskGuard {
    public:
        explicit EndTaskGuard(TParallelBase& worker) : worker_(worker) {}
        ~EndTaskGuard() { worker_.EndTask(); }
        EndTaskGuard(const EndTaskGuard&) = delete;
        EndTaskGuard& operator=(const EndTaskGuard&) = delete;

    private:
        TParallelBase& worker_;
    };
    EndTaskGuard EndTaskOnExit() { return EndTaskGuard(*this); }

    /// The polling loop of the long-running workers: until the cancellation token is signalled
    /// or the task is gone (or KeepPolling answers false), does the periodic work once a pass
    /// (1000 ms after the pass began); a command is handled as soon as it comes, without
    /// waiting for the pass to end. What the handlers raise ends the loop.
    static constexpr std::chrono::milliseconds kPass{1000};
    void PollCommands(const std::function<void(const tasks::TaskMessage&)>& handleCommand,
                      const std::function<void()>& periodicWork, std::chrono::milliseconds pass = kPass);
    /// Asked after every command and every periodic work: false ends the polling loop.
    virtual bool KeepPolling() const { return true; }
    /// Waits until `passEnd` or until a command is waiting; false when the task is gone or its
    /// cancellation token is signalled (the loop then ends).
    bool WaitInPass(std::chrono::steady_clock::time_point passEnd);
    /// The next command of the owner, taken without waiting.
    std::optional<tasks::TaskMessage> TakeCommand();
    bool CancellationSignalled() const;
    /// A further CouchDB client whose requests end when the task's cancellation token is
    /// signalled, as FCouch's do (call it on the task's thread).
    ICouchDBPtr CreateTaskClient(const std::string& rootAddress, const TCouchClientOptions& options = {}) const;

    ICouchDBPtr FCouch;
    nlohmann::ordered_json currentStatus;
};

/// Where a worker's client points before it is re-pointed at a press host.
inline constexpr const char* kLocalCouchRoot = "http://127.0.0.1:5984/";

}  // namespace mv
