#pragma once

// The e-mail worker: sends one finished report as the attachment of one message, on a task
// thread, and reports to its owner by worker messages.

#include "tasks/ParallelBase.h"

#include <cstdint>
#include <string>

namespace mv::pdf {

/// Worker to owner: the error's message as plain text.
inline constexpr std::uint16_t EMAIL_MSG_ERROR = 0;
/// Worker to owner: the mail was sent.
inline constexpr std::uint16_t EMAIL_MSG_DONE = 1;
/// Worker to owner: sending begins.
inline constexpr std::uint16_t EMAIL_MSG_STARTING = 2;

/// Start parameters: "filePath" (the file to attach) and "params" (the print request as JSON text).
class TParallelSendEmail final : public TParallelBase {
public:
    void Start() override;

private:
    void SendReportMail(const std::string& filePath, const std::string& params);
};

}  // namespace mv::pdf
