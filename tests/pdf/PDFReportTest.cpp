// Reports end to end: the application object with its PDF producer, the printing page in
// headless Chromium, a press workstation's job data in pouchdb-server on 127.x.y.z:5984.

#include "app/pdf/PDFManager.h"
#include "app/pdf/PDFManagerFactory.h"
#include "tests/app/AppTestSupport.h"
#include "tests/pdf/PdfFiles.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestFiles.h"
#include "tools/fixture/Fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace mv::pdf {
namespace {

namespace fs = std::filesystem;
using namespace mv::pdf::testing;
using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string SourceDir() {
    const char* dir = std::getenv("MV_SOURCE_DIR");
    return dir ? dir : MV_TEST_SOURCE_DIR;
}

Json Sections(bool allOn) {
    Json sections = Json::object();
    for (const char* key :
         {"job_details", "printing_conditions", "measurement_numbers", "summary", "dotgain", "signature", "lab_graphs",
          "tvi_graphs", "g7_graphs", "ctp_graphs", "sheet_counter", "deltae_trend", "density_trend", "g7"})
        sections[key] = allOn || std::string(key) == "job_details" || std::string(key) == "summary";
    return sections;
}

class PDFReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("MORVENA_COUCH_USER");
        unsetenv("MORVENA_COUCH_PASSWORD");
        couch_ = new test::CouchPeer(test::CouchPeer::AtPort5984());
        fixture::FixtureOptions options;
        options.jobs = 3;
        options.maxSheets = 3;
        options.maxMeasurementsPerSide = 4;
        filled_ = new fixture::FixtureResult(fixture::FillWorkstation(couch_->Url(), options));
        loop_ = new tasks::MainLoop;
        profile_ = new test::TempDir("mv-pdf-profile");
        webview::WebViewLoaderOptions loaderOptions;
        loaderOptions.userDataFolder = profile_->Path() / "MVReport";
        loader_ = new webview::WebViewLoader(loop_->Context(), loaderOptions);
    }
    static void TearDownTestSuite() {
        delete loader_;
        delete loop_;
        delete profile_;
        delete filled_;
        delete couch_;
    }

    void SetUp() override {
        const std::string root = "file://" + SourceDir() + "/ui/report/printout/printout.html#";
        app = std::make_unique<TAppMVReport>(
            root, folders.Folders(),
            TAppMVReportServices{*loop_, dialogs, desktop, PDFManagerFactory(*loop_, *loader_), [] {}});
        app->SetChrome(&page);
        producer = static_cast<TPDFManager*>(app->PDFManager());
        producer->InitializeWebViewComponent(true);
        ASSERT_TRUE(
            loop_->RunUntil([&] { return producer->PrintingChrome()->IsBrowserCreated(); }, std::chrono::seconds(60)));
        test::WriteFile(logo, SmallPng());
    }
    void TearDown() override {
        app.reset();
        if (std::getenv("MV_KEEP_REPORT")) files.Keep();
    }

    static const fixture::FixtureJob& NewestJob() { return filled_->jobs.back(); }

    Json Request(const std::string& reportType, Json templateObject, int number = 0) {
        return Json{{"reportType", reportType},
                    {"number", number},
                    {"job", NewestJob().id},
                    {"sheetAndSide", ""},
                    {"templateObject", std::move(templateObject)},
                    {"email", ""}};
    }
    Json Template(const std::string& paper, double margin, bool allSections) {
        return Json{{"name", "Customer"},
                    {"company_name", "Harbour Print Ltd"},
                    {"company_logo", logo.string()},
                    {"print_report", Sections(allSections)},
                    {"sheet_report", Sections(allSections)},
                    {"paper", paper},
                    {"margin", margin}};
    }

    // Runs a report as the main page asks for it, choosing `target` (nullopt: cancelled).
    void RunReport(const Json& request, std::optional<std::string> target) {
        dialogs.answers.push_back(std::move(target));
        app->SetChrome(&page);
        producer->SetLanguage(Json::object());
        app->SelectPDFDestination(request.value("job", ""));
        ASSERT_TRUE(loop_->RunUntil([&] { return dialogs.answers.empty(); }, std::chrono::seconds(5)));
        producer->SetSheetNumber(request.value("reportType", "") == "Sheet report" ? request.value("number", 0) : 0);
        producer->PrintPDF(request, couch_->Host());
        const bool ended =
            loop_->RunUntil([&] { return !page.Of("event", "PDF_Complete").empty() || !page.Messages().empty(); },
                            std::chrono::seconds(120));
        ASSERT_TRUE(ended) << "the report neither completed nor failed";
    }

    std::vector<std::string> Progress() const {
        std::vector<std::string> percents;
        for (const auto& entry : page.entries)
            if (entry.kind == "event" && entry.name.starts_with("printprogress:"))
                percents.push_back(entry.name.substr(14));
        return percents;
    }
    std::vector<std::string> PrintoutFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(producer->PrintoutFolder()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static test::CouchPeer* couch_;
    static fixture::FixtureResult* filled_;
    static tasks::MainLoop* loop_;
    static test::TempDir* profile_;
    static webview::WebViewLoader* loader_;

    test::AppFolderFixture folders;
    test::FakeDialogs dialogs{loop_->Context()};
    test::RecordingDesktop desktop;
    test::RecordingPage page;
    std::unique_ptr<TAppMVReport> app;
    TPDFManager* producer = nullptr;
    test::TempDir files{"mv-pdf-report"};
    fs::path logo = files.Path() / "logo.png";
};

