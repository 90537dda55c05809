/*
 * Keeps each host's last link state so that Up and Down return true only on a change; `down` marks
 * a host that has not answered yet, `lost` one that stopped answering.
 */
#include "app/HostOutages.h"

namespace mv {

bool HostOutages::Up(const std::string& ip) {
    auto known = states_.find(ip);
    const bool cameBack = known != states_.end() && known->second != State::up;
    states_[ip] = State::up;
    return cameBack;
}

bool HostOutages::Down(const std::string& ip) {
    auto known = states_.find(ip);
    if (known == states_.end()) {
        states_[ip] = State::down;
        return false;
    }
    const bool begins = known->second == State::up;
    if (begins) known->second = State::lost;
    return begins;
}

}  // namespace mv
