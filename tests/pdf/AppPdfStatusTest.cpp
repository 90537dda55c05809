// The application object's handling of the PDF producer's reports.

#include "tests/app/AppTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mv {
namespace {

namespace fs = std::filesystem;
using pdf::TPDFStatus;
using ::testing::ElementsAre;

// Drives the application object through a faked save dialog and then hands it status reports
// directly, in the producer's place. A test settles the target with ChooseTarget, writes a file at
// Joined() or leaves it out, and calls OnPDFStatus. The outcome is read from the files on disk,
// the events recorded by the page and the calls recorded by the producer.
class AppPdfStatusTest : public ::testing::Test {
protected:
    // Chooses the report's file in the save dialog (nullopt: cancelled; not shown: no dialog).
    void ChooseTarget(std::optional<std::string> target, bool shown = true) {
        // The answer has to be queued before SelectPDFDestination asks for it.
        subject.dialogs.answers.push_back(std::move(target));
        subject.dialogs.shown = shown;
        // Counted before the request, so that the wait below sees a new answer even when earlier
        // calls in the same test were answered already.
        const int answered = subject.dialogs.answered;
        subject.app->SelectPDFDestination("J-1042");
        // A timeout here leaves only this helper: the test is marked as failed, but its body goes
        // on.
        ASSERT_TRUE(loop.RunUntil([&] { return subject.dialogs.answered > answered; }, std::chrono::seconds(5)));
    }
    fs::path Joined() const { return subject.app->PrintoutFolder() / "merged.pdf"; }

