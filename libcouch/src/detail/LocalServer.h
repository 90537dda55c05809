#pragma once

// The clients of the local CouchDB server and the addresses the library gives it.
//
// Settings (mv::Settings; env MORVENA_<KEY> or the settings file):
//   couch_local_url            the clustered interface, default "http://localhost:5984/"
//   couch_node_local_url       the node-local interface, default "http://localhost:5986/"
//   couch_replication_pause_ms the pause after a failed replication attempt, default 777

#include "couchdb/ICouchDB.h"

#include <chrono>
#include <string>

namespace mv::mvcouch::detail {

/// A client of the clustered interface, with the library's client options.
ICouchDBPtr MakeLocalClient();
/// A client of the node-local interface; its root carries the configured account.
ICouchDBPtr MakeNodeLocalClient();

/// The clustered interface's root with the configured account as user information.
std::string ClusteredAddressWithAccount();
/// The node-local interface's root with the configured account as user information.
std::string NodeLocalAddressWithAccount();

/// The pause after a failed replication attempt.
std::chrono::milliseconds ReplicationPause();

/// `address` ("http://host:port/") with "user:password@" before the host (each percent-encoded);
/// unchanged when no user is configured or the address has no scheme.
std::string WithAccount(const std::string& address, const std::string& user, const std::string& password);

}  // namespace mv::mvcouch::detail
