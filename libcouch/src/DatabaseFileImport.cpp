// TMVCouchAPI::BringCouchFileTo5984: a database file copied into the server's data folder and,
// where the node-local interface exists, replicated from it into the clustered interface.

#include "MVCouchAPI.h"

#include "detail/ErrorAnswer.h"
#include "detail/FolderPath.h"
#include "detail/LocalServer.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace mv::mvcouch {
namespace {

constexpr int kReplicationAttempts = 20;

bool HasNodeLocalInterface(ICouchDB& nodeLocal) {
    try {
        nodeLocal.GetDatabaseInfo("");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DeleteIgnoringFailures(ICouchDB& client, const std::string& dbName) {
    try {
        client.DeleteDatabase(dbName);
    } catch (const std::exception&) {}
}

/// Copies the file; never overwrites (an existing target fails with the file layer's message).
void CopyDatabaseFile(const std::string& fileName, const std::string& target) {
    std::filesystem::copy_file(fileName, target, std::filesystem::copy_options::none);
}

/// Up to 20 one-time replications from the node-local database into the clustered one, with
/// a pause after each failed attempt.
void ReplicateIntoClustered(ICouchDB& nodeLocal, const std::string& baseName) {
    const std::string source = detail::NodeLocalAddressWithAccount() + baseName;
    const std::string destination = detail::ClusteredAddressWithAccount() + baseName;
    for (int attempt = 0; attempt < kReplicationAttempts; ++attempt) {
        if (nodeLocal.Replicate(source, destination, false, true, 1)) return;
        std::this_thread::sleep_for(detail::ReplicationPause());
    }
    throw std::runtime_error("Replication for " + baseName + " did not complete successfully");
}

}  // namespace

std::string TMVCouchAPI::BringCouchFileTo5984(const std::string& fileName, const std::string& couchDataPath,
                                              bool forceOverwrite) {
    try {
        // Without a data folder the copy would go to the file system's root; refused before any
        // database is deleted.
        if (couchDataPath.empty()) throw std::invalid_argument("No CouchDB data folder given for " + fileName);
        const std::string baseName = std::filesystem::path(fileName).stem().string();
        ICouchDBPtr local = detail::MakeLocalClient();
        ICouchDBPtr nodeLocal = detail::MakeNodeLocalClient();
        const bool nodeLocalPresent = HasNodeLocalInterface(*nodeLocal);
        const bool exists = local->IsDocumentAvailable(baseName, "");
        const std::string target = detail::InFolder(couchDataPath, baseName + ".couch");

        if (!forceOverwrite && exists) return "skip";
        if (forceOverwrite) {
            if (nodeLocalPresent) DeleteIgnoringFailures(*nodeLocal, baseName);
            DeleteIgnoringFailures(*local, baseName);
        }
        if (forceOverwrite || !nodeLocalPresent) CopyDatabaseFile(fileName, target);
        if (nodeLocalPresent) ReplicateIntoClustered(*nodeLocal, baseName);
        return "ok";
    } catch (const std::exception& error) {
        return detail::ErrorAnswer(error.what());
    }
}

}  // namespace mv::mvcouch
