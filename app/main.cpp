// MVReport: the report program. Its whole user interface is a web page in Chromium.

#include "app/AppFolders.h"
#include "app/ReportHostForm.h"
#include "app/SingleInstance.h"
#include "app/StartRefusal.h"
#include "app/pdf/PDFManagerFactory.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/detail/Desktop.h"
#include "tasks/MainLoop.h"

#include <asio/signal_set.hpp>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace {

// A later start of the same account on the same data folder shows the running program's
// window and ends before it starts a browser of its own. When the running program does not
// answer (it is still starting, or hangs), that it runs is said where the user looks.
int ShowRunningProgram(const mv::TAppFolders& folders) {
    using namespace std::chrono_literals;
    const std::string running = std::string(mv::TReportHostForm::kCaption) +
                                " is already running for this account with the data folder " +
                                folders.DataFolder().string();
    if (mv::KnockOnRunningInstance(folders.DataFolder(), 5s) && mv::webview::detail::HasDisplay()) {
        std::cerr << running << "; its window was brought to the front\n";
        return 0;
    }
    mv::ReportRefusedStart(running);
    return 1;
}

}  // namespace

int main() {
    using namespace mv;
    try {
        tasks::MainLoop loop;
        const TAppFolders folders = TAppFolders::FromEnvironment();
        const auto instance = TSingleInstance::Claim(loop.Context(), folders.DataFolder());
        if (!instance) return ShowRunningProgram(folders);
        webview::WebViewLoader loader(
            loop.Context(), webview::WebViewLoaderOptions::FromEnvironment(folders.BrowserUserDataFolder("MVReport")));
        TReportHostForm form(loop, loader, folders, pdf::PDFManagerFactory(loop, loader));
        form.FormCreate();
        form.FormShow();
        instance->OnKnock([&form] { form.Chrome().BringToForeground(); });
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
