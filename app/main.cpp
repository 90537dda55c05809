// MVReport: the report program. Its whole user interface is a web page in Chromium.

#include "app/AppFolders.h"
#include "app/ReportHostForm.h"
#include "app/StartRefusal.h"
#include "app/pdf/PDFManagerFactory.h"
#include "app/webview/WebViewLoader.h"
#include "tasks/MainLoop.h"

#include <asio/signal_set.hpp>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

int main() {
    using namespace mv;
    try {
        tasks::MainLoop loop;
        const TAppFolders folders = TAppFolders::FromEnvironment();
        webview::WebViewLoader loader(
            loop.Context(), webview::WebViewLoaderOptions::FromEnvironment(folders.BrowserUserDataFolder("MVReport")));
        TReportHostForm form(loop, loader, folders, pdf::PDFManagerFactory(loop, loader));
        form.FormCreate();
        form.FormShow();
        // Ending the program from outside (a signal, the end of the session) is closing the main
        // form without a question.
        asio::signal_set stop(loop.Context(), SIGINT, SIGTERM, SIGHUP);
        stop.async_wait([&form](const asio::error_code& error, int signal) {
            if (!error) {
                form.App().CloseWithoutAsking("ended by signal " + std::to_string(signal) + " (" + strsignal(signal) +
                                              ")");
            }
        });
        std::cerr << TReportHostForm::kCaption << ": showing " << form.Chrome().PageAddress() << '\n';
        loop.Run();
    } catch (const std::exception& e) {
        ReportRefusedStart(std::string("MVReport cannot start: ") + e.what());
        return 1;
    }
    return 0;
}
