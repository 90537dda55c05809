#include "couchdb/detail/MaskedErrors.h"

#include "couchdb/CouchErrors.h"
#include "couchdb/detail/SecretMasking.h"
#include "couchdb/detail/ServerWords.h"

#include <exception>
#include <string>

namespace mv::detail {
namespace {

/// Throws a new E with the masked message, or rethrows the handled exception unchanged.
template <typename E, typename Thrown = E>
[[noreturn]] void RethrowAs(const std::exception& error, const std::string& masked) {
    if (masked == error.what()) throw;
    throw Thrown(masked);
}

/// The status line and the body are the server's words, each masked or withheld on its own.
[[noreturn]] void RethrowStatusError(const EHttpStatusError& error, const THttpAccount& client) {
    const std::string failure = "HTTP status " + std::to_string(error.StatusCode());
    std::string message = ServerWords(error.what(), failure, client);
    std::string body = ServerWords(error.ReplyBody(), failure, client);
    if (message == error.what() && body == error.ReplyBody()) throw;
    throw EHttpStatusError(error.StatusCode(), message, std::move(body));
}

}  // namespace

void RethrowMasked(const THttpAccount& client) {
    // The most derived classes first: each is thrown again as its own class. A status error's
    // texts and a refusal's reason are the server's words; the other messages are composed by
    // the client (a request path, the request's own body, the transport's error), and those
    // server words that they may quote were judged where they were quoted.
    try {
        throw;
    } catch (const EHttpStatusError& error) {
        RethrowStatusError(error, client);
    } catch (const ECouchError_Forbidden& error) {
        RethrowAs<ECouchError_Forbidden>(error, ServerWords(error.what(), "Access forbidden", client));
    } catch (const EHttpReplyTooSlow& error) {
        RethrowAs<EHttpReplyTooSlow>(error, MaskStandingSecrets(error.what()));
    } catch (const EHttpReadTimeout& error) {
        RethrowAs<EHttpReadTimeout>(error, MaskStandingSecrets(error.what()));
    } catch (const EHttpReplyTooLarge& error) {
        RethrowAs<EHttpReplyTooLarge>(error, MaskStandingSecrets(error.what()));
    } catch (const EHttpSocketError& error) {
        RethrowAs<EHttpSocketError>(error, MaskStandingSecrets(error.what()));
    } catch (const EHttpCancelled& error) {
        RethrowAs<EHttpCancelled>(error, MaskStandingSecrets(error.what()));
    } catch (const EHttpError& error) {
        RethrowAs<EHttpError>(error, MaskStandingSecrets(error.what()));
    } catch (const ECouchError_ServerOff& error) {
        RethrowAs<ECouchError_ServerOff>(error, MaskStandingSecrets(error.what()));
    } catch (const ECouchError_NotFound& error) {
        RethrowAs<ECouchError_NotFound>(error, MaskStandingSecrets(error.what()));
    } catch (const ECouchError_DbExists& error) {
        RethrowAs<ECouchError_DbExists>(error, MaskStandingSecrets(error.what()));
    } catch (const ECouchError_Conflict& error) {
        RethrowAs<ECouchError_Conflict>(error, MaskStandingSecrets(error.what()));
    } catch (const ECouchError_BadRequest& error) {
        RethrowAs<ECouchError_BadRequest>(error, MaskStandingSecrets(error.what()));
    } catch (const std::exception& error) {
        RethrowAs<std::exception, std::runtime_error>(error, MaskStandingSecrets(error.what()));
    }
}

}  // namespace mv::detail
