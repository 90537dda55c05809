// TCouchDBIndy: the operations that send their own requests (changes feeds, copying,
// attachments, raw fetches). They leave the pending query parameters alone and pass the HTTP
// layer's errors on, masked as every error that leaves the client; a refused feed raises the
// HTTP layer's status error with the server's words as its message. The HTTP layer percent-encodes what cannot stand in
// an address (blanks, non-ASCII bytes) in every address it sends.

#include "couchdb/CouchDBIndy.h"

#include "couchdb/CouchErrors.h"
#include "couchdb/UriEncoding.h"
#include "couchdb/detail/AttachmentAddress.h"
#include "couchdb/detail/JsonReply.h"
#include "couchdb/detail/ServerWords.h"
#include "foundation/Settings.h"
#include "foundation/detail/AtomicFile.h"

#include <stdexcept>

namespace mv {
namespace {

// A long poll stays open until something changes, so with setReadTimeouts on a quiet database can
// end in EHttpReadTimeout instead of a reply.
constexpr std::int32_t kLongPollReadTimeoutMs = 3000;
constexpr const char* kJsonContentType = "application/json";
constexpr const char* kPngContentType = "image/png";
// All eight bytes count. None of them is zero, so the view covers the whole literal, and the hex
// escape ends at "P" because that is no hex digit.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

}  // namespace

// --- changes feeds

CouchJson TCouchDBIndy::ChangesFeed(const std::string& url, std::int32_t readTimeoutMs, bool closeOnTimeout) {
    // The reply bounds are given the wait only when it is also set as the read time-out, so that
    // the two agree; otherwise they get 0.
    const std::int32_t ownWaitMs = options_.setReadTimeouts ? readTimeoutMs : 0;
    if (options_.setReadTimeouts) httpServer_->SetReadTimeout(readTimeoutMs);
    httpServer_->SetContentType(kJsonContentType);
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json, ownWaitMs));
    detail::THttpReply reply = MaskingErrors([&] {
        try {
            return httpServer_->DoRequest("GET", url);
        } catch (const EHttpReadTimeout&) {  // a reply that trickles too
            // The answer may still arrive after the time-out; closing the connection keeps it from
            // being met by a later request. EHttpReplyTooSlow derives from the caught class and
            // takes this path as well.
            if (closeOnTimeout) httpServer_->Disconnect();
            throw;
        }
    });
    // The server's words, judged here once, are the message; the status stays with them, since a
    // busy server's refusal and a position or database it does not know ask different things of
    // the caller.
    if (reply.status >= 400) {
        const std::string words = detail::ServerWords(
            reply.body, "Changes feed answered status " + std::to_string(reply.status), httpServer_->Account());
        // The words serve as message and as body, so ReplyBody() gives the same text as what(),
        // not the raw reply.
        throw EHttpStatusError(reply.status, words, words);
    }
    return MaskingErrors([&] { return ReadReply(reply.body); });
}

CouchJson TCouchDBIndy::WatchChangesFeed(const std::string& dbName, const std::string& seq) {
    // For "db" and seq "42" the address ends in "db/_changes?feed=longpoll&since=42". The final
    // false leaves the connection open after a time-out, unlike the extended variant.
    return ChangesFeed(rootURL_ + dbName + "/_changes?feed=longpoll&since=" + seq, kLongPollReadTimeoutMs, false);
}

CouchJson TCouchDBIndy::WatchChangesFeedExtended(const std::string& dbName, const std::string& seq,
                                                 const std::string& feed, const std::string& filter, bool includeDocs,
                                                 std::int32_t timeoutMs) {
    // Values go in as given: feed "normal", seq "7" and filter "app/mine" without documents give
    // "?feed=normal&since=7&include_docs=false&filter=app/mine". The filter is left off when
    // empty, since an empty one would still be a filter name to the server. timeoutMs is not sent;
    // it only limits the wait on this side.
    std::string query = "?feed=" + feed + "&since=" + seq + "&include_docs=" + (includeDocs ? "true" : "false");
    if (!filter.empty()) query += "&filter=" + filter;
    return ChangesFeed(rootURL_ + dbName + "/_changes" + query, timeoutMs, true);
}

// --- copying

