/*
 * Creates the browsers that the views run in and hands them out. FromEnvironment gathers the
 * options; the constructor creates the main browser at once, with a start page unless it is
 * headless, and then the optional debugging endpoint on its connection. BrowserFor gives visible
 * views the main browser and creates a second, headless one when another kind is first asked for,
 * which later calls share.
 */
#include "app/webview/WebViewLoader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "app/webview/detail/Desktop.h"
#include "foundation/HomeFolder.h"
#include "foundation/OwnFolders.h"
#include "foundation/Settings.h"

namespace mv::webview {
namespace {

// Works in one pass, so the ampersand of an entity just written is not escaped again: "A & B"
// gives "A &amp; B". Quotes stay as they are, so the result suits element text, not attribute
// values.
std::string EscapedHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// A folder of the account's own: its runtime folder, else its cache folder.
std::filesystem::path DebuggingSocketFolder() {
    // A variable set to nothing counts as unset. "/run/user/1000" gives "/run/user/1000/morvena".
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "morvena";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "morvena";
    return UserHomeFolder() / ".cache" / "morvena";
}

}  // namespace

// Any other text, the empty one included, means off; blanks are not trimmed, so " true" is off.
bool SettingIsOn(const std::string& value) {
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

WebViewLoaderOptions WebViewLoaderOptions::FromEnvironment(std::filesystem::path userDataFolder) {
    WebViewLoaderOptions options;
    options.userDataFolder = std::move(userDataFolder);
    options.remoteDebugging = SettingIsOn(mv::Settings::Get("remote_debugging", "false"));
    options.debuggingSocket = DebuggingSocketFolder() / "devtools.sock";
    options.headless = !detail::HasDisplay();
    return options;
}

WebViewLoader::WebViewLoader(asio::io_context& io, WebViewLoaderOptions options)
    : io_(io), options_(std::move(options)) {
    detail::BrowserLaunch launch;
    launch.executable = options_.chromiumPath;
    launch.userDataFolder = options_.userDataFolder;
    launch.headless = options_.headless;
    // The page must be written before the browser is created, since its address is part of the
    // launch data.
    if (!launch.headless) launch.appStartUrl = WriteAppStartPage();
    main_ = std::make_unique<detail::ChromiumBrowser>(io_, launch);
    if (options_.remoteDebugging) ServeDebugging();
}

void WebViewLoader::ServeDebugging() {
    if (main_->State() == detail::BrowserState::Failed) return;
    // Debugging is an extra: a failure is reported and the loader carries on without it.
    try {
        debugging_ = std::make_unique<detail::DebuggingEndpoint>(io_, main_->Connection(), options_.debuggingSocket);
        std::cerr << "WebView: the debugging endpoint listens at " << options_.debuggingSocket.string() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "WebView: no debugging endpoint: " << e.what() << '\n';
    }
}

// An empty path means that no endpoint is listening.
std::filesystem::path WebViewLoader::DebuggingSocket() const {
    return debugging_ ? debugging_->SocketPath() : std::filesystem::path();
}

WebViewLoader::~WebViewLoader() = default;

// A window without tabs opens only with a real page; this one stays empty until the
// main view navigates.
std::string WebViewLoader::WriteAppStartPage() const {
    const auto page = options_.userDataFolder / "start.html";
    // An output stream does not create missing folders, so this must come before the page is
    // written.
    MakeOwnFolderFor(page);
    std::ofstream(page) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                        << EscapedHtml(options_.windowTitle) << "</title></head><body></body></html>\n";
    return "file://" + page.string();
}

// The headless shell is used only when it is set and executable; otherwise the hidden views run in
// the main browser's program.
std::string WebViewLoader::HiddenViewsExecutable() const {
    if (!options_.headlessShellPath.empty() && ::access(options_.headlessShellPath.c_str(), X_OK) == 0)
        return options_.headlessShellPath;
    return options_.chromiumPath;
}

detail::ChromiumBrowser& WebViewLoader::BrowserFor(ViewKind kind) {
    if (kind == ViewKind::Visible) return *main_;
    if (!hidden_) {
        detail::BrowserLaunch launch;
        launch.executable = HiddenViewsExecutable();
        // Chromium allows one running instance per data folder, so the second browser gets its
        // own: "/x/data" gives "/x/data-print".
        launch.userDataFolder = options_.userDataFolder.string() + "-print";
        launch.headless = true;
        hidden_ = std::make_unique<detail::ChromiumBrowser>(io_, launch);
    }
    return *hidden_;
}

}  // namespace mv::webview
