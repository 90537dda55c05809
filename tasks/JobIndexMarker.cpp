#include "tasks/JobIndexMarker.h"

#include "couchdb/CouchErrors.h"

#include <cstdio>
#include <random>

namespace mv {

namespace {

constexpr const char* kMarkName = "morvena-report-instance";

std::string NewToken() {
    std::random_device source;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", source(), source(), source(), source());
    return text;
}

/// The mark's token, "" when the job index carries none.
std::string TokenOf(ICouchDB& couch, const std::string& dbName) {
    try {
        return couch.GetLocalDocument(dbName, kMarkName).value("token", std::string());
    } catch (const ECouchError_NotFound&) {
        return {};
    }
}

}  // namespace

void JobIndexMarker::Take(ICouchDB& couch, const std::string& dbName) {
    token_ = TokenOf(couch, dbName);
    if (!token_.empty()) return;
    const std::string token = NewToken();
    try {
        couch.SaveLocalDocument(dbName, kMarkName, CouchJson{{"token", token}});
        token_ = token;
    } catch (const ECouchError_Conflict&) {
        token_ = TokenOf(couch, dbName);  // another workstation left its mark meanwhile
    } catch (const ECouchError_Forbidden&) {
        // An account that may not write: the job index is told by its other signs.
    } catch (const ECouchError_NotFound&) {
        // A server without local documents: likewise.
    } catch (const EHttpStatusError&) {
        // Refused otherwise (401 and the like): likewise.
    }
}

bool JobIndexMarker::Lost(ICouchDB& couch, const std::string& dbName) const {
    return !token_.empty() && TokenOf(couch, dbName) != token_;
}

}  // namespace mv
