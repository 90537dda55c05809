/*
 * Looks up, ends and runs processes. IsProcessRunning and CloseProcess each read a fresh process
 * list, so their answers describe that moment only. The taskbar and window methods have empty
 * bodies.
 */
#include "foundation/TApp.h"

#include "foundation/AnsiText.h"
#include "foundation/ProcessList.h"
#include "foundation/detail/CommandRunner.h"
#include "foundation/detail/ProcessLookup.h"

#include <csignal>
#include <unistd.h>

namespace mv {

bool TApp::IsProcessRunning(std::string_view processName) {
    TProcesses processes;
    processes.ReadSystem();
    return processes.IndexOf(processName) >= 0;
}

bool TApp::CloseProcess(std::string_view processName, bool doRefreshTaskbar) {
    TProcesses processes;
    processes.ReadSystem();
    TProcess* target = detail::FindOtherProcessNamed(processes, processName, static_cast<std::uint32_t>(::getpid()));
    // SIGKILL can't be caught, so the target gets no chance to save or clean up. The method's
    // result tells whether a process was found, not whether the signal got through.
    if (target) ::kill(static_cast<pid_t>(target->ID()), SIGKILL);
    if (doRefreshTaskbar) RefreshTaskbarNotificationArea();
    return target != nullptr;
}

void TApp::RefreshTaskbarNotificationArea() {}

void TApp::ReactivateWindow(std::string_view) {}

std::string TApp::GetDosOutput(std::string_view CommandLine, const std::filesystem::path& Work) {
    auto result = detail::RunCommand(detail::SplitCommandLine(CommandLine), Work);
    // A command that could not be run looks the same to the caller as one that printed nothing.
    if (!result) return {};
    return IsValidUtf8(result->output) ? result->output : AnsiToUtf8(result->output);
}

}  // namespace mv
