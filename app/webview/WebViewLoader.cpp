#include "app/webview/WebViewLoader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "app/webview/detail/Desktop.h"
#include "foundation/OwnFolders.h"
#include "foundation/Settings.h"

namespace mv::webview {
namespace {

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

}  // namespace
bool SettingIsOn(const std::string& value) {
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

WebViewLoaderOptions WebViewLoaderOptions::FromEnvironment(std::filesystem::path userDataFolder) {
    WebViewLoaderOptions options;
    options.userDataFolder = std::move(userDataFolder);
    options.remoteDebugging = SettingIsOn(mv::Settings::Get("remote_debugging", "false"));
    options.headless = !detail::HasDisplay();
    return options;
}

WebViewLoader::WebViewLoader(asio::io_context& io, WebViewLoaderOptions options)
    : io_(io), options_(std::move(options)) {
    detail::BrowserLaunch launch;
    launch.executable = options_.chromiumPath;
    launch.userDataFolder = options_.userDataFolder;
    launch.headless = options_.headless;
    launch.remoteDebugging = options_.remoteDebugging;
    if (!launch.headless) launch.appStartUrl = WriteAppStartPage();
    main_ = std::make_unique<detail::ChromiumBrowser>(io_, launch);
}

WebViewLoader::~WebViewLoader() = default;

// A window without tabs opens only with a real page; this one stays empty until the
// main view navigates.
std::string WebViewLoader::WriteAppStartPage() const {
    const auto page = options_.userDataFolder / "start.html";
    MakeOwnFolderFor(page);
    std::ofstream(page) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                        << EscapedHtml(options_.windowTitle) << "</title></head><body></body></html>\n";
    return "file://" + page.string();
}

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
        launch.userDataFolder = options_.userDataFolder.string() + "-print";
        launch.headless = true;
        hidden_ = std::make_unique<detail::ChromiumBrowser>(io_, launch);
    }
    return *hidden_;
}

}  // namespace mv::webview
