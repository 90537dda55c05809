/*
 * Copies the process's environment without the program's own settings and keeps a pointer array
 * over the copies.
 */
#include "foundation/ChildEnvironment.h"

#include "foundation/Settings.h"

extern char** environ;

namespace mv {

ChildEnvironment::ChildEnvironment() {
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (!text.starts_with(Settings::kEnvironmentPrefix)) entries_.emplace_back(text);
    }
    // Pointers are taken only after the last insertion, since growing the vector moves the
    // strings.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

}  // namespace mv
