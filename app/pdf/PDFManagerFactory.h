#pragma once

// How the program gives its application object the PDF producer: the producer reports to the
// object's OnPDFStatus and shows its message boxes on the main page.
//
//   TReportHostForm form(loop, loader, folders, pdf::PDFManagerFactory(loop, loader));

#include "app/AppMVReport.h"
#include "app/pdf/PDFManager.h"

#include <memory>

namespace mv::pdf {

inline ReportProducerFactory PDFManagerFactory(tasks::MainLoop& loop, webview::WebViewLoader& loader) {
    return [&loop, &loader](TAppMVReport& app) -> std::unique_ptr<IReportProducer> {
        auto producer = std::make_unique<TPDFManager>(
            loop, loader, [&app](TPDFStatus status, const std::string& text) { app.OnPDFStatus(status, text); },
            app.PrintingPageAddress(), app.PrintoutFolder());
        producer->SetMessageSink([&app](const std::string& text) {
            if (IMainPage* page = app.ChromeMaster()) page->ShowMessage(text);
        });
        return producer;
    };
}

}  // namespace mv::pdf
