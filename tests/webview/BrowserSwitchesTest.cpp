/*
 * Checks the list of arguments a browser would be started with, as plain strings and without
 * starting one. Launch settings go in together with a flag for running as root, and the tests look
 * for switches that must or must not be there.
 */
#include "app/webview/detail/BrowserSwitches.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mv::webview::detail {
namespace {

bool Has(const std::vector<std::string>& line, const std::string& item) {
    return std::find(line.begin(), line.end(), item) != line.end();
}

// For switches that carry a value, where an exact comparison would miss the switch whatever its
// value is.
bool HasPrefix(const std::vector<std::string>& line, const std::string& prefix) {
    return std::any_of(line.begin(), line.end(), [&](const std::string& s) { return s.starts_with(prefix); });
}

TEST(BrowserCommandLine, CarriesTheLoaderSettings) {
    // Headless is the default, so the test leaves that setting alone and still expects the switch.
    BrowserLaunch launch;
    launch.userDataFolder = "/var/lib/mv/ui/MVReport";
    const auto line = BrowserCommandLine(launch, false);
    EXPECT_EQ(line.front(), "/usr/bin/chromium");
    for (const char* item :
         {"--remote-debugging-pipe", "--user-data-dir=/var/lib/mv/ui/MVReport", "--disable-web-security",
          "--allow-file-access-from-files", "--allow-running-insecure-content", "--allow-insecure-localhost",
          "--disable-background-networking", "--headless"})
        EXPECT_TRUE(Has(line, item)) << item;
    // The sandbox stays on unless the second argument says root.
    EXPECT_FALSE(Has(line, "--no-sandbox"));
    EXPECT_FALSE(HasPrefix(line, "--remote-debugging-port"));
    EXPECT_FALSE(HasPrefix(line, "--app="));
    EXPECT_EQ(line.back(), "about:blank");  // never the browser's own start page
}

TEST(BrowserCommandLine, AWindowIsAnAppWindowAndRootNeedsNoSandbox) {
    BrowserLaunch launch;
    launch.headless = false;
    launch.appStartUrl = "file:///tmp/start.html";
    const auto line = BrowserCommandLine(launch, true);
    EXPECT_TRUE(Has(line, "--app=file:///tmp/start.html"));
    EXPECT_FALSE(Has(line, "--headless"));
    EXPECT_TRUE(Has(line, "--no-sandbox"));
}

}  // namespace
}  // namespace mv::webview::detail
