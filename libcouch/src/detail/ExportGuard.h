#pragma once

// The one frame of every export: runs the operation and turns anything it throws into the
// export's own failure answer, so that no exception crosses the library boundary.

#include "couchdb/detail/SecretMasking.h"

#include <exception>
#include <string>
#include <type_traits>

namespace mv::mvcouch::detail {

/// body() answers the export; onFailure(message) answers it after a failure (the message
/// with secrets masked). Should onFailure fail as well, a value-initialised answer is given.
template <class Body, class OnFailure>
auto GuardExport(Body&& body, OnFailure&& onFailure) noexcept -> decltype(body()) {
    using Answer = decltype(body());
    std::string message;
    try {
        return body();
    } catch (const std::exception& error) {
        try {
            message = mv::detail::MaskStandingSecrets(error.what());
        } catch (...) {}
    } catch (...) {
        message = "unknown failure";
    }
    try {
        return onFailure(message);
    } catch (...) {
        if constexpr (!std::is_void_v<Answer>) return Answer{};
    }
}

}  // namespace mv::mvcouch::detail
