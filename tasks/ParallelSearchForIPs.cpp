#include "tasks/ParallelSearchForIPs.h"

#include "foundation/BoundedJson.h"
#include "tasks/DebugOutput.h"
#include "tasks/SearchForIPsCandidates.h"

namespace mv {
namespace {

constexpr const char* kJobsDatabase = "morvena-jobs";
constexpr const char* kCentralDatabase = "morvena-central";
constexpr const char* kCommonConfig = "config-common";
constexpr std::chrono::milliseconds kPauseBeforeEnd{777};

std::string ProbeAddress(const std::string& address) { return "http://" + address + ":5984/" + kJobsDatabase; }

/// A member read as text: a text as it is, nothing as "", any other value as its JSON text.
std::string AsText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

}  // namespace

void TParallelSearchForIPs::Start() {
    TParallelBase::Start();
    struct FinishOnExit {
        TParallelSearchForIPs& worker;
        ~FinishOnExit() { worker.Finish(); }
    } finish{*this};
    try {
        Scan();
    } catch (const std::exception& e) {
        SetError(e.what());
    }
    if (auto* task = CurrentTask()) task->Send(IPSEARCH_MSG_DONE);
}

void TParallelSearchForIPs::Scan() {
    FIP = CurrentTask()->Param().Text("StartingIP");
    FBase.clear();
    FResults = nlohmann::ordered_json::array();
    FHTTPClient.emplace();
    std::vector<int> candidates;
    if (const auto start = SplitSearchStart(FIP)) {
        FBase = start->base;
        FCurrentHost = start->ownHost;
        candidates = SearchCandidates(FCurrentHost);
    }
    if (!CurrentTask()) return;
    std::size_t probed = 0;
    for (int candidate : candidates) {
        if (CancellationSignalled()) break;
        Probe(FBase + "." + std::to_string(candidate));
        ReportProgress(candidates.size(), ++probed);
    }
}

void TParallelSearchForIPs::Probe(const std::string& address) {
    const std::string probeAddress = ProbeAddress(address);
    tasks::DebugOutput("Checking " + probeAddress);
    try {
        const std::string reply = FHTTPClient->Get(probeAddress, CurrentTask()->CancellationToken());
        const auto info = ParseBoundedJson<nlohmann::ordered_json>(reply);
        if (!info.is_object() || info.value("db_name", nlohmann::ordered_json()) != kJobsDatabase) return;
        tasks::DebugOutput("Found match! : " + probeAddress + " : " + reply);
        nlohmann::ordered_json found{{"ip", address}};
        FCouch->SetNewCredentials("http://" + address + ":5984/", "none", "none");
        if (FCouch->IsDocumentAvailable(kCentralDatabase, kCommonConfig)) {
            const auto common = FCouch->GetDocument(kCentralDatabase, kCommonConfig);
            found["press"] = AsText(common.value("press", nlohmann::ordered_json()));
        }
        FResults.push_back(std::move(found));
    } catch (const std::exception&) {
        // Not a workstation: no connection, an error status, a reply that is not JSON, or a
        // failing read of the common configuration.
    }
}

void TParallelSearchForIPs::ReportProgress(std::size_t total, std::size_t current) {
    FProgress = {{"total", total}, {"current", current}, {"available", FResults}};
    if (auto* task = CurrentTask()) task->Send(IPSEARCH_MSG_PROGRESS, FProgress);
}

void TParallelSearchForIPs::Finish() {
    FHTTPClient.reset();
    // A cancelled scan does not hold its owner's end for the pause.
    if (auto* task = CurrentTask()) task->Sleep(kPauseBeforeEnd);
    EndTask();
}

}  // namespace mv
