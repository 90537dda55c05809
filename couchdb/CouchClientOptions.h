#pragma once

// Options of the HTTP CouchDB client. The defaults give the report program's client; the
// maintenance library builds its client with the differences it needs.

#include <cstdint>

namespace mv {

struct TCouchClientOptions {
    /// GET and POST answered 500 are sent once more after 100 ms. Off: the status error at once.
    bool retryAfterServerError = true;
    /// Any failure of a HEAD (status, lost connection, anything) answers {"error": true}.
    /// Off: only an error status does; a socket error is raised as ServerOff.
    bool headNeverRaises = false;
    /// Other failures of the request routine are wrapped as "Unknown data error: <cause>".
    /// Off: they reach the caller as raised.
    bool wrapUnknownErrors = true;
    /// The request routine and the changes feeds set their read time-outs. Off: none is set
    /// anywhere and requests wait as long as the transport waits.
    bool setReadTimeouts = true;
    /// The read time-out of the request routine in ms (with setReadTimeouts); 0 waits without
    /// limit. A client that must not hang on a server that accepts but never answers sets one.
    std::int32_t requestReadTimeoutMs = 0;
    /// ServerOff message "Database server is stopped: " + the socket error trimmed, without line
    /// breaks or tabs. Off: "Database server is stopped. " + the socket error as given.
    bool trimServerOffMessage = true;
    /// IsDocumentAvailable with an empty id sends a HEAD of the database. Off: answers false.
    bool headDatabaseForEmptyDocId = false;
    /// Replicate waits 500 ms after every attempt. Off: no pause.
    bool pauseAfterReplicateAttempt = true;
    /// SaveAttachment encodes the document id and the attachment name as single path segments
    /// ("/" inside them becomes %2F). Off: the whole address is URL-encoded at once.
    bool encodeAttachmentSegments = true;

    /// The maintenance library's build: every difference above switched to its other form.
    static constexpr TCouchClientOptions MaintenanceLibrary() {
        return {.retryAfterServerError = false,
                .headNeverRaises = true,
                .wrapUnknownErrors = false,
                .setReadTimeouts = false,
                .trimServerOffMessage = false,
                .headDatabaseForEmptyDocId = true,
                .pauseAfterReplicateAttempt = false,
                .encodeAttachmentSegments = false};
    }
};

}  // namespace mv
