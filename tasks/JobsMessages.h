#pragma once

#include <cstdint>

namespace mv {

// Commands of the job-list worker (owner to worker).
inline constexpr std::uint16_t JOBS_CMD_GET_ALL = 1;       // none
inline constexpr std::uint16_t JOBS_CMD_DELETE = 2;        // JSON array of job ids (text) of the worker's host
inline constexpr std::uint16_t JOBS_CMD_DAILY_REPORT = 3;  // start date "yyyy-mm-dd" or ""
inline constexpr std::uint16_t JOBS_CMD_GET_SHEETS = 4;    // job id (plain text)

// Events of the job-list worker (worker to owner).
inline constexpr std::uint16_t JOBS_MSG_ERROR = 1;         // plain text for the user
inline constexpr std::uint16_t JOBS_MSG_JOBS = 2;          // JSON array of job rows
inline constexpr std::uint16_t JOBS_MSG_COUNT = 3;         // JSON object
inline constexpr std::uint16_t JOBS_MSG_HOST_DOWN = 4;     // the host address (plain text)
inline constexpr std::uint16_t JOBS_MSG_HOST_UP = 5;       // {"ip", "index"}
inline constexpr std::uint16_t JOBS_MSG_DELETED = 6;       // {"ip", "index", "ids": [job ids]}
inline constexpr std::uint16_t JOBS_MSG_DAILY_REPORT = 7;  // {"ip", "data", "jobs"}
inline constexpr std::uint16_t JOBS_MSG_SHEETS = 8;        // JSON array
// The host answers and its job index is being set up (its views may be built first).
inline constexpr std::uint16_t JOBS_MSG_HOST_PREPARING = 9;  // {"ip", "index"}
// The host answers but its job index cannot be set up (told once until it is set up): it is
// not served, and tried again as a host that is down.
inline constexpr std::uint16_t JOBS_MSG_HOST_UNUSABLE = 10;  // {"ip", "index", "reason"}

}  // namespace mv
