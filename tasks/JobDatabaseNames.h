#pragma once

#include <string_view>

namespace mv {

/// Whether `name` may be a job's own database, the one that deleting the job deletes with it:
/// a valid CouchDB database name (a lower-case letter, then lower-case letters, digits and
/// _$()+-/) that is none of the databases the jobs share (the job indexes, "morvena-scoring",
/// "morvena-central", "morvena-ctp-export", "morvena-spots"). The server's own databases begin
/// with "_" and so are never a job's.
bool IsJobOwnDatabase(std::string_view name);

}  // namespace mv
