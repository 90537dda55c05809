#pragma once

#include <string>
#include <vector>

namespace mv {

/// The environment for a program this process starts: the process's own, less the installation
/// settings given as environment variables. Those carry the CouchDB account and passwords, which
/// no child needs; a child would pass them on to its own children and show them to anyone who
/// may read its environment.
class ChildEnvironment {
public:
    /// Takes the process's environment as it is now.
    ChildEnvironment();
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    /// The "NAME=value" entries, ending in a null pointer, as posix_spawn takes them.
    char* const* Get() const { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

}  // namespace mv
