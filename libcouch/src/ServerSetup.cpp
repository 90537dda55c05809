// TMVCouchAPI: the revision limit of a database and the single-node setup of the server.

#include "MVCouchAPI.h"

#include "couchdb/detail/JsonReply.h"
#include "detail/LocalServer.h"

namespace mv::mvcouch {

bool TMVCouchAPI::SetRevsLimit(const std::string& dbName, std::int32_t newLimit) {
    try {
        // A false from the client and an exception, such as one for a server that cannot be
        // reached, look the same to the caller.
        return detail::MakeLocalClient()->SetRevsLimit(dbName, newLimit);
    } catch (const std::exception&) {
        return false;
    }
}

bool TMVCouchAPI::EnableSingleNode(const std::string& user, const std::string& password) {
    try {
        ICouchDBPtr local = detail::MakeLocalClient();
        // When the setup is already done, the call ends here with true, and the user and password
        // given are not applied.
        if (mv::detail::MemberText(local->GetDatabaseInfo("_cluster_setup"), "state") == "single_node_enabled")
            return true;
        CouchJson setup = {
            {"action", "enable_single_node"}, {"bind_address", "0.0.0.0"}, {"username", user}, {"password", password}};
        // The request is sent as a document saved to "_cluster_setup", and success is read from
        // the reply's "ok" member.
        return mv::detail::MemberBool(local->SaveDocument("_cluster_setup", setup), "ok");
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace mv::mvcouch
