#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

/// A failure of a system call, carrying the system's text for the calling thread's last
/// error (errno at construction): "<msg>\r\nSystem giving message: <text>", or the text
/// alone when `msg` is empty.
class ESystemError : public std::runtime_error {
public:
    explicit ESystemError(std::string_view msg);
    /// The same with an explicit error number.
    ESystemError(std::string_view msg, int errorNumber);
};

}  // namespace mv
