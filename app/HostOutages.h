#pragma once

// What the application object knows of each press host's link: whether it answered, so that
// an outage is told the user once and a host that comes back is known as such.

#include <map>
#include <string>

namespace mv {

class HostOutages {
public:
    /// Forgets every host (a new host list is applied).
    void Clear() { states_.clear(); }
    /// The host answers; true when it was known down before (it came back).
    bool Up(const std::string& ip);
    /// The host does not answer; true when it answered before (an outage begins), false
    /// when it was down from the start or is known down already.
    bool Down(const std::string& ip);

private:
    enum class State { up, down, lost };
    std::map<std::string, State> states_;
};

}  // namespace mv
