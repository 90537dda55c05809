/*
 * Puts "error_" before a failure message after masking the secrets in it.
 */
#include "detail/ErrorAnswer.h"

#include "couchdb/detail/SecretMasking.h"

namespace mv::mvcouch::detail {

std::string ErrorAnswer(std::string_view message) { return "error_" + mv::detail::MaskStandingSecrets(message); }

}  // namespace mv::mvcouch::detail
