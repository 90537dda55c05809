#include "couchdb/detail/MaskedErrors.h"

#include "couchdb/CouchErrors.h"
#include "couchdb/detail/SecretMasking.h"

#include <exception>
#include <string>

namespace mv::detail {
namespace {

/// Throws a new E with the masked message, or rethrows the handled exception unchanged.
template <typename E, typename Thrown = E>
[[noreturn]] void RethrowAs(const std::exception& error, const THttpAccount& client) {
    std::string masked = MaskSecrets(error.what(), client);
    if (masked == error.what()) throw;
    throw Thrown(masked);
}

}  // namespace

void RethrowMasked(const THttpAccount& client) {
    // The most derived classes first: each is thrown again as its own class.
    try {
        throw;
    } catch (const EHttpStatusError& error) {
        std::string message = MaskSecrets(error.what(), client);
        std::string body = MaskSecrets(error.ReplyBody(), client);
        if (message == error.what() && body == error.ReplyBody()) throw;
        throw EHttpStatusError(error.StatusCode(), message, std::move(body));
    } catch (const EHttpReplyTooSlow& error) {
        RethrowAs<EHttpReplyTooSlow>(error, client);
    } catch (const EHttpReadTimeout& error) {
        RethrowAs<EHttpReadTimeout>(error, client);
    } catch (const EHttpReplyTooLarge& error) {
        RethrowAs<EHttpReplyTooLarge>(error, client);
    } catch (const EHttpSocketError& error) {
        RethrowAs<EHttpSocketError>(error, client);
    } catch (const EHttpCancelled& error) {
        RethrowAs<EHttpCancelled>(error, client);
    } catch (const EHttpError& error) {
        RethrowAs<EHttpError>(error, client);
    } catch (const ECouchError_ServerOff& error) {
        RethrowAs<ECouchError_ServerOff>(error, client);
    } catch (const ECouchError_NotFound& error) {
        RethrowAs<ECouchError_NotFound>(error, client);
    } catch (const ECouchError_DbExists& error) {
        RethrowAs<ECouchError_DbExists>(error, client);
    } catch (const ECouchError_Conflict& error) {
        RethrowAs<ECouchError_Conflict>(error, client);
    } catch (const ECouchError_BadRequest& error) {
        RethrowAs<ECouchError_BadRequest>(error, client);
    } catch (const ECouchError_Forbidden& error) {
        RethrowAs<ECouchError_Forbidden>(error, client);
    } catch (const std::exception& error) {
        // The JSON reader's errors quote the reply; a general exception carries the masked text.
        RethrowAs<std::exception, std::runtime_error>(error, client);
    }
}

}  // namespace mv::detail
