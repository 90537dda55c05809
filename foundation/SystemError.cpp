/*
 * Builds an exception text from the caller's message and the system's description of an error
 * number.
 */
#include "foundation/SystemError.h"

#include <cerrno>
#include <system_error>

namespace mv {
namespace {

std::string ComposeMessage(std::string_view msg, int errorNumber) {
    std::string systemText = std::generic_category().message(errorNumber);
    if (msg.empty()) return systemText;
    return std::string(msg) + "\r\nSystem giving message: " + systemText;
}

}  // namespace

// errno is read as an argument, before composing the message can change it.
ESystemError::ESystemError(std::string_view msg) : ESystemError(msg, errno) {}

ESystemError::ESystemError(std::string_view msg, int errorNumber)
    : std::runtime_error(ComposeMessage(msg, errorNumber)) {}

}  // namespace mv
