#pragma once

#include <string>

namespace mv {

/// One configured press host.
struct TReportHost {
    std::string name;
    std::string ip;
};

}  // namespace mv
