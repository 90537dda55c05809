#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mv::webview::detail {

/// How one browser process is started.
struct BrowserLaunch {
    std::string executable = "/usr/bin/chromium";
    std::filesystem::path userDataFolder;
    bool headless = true;
    /// The page an app window opens with (a window without tabs needs a real page).
    std::string appStartUrl;
};

/// The command line: the executable, then the switches.
std::vector<std::string> BrowserCommandLine(const BrowserLaunch& launch, bool runningAsRoot);

}  // namespace mv::webview::detail
