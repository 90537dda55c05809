#pragma once

// What the application object says to the main page and its window. The program's form
// puts the main web view host behind it; tests record it.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mv::webview {
class TWebViewWrapper;
}

namespace mv {

class IMainPage {
public:
    using Json = nlohmann::ordered_json;

    virtual ~IMainPage() = default;

    virtual void CommitState(const std::string& name, const std::string& value) = 0;
    /// A JSON object or array.
    virtual void CommitState(const std::string& name, const Json& value) = 0;
    virtual void Broadcast(const std::string& eventName, const std::string& value) = 0;
    virtual void ConsoleLog(const std::string& text) = 0;
    /// A modal message box.
    virtual void ShowMessage(const std::string& text) = 0;

    virtual void SetZoom(double factor) = 0;
    /// Lays the window over a monitor's work area; a non-zero fixed size replaces that size.
    virtual void SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight) = 0;
    virtual void Minimize() = 0;
    virtual void ShowDevTools() = 0;
    /// The press hosts whose CouchDB images carry the account's authorization.
    virtual void SetPressHosts(const std::vector<std::string>& hosts) = 0;
};

/// The main page shown by a web view host.
class TWebViewMainPage final : public IMainPage {
public:
    explicit TWebViewMainPage(webview::TWebViewWrapper& chrome) : chrome_(chrome) {}

    void CommitState(const std::string& name, const std::string& value) override;
    void CommitState(const std::string& name, const Json& value) override;
    void Broadcast(const std::string& eventName, const std::string& value) override;
    void ConsoleLog(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetZoom(double factor) override;
    void SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight) override;
    void Minimize() override;
    void ShowDevTools() override;
    void SetPressHosts(const std::vector<std::string>& hosts) override;

private:
    webview::TWebViewWrapper& chrome_;
};

}  // namespace mv
