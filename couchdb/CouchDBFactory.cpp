/*
 * Builds the two document stores behind ICouchDB, a CouchDB server over HTTP or JSON files in
 * folders, as shared pointers.
 */
#include "couchdb/CouchDBFileSystem.h"
#include "couchdb/CouchDBIndy.h"

namespace mv {

ICouchDBPtr CreateCouchDBIndy(const std::string& rootAddress, const TCouchClientOptions& options) {
    return std::make_shared<TCouchDBIndy>(rootAddress, options);
}

ICouchDBPtr CreateCouchDBFileSystem(const std::string& rootDocsPath) {
    return std::make_shared<TCouchDBFileSystem>(rootDocsPath);
}

}  // namespace mv
