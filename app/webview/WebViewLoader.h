#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <asio/io_context.hpp>

#include "app/webview/detail/ChromiumBrowser.h"

namespace mv::webview {

/// Settings of the process-wide loader.
struct WebViewLoaderOptions {
    std::string chromiumPath = "/usr/bin/chromium";
    /// The browser for hidden views when installed: the headless shell prints a page without
    /// starting a compositor process for every print (about ten times faster); otherwise the
    /// hidden views run in `chromiumPath` headless.
    std::string headlessShellPath = "/usr/bin/chromium-headless-shell";
    /// The main browser's profile; the printing browser uses this folder + "-print".
    std::filesystem::path userDataFolder;
    /// Opens the debugging port 9334 on 127.0.0.1 for the main browser.
    bool remoteDebugging = false;
    /// A window needs a display; without one every view is headless.
    bool headless = true;
    /// The window's caption until the page sets its own.
    std::string windowTitle = "MorvenaReport";

    /// Options from the installation settings ("remote_debugging", default off) and the
    /// environment (DISPLAY or WAYLAND_DISPLAY give a window).
    static WebViewLoaderOptions FromEnvironment(std::filesystem::path userDataFolder);
};

enum class ViewKind { Visible, Hidden };

/// Starts the browsers of the process: the main browser at once, and a headless one for
/// hidden views when first asked for.
class WebViewLoader {
public:
    WebViewLoader(asio::io_context& io, WebViewLoaderOptions options);
    ~WebViewLoader();
    WebViewLoader(const WebViewLoader&) = delete;
    WebViewLoader& operator=(const WebViewLoader&) = delete;

    /// The browser for a view; starts the hidden views' browser on first use.
    detail::ChromiumBrowser& BrowserFor(ViewKind kind);
    const WebViewLoaderOptions& Options() const { return options_; }

private:
    std::string WriteAppStartPage() const;
    std::string HiddenViewsExecutable() const;

    asio::io_context& io_;
    WebViewLoaderOptions options_;
    std::unique_ptr<detail::ChromiumBrowser> main_;
    std::unique_ptr<detail::ChromiumBrowser> hidden_;
};

/// True when a setting text means "on" (1, true, yes, on; any case).
bool SettingIsOn(const std::string& value);

}  // namespace mv::webview
