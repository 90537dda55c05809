#pragma once

// Stand-ins for what surrounds the application object in tests: a page that records what
// it is told, dialogs answered by the test, a desktop that records what it would open, a
// PDF producer that records its calls, and a data folder with the shipped files in place.

#include "app/AppMVReport.h"
#include "tests/support/TestFiles.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::test {

using Json = nlohmann::ordered_json;

/// One thing said to the page: a commit, an event, a console line, a message box or a window
/// request ("zoom", "fullscreen", "minimize", "devtools", "presshosts").
struct PageEntry {
    std::string kind;
    std::string name;
    Json value;
};

class RecordingPage final : public IMainPage {
public:
    void CommitState(const std::string& name, const std::string& value) override { Add("commit", name, value); }
    void CommitState(const std::string& name, const Json& value) override { Add("commit", name, value); }
    void Broadcast(const std::string& eventName, const std::string& value) override { Add("event", eventName, value); }
    void ConsoleLog(const std::string& text) override { Add("log", "", text); }
    void ShowMessage(const std::string& text) override { Add("message", "", text); }
    void SetZoom(double factor) override { Add("zoom", "", factor); }
    void SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight) override {
        Add("fullscreen", "", Json::array({monitorIndex, fixedWidth, fixedHeight}));
    }
    void Minimize() override { Add("minimize", "", nullptr); }
    void ShowDevTools() override { Add("devtools", "", nullptr); }
    void SetPressHosts(const std::vector<std::string>& hosts) override { Add("presshosts", "", hosts); }

    std::vector<PageEntry> entries;

    /// The entries of one kind, optionally of one name.
    std::vector<PageEntry> Of(const std::string& kind, const std::string& name = {}) const;
    /// The names of the commits, in order.
    std::vector<std::string> CommitNames() const;
    std::vector<std::string> Messages() const;
    void Clear() { entries.clear(); }

private:
    void Add(std::string kind, std::string name, Json value) {
        entries.push_back({std::move(kind), std::move(name), std::move(value)});
    }
};

/// Dialogs whose answers the test queues; a dialog without a queued answer is cancelled, and
/// none is shown while `shown` is false. The answer arrives later on the loop, as with the
/// desktop's dialogs.
class FakeDialogs final : public webview::IFileDialogs {
public:
    explicit FakeDialogs(asio::io_context& io) : io_(io) {}
    void PickSaveFile(const webview::SaveFileRequest& request, webview::DialogAnswer answer) override;
    void PickFolder(webview::DialogAnswer answer) override;
    void PickOpenFile(const webview::OpenFileRequest& request, webview::DialogAnswer answer) override;

    std::deque<std::optional<std::string>> answers;
    bool shown = true;
    /// Answers delivered so far.
    int answered = 0;
    std::vector<webview::SaveFileRequest> saveRequests;
    int folderRequests = 0;
    std::vector<webview::OpenFileRequest> openRequests;

private:
    void Answer(webview::DialogAnswer answer);
    asio::io_context& io_;
};

class RecordingDesktop final : public IDesktop {
public:
    void OpenItem(const std::string& pathOrAddress) override { opened.push_back(pathOrAddress); }
    void ShowItemInFolder(const std::string& path) override { shown.push_back(path); }
    std::vector<std::string> opened;
    std::vector<std::string> shown;
};

class RecordingProducer final : public IReportProducer {
public:
    void InitializeWebViewComponent(bool shouldWait) override { calls.push_back({"Initialize", shouldWait}); }
    void SetSheetNumber(int value) override { calls.push_back({"SetSheetNumber", value}); }
    void SetLanguage(const Json& language) override { calls.push_back({"SetLanguage", language}); }
    void PrintPDF(const Json& request, const std::string& host) override {
        calls.push_back({"PrintPDF", Json::array({request, host})});
    }
    void NotifyCompletion(const std::string& payload) override { calls.push_back({"NotifyCompletion", payload}); }
    bool ReportUnderWay() const override { return underWay; }
    void DropReport() override { calls.push_back({"DropReport", nullptr}); }

    std::vector<std::pair<std::string, Json>> calls;
    bool underWay = false;
};

/// An all-users folder and a documents folder of its own, with the default configuration
/// document and language files in place (de and en).
class AppFolderFixture {
public:
    explicit AppFolderFixture(const Json& defaultConfig = DefaultConfig());

    static Json DefaultConfig();
    TAppFolders Folders() const;
    std::filesystem::path StoredConfigFile() const;
    Json StoredConfig() const;
    void WriteLanguage(const std::string& code, const std::string& content) const;

private:
    TempDir root_{"mv-app-test"};
};

/// The application object with recording stand-ins around it.
struct AppUnderTest {
    AppUnderTest(tasks::MainLoop& loop, const AppFolderFixture& folders);
    AppUnderTest(tasks::MainLoop& loop, const TAppFolders& folders);
    ~AppUnderTest();

    /// Calls the page operation `name` through the registry, as the web view host does:
    /// what it throws becomes a message box.
    void Call(const std::string& name, std::optional<std::string> argument = std::nullopt);

    tasks::MainLoop& loop;
    FakeDialogs dialogs;
    RecordingDesktop desktop;
    RecordingPage page;
    RecordingProducer* producer = nullptr;
    int closeRequests = 0;
    std::unique_ptr<TAppMVReport> app;
};

}  // namespace mv::test
