/*
 * Forwards every main page request unchanged to the web view wrapper, so that application code can
 * depend on the IMainPage interface alone. The wrapper is held by reference and not owned, so it
 * must outlive this object. Nothing is checked or buffered here; what a call does and how it fails
 * is up to the wrapper.
 */
#include "app/MainPage.h"

#include "app/webview/WebViewWrapper.h"

namespace mv {

void TWebViewMainPage::CommitState(const std::string& name, const std::string& value) {
    chrome_.CommitState(name, value);
}
void TWebViewMainPage::CommitState(const std::string& name, const Json& value) { chrome_.CommitState(name, value); }
void TWebViewMainPage::Broadcast(const std::string& eventName, const std::string& value) {
    chrome_.Broadcast(eventName, value);
}
void TWebViewMainPage::ConsoleLog(const std::string& text) { chrome_.ConsoleLog(text); }
void TWebViewMainPage::ShowMessage(const std::string& text) { chrome_.ShowMessage(text); }
void TWebViewMainPage::SetZoom(double factor) { chrome_.SetZoom(factor); }
void TWebViewMainPage::SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight) {
    chrome_.SetFullScreen(monitorIndex, fixedWidth, fixedHeight);
}
void TWebViewMainPage::Minimize() { chrome_.Minimize(); }
void TWebViewMainPage::ShowDevTools() { chrome_.ShowDevTools(); }
void TWebViewMainPage::SetPressHosts(const std::vector<std::string>& hosts) { chrome_.SetPressHosts(hosts); }

}  // namespace mv
