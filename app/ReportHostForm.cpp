#include "app/ReportHostForm.h"

namespace mv {

TReportHostForm::TReportHostForm(tasks::MainLoop& loop, webview::WebViewLoader& loader, TAppFolders folders,
                                 ReportProducerFactory makeReportProducer)
    : loop_(loop),
      loader_(loader),
      folders_(std::move(folders)),
      makeReportProducer_(std::move(makeReportProducer)),
      dialogs_(loop.Context()) {}

// The host goes first: it still refers to the application object while it exists.
TReportHostForm::~TReportHostForm() {
    dialogs_.SetParentWindow(nullptr);
    if (FApp) FApp->SetChrome(nullptr);
    page_.reset();
    FChrome.reset();
    FApp.reset();
}

void TReportHostForm::FormCreate() {
    const std::string root = folders_.UIRootAddress();
    FApp = std::make_unique<TAppMVReport>(
        root, folders_, TAppMVReportServices{loop_, dialogs_, desktop_, makeReportProducer_, [this] { Close(); }});
    FChrome = std::make_unique<webview::TWebViewWrapper>(loop_.Context(), loader_, *FApp, root, kMainRoute);
    // The window manager's close button closes as the page's own does; once the window is gone
    // the program ends.
    FChrome->OnWindowClose([this] { return FApp->KeepWindowForQuestion(); },
                           [this] { FApp->CloseWithoutAsking("its window was closed"); });
    // The dialogs stay above the window (which fills the screen) as its children.
    dialogs_.SetParentWindow([this] { return FChrome ? FChrome->WindowHandle() : 0; });
    if (FApp->OpensDevTools()) FChrome->SetToOpenDevTools();
    const auto& config = FApp->Config();
    FChrome->SetFullScreen(config.active_monitor, config.fixed_width, config.fixed_height);
    page_ = std::make_unique<TWebViewMainPage>(*FChrome);
    FApp->SetChrome(page_.get());
}

void TReportHostForm::FormShow() { FChrome->Initialize(false); }

void TReportHostForm::Close() { loop_.Stop(); }

}  // namespace mv
