#pragma once

#include <string>

namespace mv::detail {

/// The account sent by Basic authentication; an empty user sends none.
struct THttpAccount {
    std::string user;
    std::string password;
};

}  // namespace mv::detail