    // Members are built in this order, and subject takes references to loop and folders, so both
    // must stay declared before it.
    tasks::MainLoop loop;
    test::AppFolderFixture folders;
    test::AppUnderTest subject{loop, folders};
    test::TempDir elsewhere{"mv-pdf-target"};
};

// A folder on another file system than the printout folder, when the machine has one.
std::optional<fs::path> FolderOnAnotherFileSystem(const fs::path& printout) {
    // With an error code a missing folder gives false instead of an exception, and the caller
    // simply gets no second target.
    std::error_code error;
    const fs::path shared = "/dev/shm";
    if (!fs::is_directory(shared, error)) return std::nullopt;
    struct stat a {};
    struct stat b {};
    // Equal device numbers mean one file system, where a plain rename would do and the second case
    // would show nothing new. The printout folder must exist by now, or stat fails and the case is
    // dropped.
    if (::stat(shared.c_str(), &a) != 0 || ::stat(printout.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        return std::nullopt;
    return shared;
}

TEST_F(AppPdfStatusTest, TheChosenFileIsReplacedOnlyByTheFinishedReport) {
    fs::create_directories(Joined().parent_path());
    const auto otherFileSystem = FolderOnAnotherFileSystem(Joined().parent_path());
    std::vector<std::pair<std::string, fs::path>> targets{{"same file system", elsewhere.Path() / "J-1042.pdf"}};
    // Declared outside the block below so that the folder lives until the loop has used it.
    std::optional<test::TempDir> otherFolder;
    if (otherFileSystem) {
        otherFolder.emplace((*otherFileSystem / "mv-pdf-target").string());
        targets.emplace_back("another file system", otherFolder->Path() / "J-1042.pdf");
    }
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        test::WriteFile(target, "last month's report");
        ChooseTarget(target.string());
        EXPECT_EQ(test::ReadFile(target), "last month's report") << "the dialog's choice alone changes nothing";

        test::WriteFile(Joined(), "%PDF joined");
        // Drops the events of the pass before; otherwise the second target would find two
        // PDF_Complete events.
        subject.page.Clear();
        subject.app->OnPDFStatus(TPDFStatus::pdfDone, Joined().string());
        EXPECT_EQ(test::ReadFile(target), "%PDF joined");
        EXPECT_FALSE(fs::exists(Joined()));
        // Counts the entries beside the target, itself included. Between file systems a rename is
        // impossible and the bytes must be copied, so a forgotten intermediate file would make
        // this 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1)
            << "nothing of the move is left beside the target";
        ASSERT_EQ(subject.page.Of("event", "PDF_Complete").size(), 1u);
        EXPECT_EQ(subject.page.Of("event", "PDF_Complete")[0].value, target.string());
        ASSERT_FALSE(subject.producer->calls.empty());
        EXPECT_EQ(subject.producer->calls.back().first, "NotifyCompletion");
        EXPECT_EQ(subject.producer->calls.back().second, target.string());
    }
}

TEST_F(AppPdfStatusTest, DoneWithoutTargetNamesTheFileWhereTheReportStays) {
    fs::create_directories(Joined().parent_path());
    // Dumped as JSON, quotes and escapes included, because the recorded values are dumped the same
    // way before they are compared.
    const std::string path = test::Json(Joined().string()).dump();
    const struct {
        const char* name;
        bool dialogShown;
        bool joined;
        std::vector<std::string> events;
    } cases[] = {
        {"dialog cancelled", true, true, {"PDF_SaveCancelled=" + path, "PDF_Complete=\"\""}},
        {"dialog cancelled, joining failed", true, false, {"PDF_Complete=\"\""}},
        {"no dialog shown", false, true, {"PDF_NoSaveDialog=" + path, "PDF_Complete=\"\""}},
        {"no dialog shown, joining failed", false, false, {"PDF_Complete=\"\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseTarget(std::nullopt, c.dialogShown);
        // The cases share one folder, and the report kept by the case before would otherwise make
        // a failed joining look like a finished one.
        fs::remove(Joined());
        if (c.joined) test::WriteFile(Joined(), "%PDF joined");
        // Cleared after the dialog, so the list compared holds only what pdfDone itself sends, in
        // its order.
        subject.page.Clear();
        subject.app->OnPDFStatus(TPDFStatus::pdfDone, Joined().string());
        EXPECT_EQ(fs::exists(Joined()), c.joined);
        std::vector<std::string> events;
        for (const auto& entry : subject.page.Of("event")) events.push_back(entry.name + "=" + entry.value.dump());
        EXPECT_EQ(events, c.events);
        // The producer is told of the completion in all four cases, with an empty path since
        // nobody chose a file.
        EXPECT_EQ(subject.producer->calls.back().second, "");
    }
}

TEST_F(AppPdfStatusTest, AReportWithoutJoinedFileFailsAndLeavesTheChosenFileAsItWas) {
    const fs::path target = elsewhere.Path() / "J-1042.pdf";
    test::WriteFile(target, "last month's report");
    ChooseTarget(target.string());
    subject.page.Clear();
    const auto callsBefore = subject.producer->calls.size();
    try {
        // Nothing has written Joined() in this test, so the move finds no source.
        subject.app->OnPDFStatus(TPDFStatus::pdfDone, Joined().string());
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and fails the test as well.
        ADD_FAILURE() << "the move did not fail";
    } catch (const fs::filesystem_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No such file or directory"));
    }
    EXPECT_EQ(test::ReadFile(target), "last month's report");
    EXPECT_TRUE(subject.page.Of("event", "PDF_Complete").empty());
    // The exception leaves before the page or the producer hears of a completion, so neither
    // record has grown.
    EXPECT_EQ(subject.producer->calls.size(), callsBefore);
}

TEST_F(AppPdfStatusTest, ProgressMailAndErrorsReachTheMainPage) {
    subject.page.Clear();
    subject.app->OnPDFStatus(TPDFStatus::pdfInProgress, "40");
    subject.app->OnPDFStatus(TPDFStatus::pdfEmailStarting, "");
    subject.app->OnPDFStatus(TPDFStatus::pdfEmailComplete, "");
    subject.app->OnPDFStatus(TPDFStatus::pdfEmailError, "connection refused");
    subject.app->OnPDFStatus(TPDFStatus::pdfError, "Error creating pdf document: File not found");
    // Counts events of every name: of the five statuses only the progress report sends one, with
    // its percentage inside the name and an empty value.
    ASSERT_EQ(subject.page.Of("event").size(), 1u);
    EXPECT_EQ(subject.page.Of("event")[0].name, "printprogress:40");
    EXPECT_EQ(subject.page.Of("event")[0].value, "");
    // The failures end the page's wait for the report and the mail, besides the message boxes.
    std::vector<std::string> lines;
    for (const auto& entry : subject.page.Of("log")) lines.push_back(entry.value.get<std::string>());
    EXPECT_THAT(lines, ElementsAre("Starting to send email...", "Finished sending email.", "Error sending email.",
                                   "Error generating PDF report."));
    // Only the two failures open a message, each with the producer's text after a fixed beginning.
    // The log lines above leave that detail out.
    EXPECT_THAT(subject.page.Messages(),
                ElementsAre("Error sending email with SMTP: connection refused",
                            "Error generating PDF report: Error creating pdf document: File not found"));
}

}  // namespace
}  // namespace mv
