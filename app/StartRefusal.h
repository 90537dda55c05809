#pragma once

// A start that is refused (a folder of another account, a data folder that cannot be read)
// ends with its reason where the user looks: on standard error and, with a display, in a
// message box.

#include <string>

#include "app/webview/FileDialogs.h"

namespace mv {

/// Writes the reason to standard error; with a display and a dialog program, also shows it in
/// an error message box and returns once the box was closed. The box needs nothing of the
/// program's own folders, which may be the very reason of the refusal.
void ReportRefusedStart(const std::string& reason, const webview::DialogTool& tool = webview::DialogTool::Find());

}  // namespace mv
