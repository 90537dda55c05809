/*
 * Runs a subnet scan as a task on its own loop and collects the messages it sends, after checking
 * that the start address is a loopback one. The waits drive that loop until the collected messages
 * meet a condition, and the accessors filter the same list, so they can be read at any point of a
 * scan. The rest builds server handlers that answer by path, and scoped objects that set the test
 * account or the local address and undo it when destroyed.
 */
#include "tests/scan/ScanTestSupport.h"

#include "foundation/TApp.h"
#include "tasks/ParallelSearchForIPs.h"
#include "tests/couchdb/CouchTestAccount.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace mv::test {

// The scan probes only the first three parts of its start address: they must be 127 and two
// numbers of 0..255. What follows them decides only how many candidates there are.
::testing::AssertionResult IsLoopbackScanStart(const std::string& ip) {
    std::vector<std::string> parts;
    // Splits at the dots and keeps empty parts: "127.0.0.x" gives four parts, "127..1" three with
    // an empty middle, and an empty string a single empty part. For the last part the length
    // passed to substr is too large, and substr cuts it at the end of the string.
    for (std::size_t from = 0;;) {
        const auto dot = ip.find('.', from);
        parts.push_back(ip.substr(from, dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // The length and digit checks come first, so stoi gets one to three digits and can neither
    // throw nor overflow: "255" passes, "256" and "1a" do not.
    auto isOctet = [](const std::string& part) {
        return !part.empty() && part.size() <= 3 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               std::stoi(part) <= 255;
    };
    if (parts.size() < 3 || parts[0] != "127" || !isOctet(parts[1]) || !isOctet(parts[2])) {
        return ::testing::AssertionFailure() << "a scan in a test starts only from 127.x, not from '" << ip << "'";
    }
    return ::testing::AssertionSuccess();
}

void RequireLoopbackScanStart(const std::string& ip) {
    const auto loopback = IsLoopbackScanStart(ip);
    if (loopback) return;
    // Records the failure before throwing, so the test fails even if something catches the
    // exception.
    ADD_FAILURE() << loopback.message();
    throw std::logic_error(loopback.message());
}

ScanRun::ScanRun(const std::string& startingIP, const std::vector<std::string>& configuredHosts) {
    // Has to come before the task is created, so that a refused address starts no probe.
    RequireLoopbackScanStart(startingIP);
    task_ = tasks::CreateTask(loop_, std::make_unique<TParallelSearchForIPs>());
    // The host list travels as the text of a JSON array, "[]" when there are none. The handler
    // keeps a pointer to this object, so it must be set before Run and the object must stay where
    // it is.
    task_->SetParameter("StartingIP", startingIP)
        .SetParameter("ConfiguredHosts", nlohmann::ordered_json(configuredHosts).dump())
        .OnMessage([this](tasks::TaskControl&, const tasks::TaskMessage& message) { messages_.push_back(message); })
        .Run();
}

bool ScanRun::WaitForDone(std::chrono::milliseconds timeout) {
    return loop_.RunUntil(
        [&] {
            // Looks through everything received so far, so a done event that arrived in an earlier
            // wait still counts.
            const auto ids = Ids();
            return std::find(ids.begin(), ids.end(), IPSEARCH_MSG_DONE) != ids.end();
        },
        timeout);
}

bool ScanRun::WaitForProgress(std::size_t count, std::chrono::milliseconds timeout) {
    return loop_.RunUntil([&] { return Progress().size() >= count; }, timeout);
}

std::vector<nlohmann::ordered_json> ScanRun::Progress() const {
    std::vector<nlohmann::ordered_json> progress;
    for (const auto& message : messages_) {
        if (message.Id() == IPSEARCH_MSG_PROGRESS) progress.push_back(message.AsJson());
    }
    return progress;
}

std::vector<std::uint16_t> ScanRun::Ids() const {
    std::vector<std::uint16_t> ids;
    for (const auto& message : messages_) ids.push_back(message.Id());
    return ids;
}

ScriptedServer::Handler Answering(std::map<std::string, ScriptedReply> replies) {
    return [replies = std::move(replies)](const ScriptedRequest& request) {
        // Looks up the path without the query.
        const auto reply = replies.find(request.Path());
        return reply != replies.end() ? reply->second : couch_replies::NotFound("Database does not exist.");
    };
}

ScriptedServer::Handler Workstation(const std::string& press) {
    return Answering({{"/morvena-jobs", ScriptedReply::Json(200, {{"db_name", "morvena-jobs"}, {"doc_count", 3}})},
                      {"/morvena-central/config-common", ScriptedReply::Json(200, {{"press", press}})}});
}

ScopedTestAccount::ScopedTestAccount() { UseTestAccount(); }

ScopedTestAccount::~ScopedTestAccount() {
    // Leaves the three variables unset, whatever they held before.
    unsetenv("MORVENA_COUCH_USER");
    unsetenv("MORVENA_COUCH_PASSWORD");
    unsetenv("MORVENA_DEFAULT_USER_PASSWORD");
}

LoopbackLocalIP::LoopbackLocalIP(const std::string& ip) {
    RequireLoopbackScanStart(ip);
    TApp::OverrideLocalIP(ip);
    // Asks for the address again, so an override that did not take effect fails here and not in a
    // later scan.
    RequireLoopbackScanStart(TApp::LocalIP());
}

LoopbackLocalIP::~LoopbackLocalIP() { TApp::OverrideLocalIP(""); }

}  // namespace mv::test
