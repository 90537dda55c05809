#pragma once

// The test peers: a real CouchDB-compatible server, a scripted HTTP server and an SMTP server,
// with small file and port helpers. Link `mv_test_support`.

#include "tests/support/CouchPeer.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestFiles.h"
