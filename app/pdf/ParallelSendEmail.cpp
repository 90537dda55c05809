/*
 * Runs one mail job: the owner first hears that sending starts, then either that it is done or the
 * error text.
 */
#include "app/pdf/ParallelSendEmail.h"

#include "app/pdf/SmtpMail.h"
#include "foundation/BoundedJson.h"

namespace mv::pdf {

void TParallelSendEmail::Start() {
    TParallelBase::Start();
    try {
        const auto& parameters = CurrentTask()->Param();
        SendReportMail(parameters.Text("filePath"), parameters.Text("params"));
    } catch (...) {
        // The task ends on this path too, before the exception travels on.
        EndTask();
        throw;
    }
    EndTask();
}

void TParallelSendEmail::SendReportMail(const std::string& filePath, const std::string& params) {
    tasks::Task& task = *CurrentTask();
    task.Send(EMAIL_MSG_STARTING);
    try {
        // Parsing the request sits inside the try, so malformed settings reach the owner as an
        // error message as well.
        SendReportFile(SmtpSettings::FromRequest(ParseBoundedJson<nlohmann::ordered_json>(params)), filePath,
                       task.CancellationToken());
    } catch (const std::exception& e) {
        task.SendText(EMAIL_MSG_ERROR, e.what());
        return;
    }
    task.Send(EMAIL_MSG_DONE);
}

}  // namespace mv::pdf
