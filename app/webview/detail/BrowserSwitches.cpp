#include "app/webview/detail/BrowserSwitches.h"

namespace mv::webview::detail {

std::vector<std::string> BrowserCommandLine(const BrowserLaunch& launch, bool runningAsRoot) {
    std::vector<std::string> line = {
        launch.executable,
        "--remote-debugging-pipe",
        "--user-data-dir=" + launch.userDataFolder.string(),
        // The local pages read each other and the press hosts' databases.
        "--disable-web-security",
        "--allow-file-access-from-files",
        "--allow-running-insecure-content",
        "--allow-insecure-localhost",
        // Nothing leaves the machine on the browser's own account.
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-domain-reliability",
        "--disable-client-side-phishing-detection",
        "--disable-breakpad",
        "--disable-search-engine-choice-screen",
        "--no-pings",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-gpu",
        "--password-store=basic",
    };
    if (runningAsRoot) {
        line.emplace_back("--no-sandbox");
        line.emplace_back("--test-type");
    }
    if (launch.remoteDebugging) {
        line.emplace_back("--remote-debugging-address=127.0.0.1");
        line.emplace_back("--remote-debugging-port=" + std::to_string(kRemoteDebuggingPort));
    }
    // The first page is always local: the browser's own start page would go out to the net.
    if (launch.headless) {
        line.emplace_back("--headless");
        line.emplace_back("about:blank");
    } else {
        line.emplace_back("--app=" + launch.appStartUrl);
    }
    return line;
}

}  // namespace mv::webview::detail
