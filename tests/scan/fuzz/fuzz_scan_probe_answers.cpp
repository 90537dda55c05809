// Fuzzes how the subnet scan reads the answers of the servers it probes: the answer to the
// probe of the job index database and the answer to the read of the common configuration.
// Input: one byte that picks the status, then the reply body.
#include "tasks/SearchForIPsAnswers.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

constexpr long kStatuses[] = {200, 401, 404, 403, 500, 302, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const mv::TProbeReply reply{kStatuses[data[0] % std::size(kStatuses)],
                                std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    (void)mv::ReadJobIndexProbe(reply);
    try {
        const auto found = mv::WorkstationFinding("127.0.0.2", reply);
        (void)found.dump();
    } catch (const std::exception&) {
        // A reply that is no workstation's: the scan passes over it.
    }
    return 0;
}