test::CouchPeer* PDFReportTest::couch_ = nullptr;
fixture::FixtureResult* PDFReportTest::filled_ = nullptr;
tasks::MainLoop* PDFReportTest::loop_ = nullptr;
test::TempDir* PDFReportTest::profile_ = nullptr;
webview::WebViewLoader* PDFReportTest::loader_ = nullptr;

TEST_F(PDFReportTest, AJobReportOfSeveralPagesGoesToTheChosenFile) {
    const fs::path target = files.Path() / "chosen" / "report.pdf";
    fs::create_directories(target.parent_path());
    test::WriteFile(target, "an older report of that name");
    RunReport(Request("Job report", Template("A4", 10, true)), target.string());

    EXPECT_TRUE(page.Messages().empty()) << page.Messages().front();
    ASSERT_EQ(page.Of("event", "PDF_Complete").size(), 1u);
    EXPECT_EQ(page.Of("event", "PDF_Complete")[0].value, target.string());
    const int pages = PdfPageCount(target);
    EXPECT_GE(pages, 2);
    // Every page printed once, as the page that was shown, in order.
    const auto pageTexts = PdfPageTexts(target);
    ASSERT_EQ(pageTexts.size(), static_cast<std::size_t>(pages));
    for (int n = 1; n <= pages; ++n)
        EXPECT_THAT(pageTexts[n - 1], HasSubstr("Page " + std::to_string(n) + " of " + std::to_string(pages)));
    EXPECT_THAT(PdfPageSize(target), StartsWith("595.92 x 841.92 pts"));
    const std::string text = PdfText(target);
    for (const std::string& expected : std::vector<std::string>{
             "Harbour Print Ltd", "Job report", "Job details", "Measurements", "Tone value increase", "Approval",
             NewestJob().id, "Page 1 of " + std::to_string(pages),
             "Page " + std::to_string(pages) + " of " + std::to_string(pages)})
        EXPECT_THAT(text, HasSubstr(expected));

    // Progress: one step for the set-up, one per page, the join; no work file is left.
    const auto progress = Progress();
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(pages + 2));
    EXPECT_EQ(progress.front(), std::to_string(static_cast<int>(std::lround(100.0 / (pages + 1)))));
    EXPECT_EQ(progress[progress.size() - 2], "100");
    EXPECT_EQ(progress.back(), "100");
    EXPECT_EQ(PrintoutFiles(), std::vector<std::string>{"company_logo"});
    // The company logo stands on every page.
    EXPECT_GE(PdfImageCount(target), pages);
}

