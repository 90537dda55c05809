#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::detail {

/// What a finished command left: its exit status and everything it wrote to standard
/// output and standard error.
struct CommandResult {
    int exitCode = -1;  // -1 when it ended by a signal
    std::string output;
};

/// Runs `argv` (the program looked up on PATH) without a shell, with standard output and
/// standard error into one pipe and the caller's standard input; in `workFolder` unless empty.
/// Waits for its end. Nothing when it cannot be started.
std::optional<CommandResult> RunCommand(const std::vector<std::string>& argv,
                                        const std::filesystem::path& workFolder = {});

/// Splits a command line into arguments: blanks separate them, double quotes group blanks
/// into one argument, and a backslash before a double quote makes it literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace mv::detail
