#pragma once

#include "tasks/ParallelBase.h"
#include "tasks/SearchForIPsHttpClient.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace mv {

/// Events of the subnet scan (it takes no commands).
/// Progress: {"total": candidates, "current": probed so far, "available": workstations found so far}.
inline constexpr std::uint16_t IPSEARCH_MSG_PROGRESS = 0;
/// The scan ended (also after a cancel or an error); no value.
inline constexpr std::uint16_t IPSEARCH_MSG_DONE = 1;

/// The subnet scan: asks every other address of the start address's /24 network, nearest
/// first, whether its CouchDB server (port 5984) holds "morvena-jobs", and reports each such
/// workstation as {"ip", "press"} ("press" from "config-common" of "morvena-central", left out
/// when that document does not exist). The configured CouchDB account goes only to the
/// configured workstations; every other address is asked without it, and one whose server asks
/// for an account is reported as {"ip", "accountNeeded": true}.
/// Start parameters: "StartingIP" (text) and "ConfiguredHosts" (JSON array text of the
/// configured workstations' addresses; none when absent). The cancellation token is looked at
/// before each probe.
class TParallelSearchForIPs : public TParallelBase {
public:
    void Start() override;

private:
    /// Builds the candidate list and probes it until the last candidate or a cancel.
    void Scan();
    void ReadConfiguredHosts();
    void Probe(const std::string& address);
    TProbeAccount AccountFor(const std::string& address) const;
    void ReportProgress(std::size_t total, std::size_t current);
    /// The running probes' end: frees the client, waits 777 ms, ends the task.
    void Finish();

    std::string FIP;
    std::string FBase;
    int FCurrentHost = 0;
    std::optional<TSearchForIPsHttpClient> FHTTPClient;
    std::set<std::string> FConfiguredHosts;
    nlohmann::ordered_json FResults = nlohmann::ordered_json::array();
    nlohmann::ordered_json FProgress = nlohmann::ordered_json::object();
};

}  // namespace mv
