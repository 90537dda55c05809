#pragma once

#include "tasks/ParallelBase.h"
#include "tasks/SearchForIPsHttpClient.h"

#include <cstdint>
#include <optional>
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
/// when that document does not exist). Start parameter "StartingIP" (text). The cancellation
/// token is looked at before each probe.
class TParallelSearchForIPs : public TParallelBase {
public:
    void Start() override;

private:
    /// Builds the candidate list and probes it until the last candidate or a cancel.
    void Scan();
    void Probe(const std::string& address);
    void ReportProgress(std::size_t total, std::size_t current);
    /// The running probes' end: frees the client, waits 777 ms, ends the task.
    void Finish();

    std::string FIP;
    std::string FBase;
    int FCurrentHost = 0;
    std::optional<TSearchForIPsHttpClient> FHTTPClient;
    nlohmann::ordered_json FResults = nlohmann::ordered_json::array();
    nlohmann::ordered_json FProgress = nlohmann::ordered_json::object();
};

}  // namespace mv
