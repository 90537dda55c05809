/*
 * Prints diagnostic lines to standard error on request.
 */
#include "tasks/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace mv::tasks {

void DebugOutput(std::string_view line) {
    // Looked up on the first call only, so later changes to the environment go unnoticed.
    static const bool enabled = std::getenv("MV_DEBUG_OUTPUT") != nullptr;
    if (enabled) {
        std::string text(line);
        text += '\n';
        std::fputs(text.c_str(), stderr);
    }
}

}  // namespace mv::tasks
