#pragma once

// Running the subnet scan in tests. A scan in a test starts ONLY from a 127.x address: the
// helpers here refuse (and fail the test) for any other start address, so no test ever probes
// a real network.

#include "tasks/MainLoop.h"
#include "tasks/TaskControl.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mv::test {

/// Success when the network part of `ip` (its first three parts) is a 127.x.y network.
::testing::AssertionResult IsLoopbackScanStart(const std::string& ip);

/// Fails the current test and throws std::logic_error unless `ip` is a 127.x address.
void RequireLoopbackScanStart(const std::string& ip);

/// One scan worker run on a loop of its own, recording what it reports.
class ScanRun {
public:
    /// Starts a scan from `startingIP` (checked by RequireLoopbackScanStart first); the
    /// account goes to `configuredHosts` only.
    explicit ScanRun(const std::string& startingIP, const std::vector<std::string>& configuredHosts = {});

    /// Runs the loop until the done event arrived; false on time-out.
    bool WaitForDone(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    /// Runs the loop until `count` progress events arrived; false on time-out.
    bool WaitForProgress(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    void Cancel() { task_->CancelSignal(); }

    /// The progress values, in order.
    std::vector<nlohmann::ordered_json> Progress() const;
    /// The ids of every message, in order.
    std::vector<std::uint16_t> Ids() const;
    const std::vector<tasks::TaskMessage>& Messages() const { return messages_; }

private:
    tasks::MainLoop loop_;
    std::vector<tasks::TaskMessage> messages_;
    std::shared_ptr<tasks::TaskControl> task_;
};

/// A server's answers by path; CouchDB's 404 "Database does not exist." for any other path.
ScriptedServer::Handler Answering(std::map<std::string, ScriptedReply> replies);
/// A workstation that answers anybody: its job index database and a common configuration
/// naming `press`.
ScriptedServer::Handler Workstation(const std::string& press);

/// The test account (tests/couchdb/CouchTestAccount.h) as the installation's CouchDB account for
/// the life of the object.
class ScopedTestAccount {
public:
    ScopedTestAccount();
    ~ScopedTestAccount();
    ScopedTestAccount(const ScopedTestAccount&) = delete;
    ScopedTestAccount& operator=(const ScopedTestAccount&) = delete;
};

/// Makes TApp::LocalIP answer a 127.x address for the life of the object (checked first).
class LoopbackLocalIP {
public:
    explicit LoopbackLocalIP(const std::string& ip);
    ~LoopbackLocalIP();
    LoopbackLocalIP(const LoopbackLocalIP&) = delete;
    LoopbackLocalIP& operator=(const LoopbackLocalIP&) = delete;
};

}  // namespace mv::test
