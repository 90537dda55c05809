/*
 * Walks the list by index and stops at the first match, returning the address of the entry, not a
 * copy.
 */
#include "foundation/detail/ProcessLookup.h"

namespace mv::detail {

TProcess* FindOtherProcessNamed(const TProcesses& processes, std::string_view name, std::uint32_t self) {
    for (int i = 0; i < processes.Count(); ++i) {
        TProcess& process = processes.GetItem(i);
        if (process.Name() == name && process.ID() != self) return &process;
    }
    return nullptr;
}

}  // namespace mv::detail
