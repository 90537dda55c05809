#pragma once

#include "couchdb/ICouchDB.h"

#include <string>

namespace mv {

/// A mark that the job-list workers leave in a job index: a local document with a random token,
/// which neither the changes feed nor a replication carries. A job index deleted and made anew,
/// or restored from a copy, is without it, whatever its start time, uuid or position say.
class JobIndexMarker {
public:
    /// Reads the mark, leaving a new one when there is none, and keeps its token. An account
    /// that may not write leaves it unknown (a failure is raised only for a host that fails).
    void Take(ICouchDB& couch, const std::string& dbName);
    /// Whether the job index no longer carries the mark taken; false when none was taken.
    bool Lost(ICouchDB& couch, const std::string& dbName) const;
    void Forget() { token_.clear(); }

private:
    std::string token_;
};

}  // namespace mv
