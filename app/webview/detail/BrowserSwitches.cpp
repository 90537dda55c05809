#include "app/webview/detail/BrowserSwitches.h"

namespace mv::webview::detail {

std::vector<std::string> BrowserCommandLine(const BrowserLaunch& launch, bool runningAsRoot) {
    // The program alone speaks to the browser, over the pipe: a debugging port would let every
    // local account drive the page (the debugging endpoint is the operator's way in).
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
