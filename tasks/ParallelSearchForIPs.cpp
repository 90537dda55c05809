/*
 * Scans the network of a start address for hosts that serve the job index database, one probe
 * after another. Start runs Scan, which readies the configured hosts, the HTTP client and the
 * candidates, then probes each candidate and reports progress after it. Findings gather in
 * FResults, so every progress message carries the whole list so far. An exception that leaves Scan
 * is recorded as the task's error, and the done message still follows.
 */
#include "tasks/ParallelSearchForIPs.h"

#include "foundation/BoundedJson.h"
#include "tasks/DebugOutput.h"
#include "tasks/SearchForIPsAnswers.h"
#include "tasks/SearchForIPsCandidates.h"

namespace mv {
namespace {

constexpr const char* kCommonConfigPath = "morvena-central/config-common";
constexpr std::chrono::milliseconds kPauseBeforeEnd{777};

std::string ServerAddress(const std::string& address) { return "http://" + address + ":5984/"; }

}  // namespace

void TParallelSearchForIPs::Start() {
    TParallelBase::Start();
    // The destructor runs as Start is left, so the task ends only after the done message was sent,
    // or when an exception cuts Start short.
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
    ReadConfiguredHosts();
    FHTTPClient.emplace();
    std::vector<int> candidates;
    // A start address without four parts leaves the candidates empty: no probe, no progress, just
    // the done message. A fourth part that is no number throws to Start.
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

void TParallelSearchForIPs::ReadConfiguredHosts() {
    FConfiguredHosts.clear();
    const auto& parameters = CurrentTask()->Param();
    if (!parameters.Has("ConfiguredHosts")) return;
    for (const auto& host : ParseBoundedJson<nlohmann::ordered_json>(parameters.Text("ConfiguredHosts"))) {
        // Elements that are not text are skipped.
        if (host.is_string()) FConfiguredHosts.insert(host.get<std::string>());
    }
}

TProbeAccount TParallelSearchForIPs::AccountFor(const std::string& address) const {
    // The match is on the exact text, so a host configured by name or with padded numbers is asked
    // without the account.
    return FConfiguredHosts.contains(address) ? TProbeAccount::Sent : TProbeAccount::Withheld;
}

void TParallelSearchForIPs::Probe(const std::string& address) {
    const std::string probeAddress = ServerAddress(address) + kProbedJobsDatabase;
    tasks::DebugOutput("Checking " + probeAddress);
    const auto stop = CurrentTask()->CancellationToken();
    try {
        const TProbeReply reply = FHTTPClient->Get(probeAddress, AccountFor(address), stop);
        switch (ReadJobIndexProbe(reply)) {
        case TProbeFinding::None:
            return;
        case TProbeFinding::AccountNeeded:
            tasks::DebugOutput("Found a server that asks for an account: " + probeAddress);
            FResults.push_back(AccountNeededFinding(address));
            return;
        case TProbeFinding::Workstation:
            tasks::DebugOutput("Found match! : " + probeAddress + " : " + reply.body);
            // This read comes before the push: if it or WorkstationFinding throws, the address is
            // left out of the results, though it still counts as probed.
            const auto common = FHTTPClient->Get(ServerAddress(address) + kCommonConfigPath, AccountFor(address), stop);
            FResults.push_back(WorkstationFinding(address, common));
            return;
        }
    } catch (const std::exception&) {
        // Not a workstation: no connection, an oversized or broken reply, or a failing read of
        // the common configuration.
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
