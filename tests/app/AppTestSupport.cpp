#include "tests/app/AppTestSupport.h"

#include <asio/post.hpp>
#include <gtest/gtest.h>

namespace mv::test {

// An empty name matches every entry of the kind. The result holds copies, so it stays valid after
// Clear or further entries.
std::vector<PageEntry> RecordingPage::Of(const std::string& kind, const std::string& name) const {
    std::vector<PageEntry> found;
    for (const auto& entry : entries)
        if (entry.kind == kind && (name.empty() || entry.name == name)) found.push_back(entry);
    return found;
}

std::vector<std::string> RecordingPage::CommitNames() const {
    std::vector<std::string> names;
    for (const auto& entry : Of("commit")) names.push_back(entry.name);
    return names;
}

std::vector<std::string> RecordingPage::Messages() const {
    std::vector<std::string> texts;
    for (const auto& entry : Of("message")) texts.push_back(entry.value.get<std::string>());
    return texts;
}

// The outcome is settled now, so answers queued later do not change it. With one queued path and
// two dialogs, the first gets the path and the second gets no path, a cancel. While dialogs are
// not shown, the queue is left as it is for later ones.
void FakeDialogs::Answer(webview::DialogAnswer answer) {
    webview::DialogOutcome outcome{std::nullopt, shown};
    if (shown && !answers.empty()) {
        outcome.path = answers.front();
        answers.pop_front();
    }
    // Posted so that the caller returns before its answer arrives. The count goes up first, so the
    // callback already finds itself counted. This object has to live until the loop has run the
    // post.
    asio::post(io_, [this, answer = std::move(answer), outcome] {
        ++answered;
        answer(outcome);
    });
}

void FakeDialogs::PickSaveFile(const webview::SaveFileRequest& request, webview::DialogAnswer answer) {
    saveRequests.push_back(request);
    Answer(std::move(answer));
}

void FakeDialogs::PickFolder(webview::DialogAnswer answer) {
    ++folderRequests;
    Answer(std::move(answer));
}

void FakeDialogs::PickOpenFile(const webview::OpenFileRequest& request, webview::DialogAnswer answer) {
    openRequests.push_back(request);
    Answer(std::move(answer));
}

// Lays out the files a start needs; the folders are created first, as writing a file does not make
// its parents here.
AppFolderFixture::AppFolderFixture(const Json& defaultConfig) {
    const TAppFolders folders = Folders();
    std::filesystem::create_directories(folders.DefaultConfigFile().parent_path());
    WriteFile(folders.DefaultConfigFile(), defaultConfig.dump(2));
    WriteLanguage("en", R"({"language":"English","close":"Close"})");
    WriteLanguage("de", R"({"language":"Deutsch","close":"Schließen"})");
}

// The host list is empty, so an application started with this contacts no press unless a test adds
// one.
Json AppFolderFixture::DefaultConfig() {
    return Json::parse(R"({
      "_id": "config-report", "_rev": "7-shipped",
      "remote_hosts": [],
      "language": "en",
      "pdf_config": [
        {"name": "Full", "paper": "A4", "margin": 10},
        {"name": "Daily", "paper": "A3", "margin": 5},
        {"name": "Short", "paper": "Letter", "margin": 0}
      ],
      "joblist_sorting_field": "timestamp", "joblist_sorting_direction": -1,
      "ui_zoom_level": 1.25, "active_monitor": 1, "fixed_width": 1280, "fixed_height": 800
    })");
}

TAppFolders AppFolderFixture::Folders() const { return {root_.Path() / "allusers", root_.Path() / "Documents"}; }

std::filesystem::path AppFolderFixture::StoredConfigFile() const {
    return Folders().ConfigStoreRoot() / "morvena-central" / "config-report.json";
}

// Reads the file anew on each call, so a test sees the latest save; it throws if there is no valid
// document there.
Json AppFolderFixture::StoredConfig() const { return Json::parse(ReadFile(StoredConfigFile())); }

void AppFolderFixture::WriteLanguage(const std::string& code, const std::string& content) const {
    const auto file = Folders().LanguageFile(code);
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, content);
}

AppUnderTest::AppUnderTest(tasks::MainLoop& mainLoop, const AppFolderFixture& folders)
    : AppUnderTest(mainLoop, folders.Folders()) {}

// The page is attached after the application is built, so nothing said during construction is
// recorded. A constructor that throws leaves through here to the test.
AppUnderTest::AppUnderTest(tasks::MainLoop& mainLoop, const TAppFolders& folders)
    : loop(mainLoop), dialogs(mainLoop.Context()) {
    app = std::make_unique<TAppMVReport>("file:///ui/index.html#", folders,
                                         TAppMVReportServices{loop, dialogs, desktop,
                                                              [this](TAppMVReport&) {
                                                                  auto made = std::make_unique<RecordingProducer>();
                                                                  // The pointer is kept before ownership passes to the
                                                                  // application; it is valid for as long as the
                                                                  // application keeps the producer.
                                                                  producer = made.get();
                                                                  return made;
                                                              },
                                                              [this] { ++closeRequests; }});
    app->SetChrome(&page);
}

// The application goes first, while the page, dialogs and desktop it refers to still exist.
AppUnderTest::~AppUnderTest() { app.reset(); }

// An unknown name, or an argument given where none is taken or missing where one is, fails the
// test and returns before the operation runs.
void AppUnderTest::Call(const std::string& name, std::optional<std::string> argument) {
    const webview::HostOperation* operation = app->PublishedOperations().Find(name);
    ASSERT_NE(operation, nullptr) << name;
    ASSERT_EQ(operation->TakesText(), argument.has_value()) << name;
    try {
        if (argument) std::get<webview::HostOperation::OneText>(operation->call)(*argument);
        else std::get<webview::HostOperation::NoArgument>(operation->call)();
    } catch (const std::exception& e) {
        // The refusals and errors that an operation throws are thus read with Messages, next to
        // those the application shows itself.
        page.ShowMessage(e.what());
    }
}

}  // namespace mv::test
