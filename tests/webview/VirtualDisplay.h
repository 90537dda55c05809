#pragma once

// An X server (Xvfb) on a free display number, ended with the test.

#include <random>
#include <string>

#include <unistd.h>

#include "app/webview/detail/ChildProcess.h"

namespace mv::webview::testing {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

class VirtualDisplay {
public:
    VirtualDisplay() {
        std::random_device seed;
        std::uniform_int_distribution<int> pick(200, 899);
        for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
            const int number = pick(seed);
            if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;
            const std::string display = ":" + std::to_string(number);
            // Without -noreset the server starts over each time its last client leaves, and a
            // client that connects meanwhile cannot open the display.
            server_ = detail::ChildProcess::Spawn(
                {kXvfb, display, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}, {});
            for (int wait = 0; wait < 100 && name_.empty(); ++wait) {
                if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) name_ = display;
                usleep(50 * 1000);
            }
        }
    }
    const std::string& Name() const { return name_; }

private:
    detail::ChildProcess server_;
    std::string name_;
};

}  // namespace mv::webview::testing
