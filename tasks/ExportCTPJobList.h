#pragma once

#include <string>
#include <vector>

namespace mv {

/// Job names in the order first added, each once (compared without regard to ASCII case).
class TExportCTPJobList {
public:
    /// Adds `name` unless it is present.
    void Add(const std::string& name);
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace mv
