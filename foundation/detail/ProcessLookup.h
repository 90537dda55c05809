#pragma once

#include "foundation/ProcessList.h"

#include <cstdint>
#include <string_view>

namespace mv::detail {

/// The first process of `processes` named exactly `name` that is not `self`; null when none.
TProcess* FindOtherProcessNamed(const TProcesses& processes, std::string_view name, std::uint32_t self);

}  // namespace mv::detail
