#pragma once

#include "couchdb/ICouchDB.h"

#include <string>

namespace mv {

/// Which instance of a job index database a worker follows, from the database's information:
/// a database deleted and made anew, or restored from a copy, is another instance, and a
/// feed position of the old one means nothing in it.
struct JobIndexIdentity {
    std::string instanceStartTime;
    std::string uuid;

    /// From GET of the database ("instance_start_time", "uuid" where the server gives one).
    static JobIndexIdentity Of(const CouchJson& info);

    /// Whether `info` shows another instance than this one, followed up to `sequence`: another
    /// start time or uuid, or a position the database has not reached.
    bool ReplacedBy(const CouchJson& info, const std::string& sequence) const;
};

/// The number at the front of a feed position ("12" and "12-g1AAAA…" give 12); -1 when there
/// is none.
long long SequenceNumber(const std::string& sequence);

}  // namespace mv