TEST_F(PDFReportTest, AOnePageSheetReportWithoutTargetStaysInThePrintoutFolder) {
    const int measurement = NewestJob().sides.front().measurements.front();
    Json layout = Template("Letter", 10, false);
    layout["company_logo"] = (files.Path() / "no-such-logo.png").string();
    fs::create_directories(producer->PrintoutFolder());
    test::WriteFile(producer->PrintoutFolder() / "company_logo", "a logo of an earlier report");
    RunReport(Request("Sheet report", layout, measurement), std::nullopt);

    EXPECT_TRUE(page.Messages().empty()) << page.Messages().front();
    ASSERT_EQ(page.Of("event", "PDF_Complete").size(), 1u);
    EXPECT_EQ(page.Of("event", "PDF_Complete")[0].value, "");
    EXPECT_EQ(PrintoutFiles(), std::vector<std::string>{"merged.pdf"});
    const fs::path report = producer->PrintoutFolder() / "merged.pdf";
    EXPECT_EQ(PdfPageCount(report), 1);
    EXPECT_THAT(PdfPageSize(report), StartsWith("612 x 792 pts"));
    const std::string text = PdfText(report);
    EXPECT_THAT(text, HasSubstr("Sheet report"));
    EXPECT_THAT(text, HasSubstr("#" + std::to_string(measurement)));
    EXPECT_THAT(text, HasSubstr("Page 1 of 1"));
    EXPECT_EQ(Progress(), (std::vector<std::string>{"50", "100", "100"}));
}

TEST_F(PDFReportTest, AReportAskedToBeMailedGoesToTheRecipientFromItsFinalPlace) {
    test::SmtpPeer server;
    setenv("MORVENA_SMTP_CA_FILE", server.CertificateFile().c_str(), 1);
    const fs::path target = files.Path() / "mailed.pdf";
    Json request = Request("Job report", Template("A4", 10, false));
    request.update(Json{{"email", "customer@example.test"},
                        {"smtp_host", server.Host()},
                        {"smtp_port", server.Port()},
                        {"smtp_use_authentication", false},
                        {"smtp_from", "press@example.test"}});
    RunReport(request, target.string());
    const bool mailed = loop_->RunUntil([&] { return page.Of("log").size() >= 2 || !page.Messages().empty(); },
                                        std::chrono::seconds(60));
    unsetenv("MORVENA_SMTP_CA_FILE");
    ASSERT_TRUE(mailed);
    EXPECT_TRUE(page.Messages().empty()) << page.Messages().front();
    ASSERT_TRUE(server.WaitForMessages(1));
    const auto mail = server.Messages()[0];
    EXPECT_THAT(mail.rcptTos, ::testing::ElementsAre("customer@example.test"));
    EXPECT_THAT(mail.message, HasSubstr("Subject: MVReport: " + NewestJob().id + "\r\n"));
    EXPECT_THAT(mail.message, HasSubstr("filename=\"report.pdf\""));
    EXPECT_THAT(mail.message, HasSubstr("JVBERi0"));  // the attachment begins with %PDF-
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(PDFReportTest, AReportThatCannotBeMadeIsShownAsAnErrorAndLeavesNoFile) {
    const struct {
        const char* name;
        Json request;
        const char* message;
    } cases[] = {
        {"a job the host does not have",
         [&] {
             Json request = Request("Job report", Template("A4", 10, false));
             request["job"] = "job-999999";
             return request;
         }(),
         "Error generating PDF report: Error querying report data: Report is not available for selected job"},
        {"a request without a template",
         [&] {
             Json request = Request("Job report", Json());
             request.erase("templateObject");
             return request;
         }(),
         "Error generating PDF report: Error querying report data: No report template"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.Clear();
        const fs::path target = files.Path() / "never.pdf";
        RunReport(c.request, target.string());
        EXPECT_EQ(page.Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(page.Of("event", "PDF_Complete").empty());
        EXPECT_FALSE(fs::exists(target));
        // The failed report stops: it prints nothing later either.
        loop_->RunFor(std::chrono::seconds(2));
        EXPECT_TRUE(page.Of("event", "PDF_Complete").empty());
    }
}

}  // namespace
}  // namespace mv::pdf
