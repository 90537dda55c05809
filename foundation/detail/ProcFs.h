#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mv::detail {

/// Id and executable name of every process in /proc, by ascending id; empty when /proc
/// cannot be read. Processes that end while being read are left out.
std::vector<std::pair<std::uint32_t, std::string>> SnapshotProcesses();

/// The executable's file name of a process: from its executable link, else from its
/// command name (completed from its first argument when the kernel cut it short).
std::string ExecutableName(std::uint32_t pid);

/// The full path of a process's executable; empty when it cannot be read.
std::string ExecutablePath(std::uint32_t pid);

/// The real user id of a process.
std::optional<unsigned> ProcessUserId(std::uint32_t pid);

}  // namespace mv::detail
