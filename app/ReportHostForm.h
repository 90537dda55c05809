#pragma once

// The main form of MVReport: creates the application object and the main web view host,
// lays the window over the configured monitor and shows the page.

#include "app/AppFolders.h"
#include "app/AppMVReport.h"
#include "app/DesktopActions.h"
#include "app/MainPage.h"
#include "app/webview/FileDialogs.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/WebViewWrapper.h"
#include "tasks/MainLoop.h"

#include <memory>

namespace mv {

class TReportHostForm {
public:
    static constexpr const char* kCaption = "MorvenaReport";
    static constexpr const char* kMainRoute = "/mvreport/home";

    TReportHostForm(tasks::MainLoop& loop, webview::WebViewLoader& loader, TAppFolders folders,
                    ReportProducerFactory makeReportProducer);
    ~TReportHostForm();
    TReportHostForm(const TReportHostForm&) = delete;
    TReportHostForm& operator=(const TReportHostForm&) = delete;

    /// Application object, main host, developer tools when asked for, monitor placement.
    void FormCreate();
    /// Creates the browser (now or once the loader is ready) and shows the main page.
    void FormShow();
    /// Closing the main form ends the main loop and so the program.
    void Close();

    TAppMVReport& App() { return *FApp; }
    webview::TWebViewWrapper& Chrome() { return *FChrome; }

private:
    tasks::MainLoop& loop_;
    webview::WebViewLoader& loader_;
    TAppFolders folders_;
    ReportProducerFactory makeReportProducer_;
    webview::DesktopFileDialogs dialogs_;
    TXdgDesktop desktop_;
    std::unique_ptr<TAppMVReport> FApp;
    std::unique_ptr<webview::TWebViewWrapper> FChrome;
    std::unique_ptr<TWebViewMainPage> page_;
};

}  // namespace mv