bool TCouchDBIndy::CopyDocument(const std::string& dbName, const std::string& sourceId,
                                const std::string& destinationId) {
    httpServer_->SetAccept(kJsonContentType);
    // COPY takes the new id from the Destination header, not from the address. No revision is
    // given, so a destination that already exists is refused and the answer is false.
    httpServer_->SetCustomHeaders({{"Destination", mv::EncodeURIComponent(destinationId)}});
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json));
    try {
        detail::THttpReply reply =
            httpServer_->DoRequest("COPY", rootURL_ + dbName + "/" + mv::EncodeURIComponent(sourceId));
        // DoRequest hands error statuses back as ordinary replies, so this call is what turns them
        // into exceptions.
        detail::RaiseForStatus(reply);
        return detail::MemberBool(detail::ParseReply(reply.body), "ok");
    } catch (const std::exception&) {
        return false;
    }
}

// --- raw fetches

std::string TCouchDBIndy::GetXml(const std::string& url) {
    httpServer_->SetContentType("text/xml");
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json));
    return MaskingErrors([&] {
        detail::THttpReply reply = httpServer_->DoRequest("GET", rootURL_ + url);
        detail::RaiseForStatus(reply);
        // A member of a local is not moved implicitly on return; without std::move the whole body
        // would be copied.
        return std::move(reply.body);
    });
}

bool TCouchDBIndy::GetPng(const std::string& url, const std::string& filePath) {
    try {
        httpServer_->SetContentType(kPngContentType);
        httpServer_->SetReplyBounds(BoundsFor(TReplyKind::File));
        detail::THttpReply reply = httpServer_->DoRequest("GET", rootURL_ + url);
        detail::RaiseForStatus(reply);
        // A success status does not prove that the body is an image. A body shorter than the
        // signature compares unequal too, and in both cases an existing file at filePath is left
        // as it was.
        if (reply.body.compare(0, kPngSignature.size(), kPngSignature) != 0) return false;
        detail::ReplaceFileAtomically(filePath, reply.body);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TCouchDBIndy::PostShowXML(const std::string& dbName, const std::string& designName,
                                      const std::string& showName, const std::string& docId, const CouchJson& payload) {
    std::string url = rootURL_ + dbName + "/_design/" + designName + "/_show/" + showName + "/" + docId;
    // The body is returned without being parsed, so the show function may answer in any text
    // format.
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json));
    return MaskingErrors([&] {
        detail::THttpReply reply = httpServer_->DoRequest("POST", url, payload.dump());
        detail::RaiseForStatus(reply);
        return std::move(reply.body);
    });
}

// --- attachments

std::string TCouchDBIndy::SaveAttachment(const std::string& dbName, const std::string& docId, const std::string& docRev,
                                         const std::string& filePath, const std::string& attachmentName) {
    // The file is read in full before the HTTP layer is touched.
    std::string content = detail::ReadWholeFile(filePath);
    // With encodeAttachmentSegments on, a slash in the document id or attachment name stays inside
    // its segment; otherwise both go in as given. docRev must be the document's current revision,
    // or the server refuses the attachment as a conflict.
    std::string url = options_.encodeAttachmentSegments
                          ? rootURL_ + dbName + "/" + EncodePathSegment(docId) + "/" +
                                EncodePathSegment(attachmentName) + "?rev=" + docRev
                          : rootURL_ + dbName + "/" + docId + "/" + attachmentName + "?rev=" + docRev;
    // CouchDB stores this content type with the attachment and serves it with the same type later.
    httpServer_->SetContentType(kPngContentType);
    httpServer_->SetReplyBounds(BoundsFor(TReplyKind::Json));
    return MaskingErrors([&] {
        detail::THttpReply reply = httpServer_->DoRequest("PUT", url, content);
        detail::RaiseForStatus(reply);
        return detail::MemberText(ReadReply(reply.body), "rev");
    });
}

bool TCouchDBIndy::SaveAttachmentFromHTTP(const std::string& url, const std::string& attachmentName,
                                          bool alreadyEncoded) {
    try {
        // Here url is a full address and not a path below rootURL_, and the account comes from the
        // settings, not from the HTTP layer.
        std::string address =
            detail::AttachmentDownloadAddress(url, alreadyEncoded, Settings::CouchUser(), Settings::CouchPassword());
        httpServer_->SetContentType(kPngContentType);
        httpServer_->SetReplyBounds(BoundsFor(TReplyKind::File));
        detail::THttpReply reply = httpServer_->DoRequest("GET", address);
        detail::RaiseForStatus(reply);
        // attachmentName is the path of the local file. It is written only after the status check,
        // but unlike in GetPng the content is not examined.
        detail::ReplaceFileAtomically(attachmentName, reply.body);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace mv
