#pragma once

// Options of the HTTP CouchDB client. The defaults give the report program's client; the
// maintenance library builds its client with the differences it needs.

#include <cstddef>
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
    /// How long a view query (GetView, PostView, CountViewRows) may wait for the first byte of
    /// its reply, in ms (with setReadTimeouts): a server builds a view on its first query, which
    /// takes minutes for a large database. Once the reply has begun, the request read time-out
    /// holds again. 0: the request read time-out holds throughout.
    std::int32_t viewFirstByteTimeoutMs = 0;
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
    /// The largest reply body of the request routine, the changes feeds, copying and the raw
    /// text fetches, in bytes: ample room for a document (the server stores at most 8 MB), a
    /// page of rows, a job's scoring snapshot or a feed result. A reply past it ends at once
    /// with "Reply too large".
    std::size_t jsonReplyLimit = std::size_t{64} << 20;
    /// The largest image or attachment fetched (GetPng, SaveAttachmentFromHTTP), in bytes.
    std::size_t fileReplyLimit = std::size_t{256} << 20;
    /// Once a reply has begun, every window of this length must bring at least 1 KiB, or the
    /// request ends with "Reply too slow" (a reply that trickles); a changes feed's window adds
    /// the feed's own wait. 0 sets no such rule.
    std::int32_t progressWindowMs = 75000;

    /// The maintenance library's build: every difference above switched to its other form.
    static constexpr TCouchClientOptions MaintenanceLibrary() {
        return {.retryAfterServerError = false,
                .headNeverRaises = true,
                .wrapUnknownErrors = false,
                .setReadTimeouts = false,
                .trimServerOffMessage = false,
                .headDatabaseForEmptyDocId = true,
                .pauseAfterReplicateAttempt = false,
                .encodeAttachmentSegments = false,
                // Bulk look-ups bring back the stored versions of whole files of documents.
                .jsonReplyLimit = std::size_t{256} << 20};
    }
};

}  // namespace mv
