#pragma once

#include <string_view>

namespace mv::tasks {

/// Diagnostics of the workers (the debugger output of the program): one line to standard
/// error when the environment variable MV_DEBUG_OUTPUT is set, else nothing.
void DebugOutput(std::string_view line);

}  // namespace mv::tasks
