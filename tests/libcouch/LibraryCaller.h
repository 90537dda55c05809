#pragma once

// Runs the C driver (MVCouchDriver.c), which loads libMVCouch.so with dlopen as another program
// of the suite does, and points the library's settings at the test servers.

#include "tests/support/CouchPeer.h"

#include <string>
#include <vector>

namespace mv::test {

inline constexpr const char* kLibraryUser = "mv-admin";
inline constexpr const char* kLibraryPassword = "p@ss:w/rd";

/// The driver's output lines for one call of `exportName` with `arguments`.
/// Throws std::runtime_error when the driver cannot run or exits with a failure.
std::vector<std::string> CallExport(const std::string& exportName, const std::vector<std::string>& arguments = {});
/// The single answer line of a call.
std::string CallExportOnce(const std::string& exportName, const std::vector<std::string>& arguments = {});

/// The library's settings for the calls that follow: the account above, the clustered and
/// node-local addresses and a pause of 1 ms after a failed replication attempt.
void PointLibraryAt(const std::string& clusteredUrl, const std::string& nodeLocalUrl);

/// One pouchdb-server for the whole binary, with the library's account as its admin.
CouchPeer& LibraryPeer();
/// The library pointed at LibraryPeer(), with no node-local interface.
void PointLibraryAtPeer();

/// "http://127.0.0.1:PORT" where nothing listens.
std::string UnreachableUrl();

}  // namespace mv::test
