#pragma once

#include "tasks/SearchForIPsHttpClient.h"

#include <nlohmann/json.hpp>

#include <string>

namespace mv {

/// The database whose presence makes a server a press workstation.
inline constexpr const char* kProbedJobsDatabase = "morvena-jobs";

/// What a server's answer to the probe of its job index database tells.
enum class TProbeFinding {
    None,           ///< no workstation: no job index database, or an answer that is not CouchDB's
    Workstation,    ///< the job index database answered
    AccountNeeded,  ///< the server asks for an account (401): found, but only the account tells more
};

/// Reads the answer to a GET of the job index database: its information naming it (200),
/// or CouchDB's 401 for a server or database that admits no anonymous reader.
TProbeFinding ReadJobIndexProbe(const TProbeReply& reply);

/// The found object of an address whose server asked for an account: {"ip", "accountNeeded": true},
/// without a press name.
nlohmann::ordered_json AccountNeededFinding(const std::string& address);

/// The found object of a workstation from the answer to a GET of its common configuration:
/// {"ip", "press"} when the document was read, {"ip"} when it does not exist (404), and the
/// account-needed object on a 401. Throws ESearchProbeError on any other answer.
nlohmann::ordered_json WorkstationFinding(const std::string& address, const TProbeReply& commonConfig);

}  // namespace mv
