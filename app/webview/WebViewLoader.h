#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <asio/io_context.hpp>

#include "app/webview/detail/ChromiumBrowser.h"
#include "app/webview/detail/DebuggingEndpoint.h"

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
    /// Serves the main browser's debugging endpoint to this account alone, on a Unix socket.
    bool remoteDebugging = false;
    /// Where that socket lies: $XDG_RUNTIME_DIR/morvena/devtools.sock, else
    /// ~/.cache/morvena/devtools.sock.
    std::filesystem::path debuggingSocket;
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
    /// The debugging endpoint's socket; empty when none listens.
    std::filesystem::path DebuggingSocket() const;

private:
    void ServeDebugging();
    std::string WriteAppStartPage() const;
    std::string HiddenViewsExecutable() const;

    asio::io_context& io_;
    WebViewLoaderOptions options_;
    std::unique_ptr<detail::ChromiumBrowser> main_;
    std::unique_ptr<detail::ChromiumBrowser> hidden_;
    // Declared after the browser it serves, so that it ends first.
    std::unique_ptr<detail::DebuggingEndpoint> debugging_;
};

/// True when a setting text means "on" (1, true, yes, on; any case).
bool SettingIsOn(const std::string& value);

}  // namespace mv::webview
