#pragma once

#include <cstdint>

namespace mv {

// Commands of the job-loading worker (owner to worker).
inline constexpr std::uint16_t LOADER_CMD_LOAD = 1;    // {"host", "name", "sheetAndSide", "sheetToLoad" | "reload"}
inline constexpr std::uint16_t LOADER_CMD_AROUND = 2;  // {"current", "isPlus"} (the page's text)

// Events of the job-loading worker (worker to owner).
inline constexpr std::uint16_t LOADER_MSG_ERROR = 1;  // plain text
inline constexpr std::uint16_t LOADER_MSG_JOB = 2;    // the whole TJobData
inline constexpr std::uint16_t LOADER_MSG_SHEET = 3;  // one scoring document

}  // namespace mv
