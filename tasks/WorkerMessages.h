#pragma once

#include <cstdint>

namespace mv {

/// The start message that a worker's own timer delivers once, 300 ms after its task began.
inline constexpr std::uint16_t MSG_TASK_START = 1724;
/// Worker to owner: the status object as compact JSON text, or a given text.
inline constexpr std::uint16_t MSG_TASK_STATUS = 1725;

}  // namespace mv
