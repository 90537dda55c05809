// Reports end to end: the application object with its PDF producer, the printing page in
// headless Chromium, a press workstation's job data in pouchdb-server on 127.x.y.z:5984.

#include "app/pdf/PDFManager.h"
#include "app/pdf/MergePages.h"
#include "app/pdf/PDFManagerFactory.h"
#include "tests/app/AppTestSupport.h"
#include "tests/pdf/PdfFiles.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestFiles.h"
#include "tools/fixture/Fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mv::pdf {
namespace {

namespace fs = std::filesystem;
using namespace mv::pdf::testing;
using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string SourceDir() {
    const char* dir = std::getenv("MV_SOURCE_DIR");
    return dir ? dir : MV_TEST_SOURCE_DIR;
}

// A shipped language file.
Json Language(const std::string& code) {
    return Json::parse(test::ReadFile(fs::path(SourceDir()) / "ui" / "lang" / (code + ".json")));
}
// A language file of the tests' own.
Json TestLanguage(const std::string& code) {
    return Json::parse(test::ReadFile(fs::path(SourceDir()) / "tests" / "pdf" / "data" / (code + ".json")));
}

// Lines of a page's body end this far (points) above the footer's text: the footer's rule and
// padding lie between them. A line cut by the foot of the body reaches into that gap.
constexpr double kFooterClearance = 3.0;

using Words = std::vector<std::string>;

bool IsWholeNumber(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); });
}
bool IsDecimal(const std::string& word) {
    return !word.empty() && std::isdigit(static_cast<unsigned char>(word.back())) &&
           std::all_of(word.begin(), word.end(),
                       [](unsigned char c) { return std::isdigit(c) || std::strchr("+-.,", c); });
}
bool Has(const Words& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}
std::string Joined(const Words& words) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// A sheet side as a report names it in `language`: "Sheet 1 Front", "Bogen 1 Schöndruck".
std::string SheetSideWords(const Json& language, const fixture::FixtureSheetSide& side) {
    return language.value("sheet", "") + " " + std::to_string(side.sheet) + " " +
           language.value("side_" + side.side, "");
}
// Whether a sheet side's words, as a shipped language names it, begin at words[at].
bool IsSheetSideAt(const Words& words, std::size_t at) {
    static const std::set<std::string> sides = [] {
        std::set<std::string> names;
        for (const char* code : {"en", "de"})
            for (const char* side : {"side_Front", "side_Back"}) names.insert(Language(code).value(side, ""));
        return names;
    }();
    return at + 2 < words.size() && !IsWholeNumber(words[at]) && IsWholeNumber(words[at + 1]) &&
           sides.contains(words[at + 2]);
}

const Words kInks{"black", "cyan", "magenta", "yellow"};
const Words kOverprints{"red", "green", "blue"};
bool IsIn(const Words& names, const std::string& word) { return Has(names, word); }

// A row of the summary's ink table: the ink's name, then its values with L*a*b* as "L / a / b".
bool IsInkRow(const Words& words) { return words.size() > 3 && IsIn(kInks, words[0]) && Has(words, "/"); }
// A value of a number column; "–" where the value is missing.
bool IsValue(const std::string& word) { return IsDecimal(word) || word == "–"; }

// A cell of a printed line: its words (a space apart) and its left and right edges in points.
struct PrintedCell {
    std::string text;
    double left = 0;
    double right = 0;
};
// Words of one cell stand a space apart (about 2.5 pt); neighbouring cells are parted by their
// padding (12 px, 9 pt) at least.
constexpr double kCellGap = 5.0;

std::vector<PrintedCell> CellsOf(const PdfTextLine& line) {
    std::vector<PrintedCell> cells;
    for (std::size_t w = 0; w < line.words.size(); ++w) {
        const PdfWordSpan& span = line.spans[w];
        if (cells.empty() || span.left - cells.back().right > kCellGap)
            cells.push_back({line.words[w], span.left, span.right});
        else {
            cells.back().text += " " + line.words[w];
            cells.back().right = span.right;
        }
    }
    return cells;
}

// How a column's head and values are set: a text flush left, an ink's name after its colour
// swatch (a 10 px square with a 1 px border and a 5 px gap: 17 px, 12.75 pt), or a number flush right.
enum class Column { Text, Swatched, Number };
constexpr double kSwatchWidth = 12.75;

// A table of the reports as pdftotext reads it: the texts of its first heads (language keys, or
// the text itself where no key gives it), how its columns are set (the last one given holds for
// the columns after it) and the key of one of its rows (empty for any other line).
struct PrintedTable {
    const char* name;
    std::vector<std::string> head;
    std::vector<Column> columns;
    std::function<std::string(const Words&)> rowKey;
};

const std::vector<PrintedTable>& ReportTables() {
    using enum Column;
    static const std::vector<PrintedTable> tables{
        {"measurements",
         {"pdf_number", "pdf_sheet_side"},
         {Number, Text, Text, Number, Text},
         [](const Words& w) { return IsSheetSideAt(w, 1) && IsWholeNumber(w[0]) ? w[0] : ""; }},
        {"inks",
         {"pdf_ink", "pdf_density"},
         {Swatched, Number},
         [](const Words& w) { return IsInkRow(w) ? w[0] : ""; }},
        {"overprints",
         {"pdf_overprint", "L*a*b*"},
         {Swatched, Number},
         [](const Words& w) { return w.size() > 3 && IsIn(kOverprints, w[0]) && Has(w, "/") ? w[0] : ""; }},
        {"dot gain",
         {"pdf_ink", "25 %"},
         {Swatched, Number},
         [](const Words& w) {
             return w.size() >= 7 && IsIn(kInks, w[0]) && std::all_of(w.begin() + 1, w.end(), IsValue) ? w[0] : "";
         }},
        {"measurements per side",
         {"pdf_sheet_side", "pdf_scans"},
         {Text, Number},
         [](const Words& w) {
             return w.size() == 4 && IsSheetSideAt(w, 0) && IsWholeNumber(w[3]) ? Joined({w[0], w[1], w[2]}) : "";
         }},
        {"mid tone",
         {"pdf_ink", "pdf_tone"},
         {Swatched, Number, Number, Number, Number, Text},
         [](const Words& w) { return w.size() > 3 && IsIn(kInks, w[0]) && Has(w, "±") ? w[0] : ""; }},
    };
    return tables;
}

// Whether `cells` are the head of `table` in `language`.
bool IsHeadOf(const PrintedTable& table, const std::vector<PrintedCell>& cells, const Json& language) {
    if (cells.size() < table.head.size()) return false;
    for (std::size_t c = 0; c < table.head.size(); ++c)
        if (cells[c].text != language.value(table.head[c], table.head[c])) return false;
    return true;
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
        StartApp(folders.Folders(), *loader_);
        test::WriteFile(logo, SmallPng());
    }
    // The application object with its PDF producer, once the producer's browser is there.
    void StartApp(const TAppFolders& appFolders, webview::WebViewLoader& loader) {
        const std::string root = "file://" + SourceDir() + "/ui/report/printout/printout.html#";
        app = std::make_unique<TAppMVReport>(
            root, appFolders, TAppMVReportServices{*loop_, dialogs, desktop, PDFManagerFactory(*loop_, loader), [] {}});
        app->SetChrome(&page);
        producer = static_cast<TPDFManager*>(app->PDFManager());
        producer->InitializeWebViewComponent(true);
        ASSERT_TRUE(
            loop_->RunUntil([&] { return producer->PrintingChrome()->IsBrowserCreated(); }, std::chrono::seconds(60)));
    }
    void TearDown() override {
        app.reset();
        if (std::getenv("MV_KEEP_REPORT")) files.Keep();
    }

    static const fixture::FixtureJob& NewestJob() { return filled_->jobs.back(); }

    // An older job of the fixture measured until it has `count` measurements (made once per count;
    // the newest job stays as filled).
    static const fixture::FixtureJob& JobWithMeasurements(int count) {
        static std::map<int, const fixture::FixtureJob*> made;
        if (const auto found = made.find(count); found != made.end()) return *found->second;
        const fixture::FixtureJob& job = filled_->jobs.at(made.size());
        EXPECT_NE(job.id, NewestJob().id) << "the fixture has too few jobs";
        for (int number = job.numberOfScans + 1; number <= count; ++number) {
            char time[32];
            std::snprintf(time, sizeof time, "2026-01-06T%02d:%02d:00Z", 8 + number / 60, number % 60);
            fixture::AddMeasurement(couch_->Url(), job.id, job.sides.front().sheetAndSide, {1, time});
        }
        return *made.emplace(count, &job).first->second;
    }

    Json Request(const std::string& reportType, Json templateObject, int number = 0, std::string job = {}) {
        return Json{{"reportType", reportType},
                    {"number", number},
                    {"job", job.empty() ? NewestJob().id : job},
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
    void RunReport(const Json& request, std::optional<std::string> target, const Json& language = Language("en")) {
        dialogs.answers.push_back(std::move(target));
        app->SetChrome(&page);
        producer->SetLanguage(language);
        app->SelectPDFDestination(request.value("job", ""));
        ASSERT_TRUE(loop_->RunUntil([&] { return dialogs.answers.empty(); }, std::chrono::seconds(5)));
        producer->SetSheetNumber(request.value("reportType", "") == "Sheet report" ? request.value("number", 0) : 0);
        producer->PrintPDF(request, couch_->Host());
        underWayAtStart = producer->ReportUnderWay();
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
    /// Whether the producer said a report was under way right after it was asked for the last.
    bool underWayAtStart = false;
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
    // Each page embeds a font once: one font asked for at two weights would be embedded
    // twice in every page, and each embedding lengthens every page's print.
    const auto fonts = PdfFontNames(target);
    ASSERT_FALSE(fonts.empty());
    for (const std::string& font : fonts) EXPECT_LE(std::count(fonts.begin(), fonts.end(), font), pages) << font;
}

// Tables that grow with a job: every row of every table stands on exactly one page, whole
// (nothing of it under the footer), below the table's head, which every page of the table repeats.
// A table that fits on a page is never split: it starts on a page where it fits whole; only a
// table longer than a page breaks.
TEST_F(PDFReportTest, EveryTableRowIsPrintedWholeOnExactlyOnePageUnderItsHead) {
    const struct {
        const char* reportType;
        int measurements;
        double margin;
        std::set<std::string> breaking;  // the tables longer than a page
    } cases[] = {
        // Margins that move the page ends through the short tables: the ink, overprint, dot gain
        // and measurement tables would each be split somewhere here if only rows were kept whole.
        {"Job report", 30, 10, {}},
        {"Job report", 30, 5, {}},
        {"Job report", 30, 25, {}},
        {"Job report", 64, 5, {"measurements"}},
        {"Job report", 64, 10, {"measurements"}},
        {"Job report", 64, 20, {"measurements"}},
        {"Sheet report", 30, 10, {}},
        {"Sheet report", 30, 25, {}},
    };
    for (const auto& c : cases) {
        const int count = c.measurements;
        SCOPED_TRACE(std::string(c.reportType) + ", " + std::to_string(count) + " measurements, margin " +
                     std::to_string(c.margin));
        page.Clear();
        const fixture::FixtureJob& job = JobWithMeasurements(count);
        const int sheet = c.reportType == std::string("Sheet report") ? job.sides.front().measurements.front() : 0;
        const fs::path target = files.Path() / ("rows-" + std::to_string(count) + "-" + std::to_string(sheet) + "-" +
                                                std::to_string(static_cast<int>(c.margin)) + ".pdf");
        RunReport(Request(c.reportType, Template("A4", c.margin, true), sheet, job.id), target.string());
        ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();
        const auto pages = PdfPageLines(target);
        ASSERT_EQ(static_cast<int>(pages.size()), PdfPageCount(target));
        const Json english = Language("en");

        std::map<std::string, std::map<std::string, std::vector<int>>> found;  // table -> row key -> pages
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const int number = static_cast<int>(p) + 1;
            const auto& lines = pages[p];
            ASSERT_FALSE(lines.empty());
            const PdfTextLine& footer = lines.back();
            ASSERT_TRUE(Has(footer.words, "Page")) << "page " << number << " ends with " << Joined(footer.words);
            std::set<std::string> headsAbove;
            for (std::size_t l = 0; l + 1 < lines.size(); ++l) {
                const Words& words = lines[l].words;
                EXPECT_LT(lines[l].bottom, footer.top - kFooterClearance)
                    << "cut by the foot of page " << number << ": " << Joined(words);
                for (const auto& table : ReportTables()) {
                    if (IsHeadOf(table, CellsOf(lines[l]), english)) headsAbove.insert(table.name);
                    const std::string key = table.rowKey(words);
                    if (key.empty()) continue;
                    found[table.name][key].push_back(number);
                    EXPECT_TRUE(headsAbove.contains(table.name))
                        << table.name << " row " << key << " without the head above it on page " << number;
                }
            }
        }
        std::map<std::string, Words> expected{
            {"inks", kInks}, {"overprints", kOverprints}, {"dot gain", kInks}, {"mid tone", kInks}};
        for (int n = 1; n <= count; ++n) expected["measurements"].push_back(std::to_string(n));
        for (const auto& side : job.sides) expected["measurements per side"].push_back(SheetSideWords(english, side));
        for (const auto& [table, keys] : expected) {
            SCOPED_TRACE(table);
            for (const auto& key : keys) EXPECT_EQ(found[table][key].size(), 1u) << "row " << key;
            EXPECT_EQ(found[table].size(), keys.size());
            std::set<int> pagesOfTable;
            for (const auto& [key, on] : found[table]) pagesOfTable.insert(on.begin(), on.end());
            if (c.breaking.contains(table)) EXPECT_GE(pagesOfTable.size(), 2u) << "a table longer than a page";
            else EXPECT_EQ(pagesOfTable.size(), 1u) << "a table that fits on a page is split";
        }
    }
}

// A number column's head ends where its values end, a text column's head begins where its
// values begin: in every table of job and sheet reports in each shipped language, on every page.
TEST_F(PDFReportTest, EveryColumnHeadIsAlignedAsItsValues) {
    constexpr double kTolerance = 1.0;  // points
    const int measurement = NewestJob().sides.front().measurements.front();
    const struct {
        const char* code;
        const char* reportType;
        int number;
    } cases[] = {{"en", "Job report", 0},
                 {"de", "Job report", 0},
                 {"en", "Sheet report", measurement},
                 {"de", "Sheet report", measurement}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.reportType);
        page.Clear();
        const fs::path target =
            files.Path() / (std::string("columns-") + c.code + "-" + std::to_string(c.number) + ".pdf");
        const Json language = Language(c.code);
        RunReport(Request(c.reportType, Template("A4", 10, true), c.number), target.string(), language);
        ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();

        std::map<std::string, int> rowsRead;            // table -> rows
        std::map<std::string, std::string> misaligned;  // table and head -> the first value seen astray
        for (const auto& lines : PdfPageLines(target)) {
            const PrintedTable* table = nullptr;
            std::vector<PrintedCell> head;
            for (const auto& line : lines) {
                const auto cells = CellsOf(line);
                const auto headOf = std::find_if(ReportTables().begin(), ReportTables().end(),
                                                 [&](const PrintedTable& t) { return IsHeadOf(t, cells, language); });
                if (headOf != ReportTables().end()) {
                    table = &*headOf;
                    head = cells;
                    continue;
                }
                if (!table || table->rowKey(line.words).empty()) continue;
                ++rowsRead[table->name];
                EXPECT_LE(cells.size(), head.size()) << table->name << ": " << Joined(line.words);
                for (std::size_t i = 0; i < std::min(cells.size(), head.size()); ++i) {
                    const Column column = table->columns[std::min(i, table->columns.size() - 1)];
                    const bool right = column == Column::Number;
                    const double headEdge =
                        right ? head[i].right : head[i].left + (column == Column::Swatched ? kSwatchWidth : 0);
                    const double valueEdge = right ? cells[i].right : cells[i].left;
                    if (std::abs(valueEdge - headEdge) > kTolerance)
                        misaligned.emplace(std::string(table->name) + ": \"" + head[i].text + "\"",
                                           std::string(right ? "right" : "left") + " edge " + std::to_string(headEdge) +
                                               ", \"" + cells[i].text + "\" at " + std::to_string(valueEdge));
                }
            }
        }
        EXPECT_THAT(misaligned, ::testing::IsEmpty());
        for (const auto& table : ReportTables()) EXPECT_GT(rowsRead[table.name], 0) << "no row read of " << table.name;
    }
}

// The report's texts come from the chosen language, and so do its date and number formats.
TEST_F(PDFReportTest, AReportIsInTheChosenLanguageWithItsDateAndNumberFormats) {
    const struct {
        const char* code;
        std::vector<std::string> texts;
        std::vector<std::string> otherLanguage;
        const char* jobDate;
        char decimalMark;
    } cases[] = {
        {"en",
         {"Job report", "Job details", "Printing conditions", "Measurements", "Summary", "Approval", "Score trend",
          "Page 1 of ", "Printed "},
         {"Auftragsbericht", "Seite 1 von"},
         "Jan 5, 2026",
         '.'},
        {"de",
         {"Auftragsbericht", "Auftragsdaten", "Druckbedingungen", "Messungen", "Zusammenfassung", "Freigabe",
          "Bewertungsverlauf", "Seite 1 von ", "Gedruckt am "},
         {"Job report", "Job details", "Measurements", "Page 1 of", "Printed", "Jan 5"},
         "05.01.2026",
         ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        page.Clear();
        const fs::path target = files.Path() / (std::string("language-") + c.code + ".pdf");
        RunReport(Request("Job report", Template("A4", 10, true)), target.string(), Language(c.code));
        ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();
        const std::string text = PdfText(target);
        for (const auto& expected : c.texts) EXPECT_THAT(text, HasSubstr(expected));
        for (const auto& unexpected : c.otherLanguage) EXPECT_THAT(text, Not(HasSubstr(unexpected)));
        EXPECT_THAT(text, HasSubstr(c.jobDate));

        // The density of black in the summary's ink table, e.g. "1.80" or "1,80".
        std::string density;
        for (const auto& lines : PdfPageLines(target))
            for (const auto& line : lines)
                if (IsInkRow(line.words) && line.words[0] == "black") density = line.words[1];
        ASSERT_EQ(density.size(), 4u) << density;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(density[0])) && density[1] == c.decimalMark &&
                    std::isdigit(static_cast<unsigned char>(density[2])) &&
                    std::isdigit(static_cast<unsigned char>(density[3])))
            << density;
    }
}

// The report names sheet sides in the language's words, as the screen shows them, never by the
// workstation's code ("1Back"): the side of the report in its job details, in the table of its
// measurements and in the table of measurements per side.
TEST_F(PDFReportTest, SheetSidesArePrintedInTheLanguagesWords) {
    const fixture::FixtureJob& job = NewestJob();
    ASSERT_GE(job.sides.size(), 2u);
    const fixture::FixtureSheetSide& side = job.sides[1];
    ASSERT_EQ(side.sheetAndSide, "1Back");
    const struct {
        const char* code;
        Json language;
        const char* words;
    } cases[] = {{"de", Language("de"), "Bogen 1 Widerdruck"}, {"ja", TestLanguage("ja"), "シート 1 裏"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        page.Clear();
        const fs::path target = files.Path() / (std::string("sheet-words-") + c.code + ".pdf");
        Json request = Request("Job report", Template("A4", 10, true));
        request["sheetAndSide"] = side.sheetAndSide;
        RunReport(request, target.string(), c.language);
        ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();

        std::string printed;  // every line of the report, its words a space apart
        for (const auto& lines : PdfPageLines(target))
            for (const auto& line : lines) printed += Joined(line.words) + "\n";
        EXPECT_THAT(printed, HasSubstr(c.language.value("pdf_sheet_side", "") + " " + c.words));
        std::size_t times = 0;
        for (auto at = printed.find(c.words); at != std::string::npos; at = printed.find(c.words, at + 1)) ++times;
        // In the job details, in a row of the measurements table per measurement, in the table per side.
        EXPECT_EQ(times, 1 + side.measurements.size() + 1);
        for (const auto& other : job.sides) EXPECT_THAT(printed, Not(HasSubstr(other.sheetAndSide)));
    }
}

// How unlike two drawings are: the share of the pixels inked (darker than mid grey) in either
// that the other leaves blank where `a` lies, at the best of the alignments up to a pixel apart
// (the same glyph drawn at another place differs by rounding).
double Unlikeness(const GreyImage& a, const GreyImage& b) {
    const auto inked = [](const GreyImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width && y < image.height &&
               image.pixels[static_cast<std::size_t>(y) * image.width + x] < 128;
    };
    double best = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int either = 0, one = 0;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const bool inA = inked(a, x, y), inB = inked(b, x + dx, y + dy);
                    either += inA || inB;
                    one += inA != inB;
                }
            if (either > 0) best = std::min(best, static_cast<double>(one) / either);
        }
    return best;
}

// A Japanese report is drawn with the glyphs of its characters (a machine without a CJK font
// draws each as the same empty box) and its texts read back whole.
TEST_F(PDFReportTest, AJapaneseReportIsDrawnWithItsGlyphsAndReadsBackWhole) {
    const Json japanese = TestLanguage("ja");
    // A company name in which one character comes twice.
    const std::string company = "大阪大和印刷株式会社";
    Json layout = Template("A4", 10, true);
    layout["company_name"] = company;
    const fs::path target = files.Path() / "japanese.pdf";
    RunReport(Request("Job report", layout), target.string(), japanese);
    ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();

    const std::string text = PdfText(target);
    std::vector<std::string> texts{company, SheetSideWords(japanese, NewestJob().sides.front())};
    for (const char* key : {"pdf_job_report", "pdf_job_details", "pdf_printing_conditions", "pdf_measurement_numbers",
                            "pdf_summary", "pdf_dotgain", "pdf_signature", "pdf_sheet_counter", "pdf_signature_note",
                            "pdf_plate_correction", "pdf_mid_tone"})
        texts.push_back(japanese.value(key, ""));
    for (const auto& expected : texts) EXPECT_THAT(text, HasSubstr(expected));

    // The company name in the first page's header, cut into its characters: each is one em wide.
    std::optional<PdfTextLine> header;
    std::optional<PdfWordSpan> name;
    const auto pages = PdfPageLines(target);
    ASSERT_FALSE(pages.empty());
    for (const auto& line : pages.front())
        for (std::size_t w = 0; w < line.words.size() && !name; ++w)
            if (line.words[w] == company) header = line, name = line.spans[w];
    ASSERT_TRUE(name.has_value());
    constexpr int kCharacters = 10;
    const double em = (name->right - name->left) / kCharacters;
    std::vector<GreyImage> glyphs;
    for (int i = 0; i < kCharacters; ++i) {
        const double left = name->left + i * em;
        glyphs.push_back(PdfDrawnArea(target, 1, left, header->top, left + em, header->bottom, 300));
        ASSERT_GT(glyphs.back().width, 0);
    }
    // The same character (大, first and third) is drawn alike; two different ones are not.
    for (int i = 0; i < kCharacters; ++i)
        for (int j = i + 1; j < kCharacters; ++j) {
            if (i == 0 && j == 2) EXPECT_LT(Unlikeness(glyphs[i], glyphs[j]), 0.1);
            else EXPECT_GT(Unlikeness(glyphs[i], glyphs[j]), 0.3) << "characters " << i << " and " << j;
        }
}

bool IsClockTime(const std::string& word) {
    const auto colon = word.find(':');
    return colon != std::string::npos && IsWholeNumber(word.substr(0, colon)) && IsWholeNumber(word.substr(colon + 1));
}
// The size of a printed number, whatever marks and sign stand before it.
double Magnitude(const std::string& word) {
    const auto digit = word.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::stod(word.substr(digit));
}
bool IsAscii(const std::string& word) {
    return std::all_of(word.begin(), word.end(), [](unsigned char c) { return c < 0x80; });
}
// Whether a word begins with a Hebrew letter (U+0590 to U+05FF: UTF-8 lead byte 0xD6 or 0xD7).
bool IsHebrew(const std::string& word) { return !word.empty() && (static_cast<unsigned char>(word[0]) & 0xFE) == 0xD6; }

// A Hebrew report runs right to left and reads back in order: its texts whole, the company at
// the right of the header, each label at the right of its value, each table's first column at
// the right, a date from the right as day, month, year and time, and L*a*b* values as L, a, b
// from the left.
TEST_F(PDFReportTest, AHebrewReportRunsRightToLeftAndReadsBackInOrder) {
    const Json hebrew = TestLanguage("he");
    const fs::path target = files.Path() / "hebrew.pdf";
    RunReport(Request("Job report", Template("A4", 10, true)), target.string(), hebrew);
    ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();

    const std::string text = PdfText(target);
    for (const char* key : {"pdf_job_report", "pdf_job_details", "pdf_printing_conditions", "pdf_measurement_numbers",
                            "pdf_summary", "pdf_measured_per_side"})
        EXPECT_NE(text.find(hebrew.value(key, "")), std::string::npos) << key;

    const auto pages = PdfPageLines(target);
    ASSERT_FALSE(pages.empty());
    constexpr double kPageMiddle = 595.0 / 2;
    int dates = 0, inkRows = 0, labelledLines = 0, paperLines = 0;
    bool companySeen = false;
    for (const auto& line : pages.front()) {
        const auto& w = line.words;
        const auto at = [&](const std::string& word) { return std::find(w.begin(), w.end(), word) - w.begin(); };
        const std::string all = Joined(w);
        if (Has(w, "Harbour")) {
            companySeen = true;
            // The title, before the company name in the page's order, stands at the left.
            EXPECT_GT(line.spans[at("Harbour")].left, kPageMiddle) << all;
            EXPECT_LT(line.spans.front().right, kPageMiddle) << all;
            EXPECT_FALSE(IsAscii(w.front())) << all;
        }
        if (Has(w, "Press")) {
            // A fact's Latin value stands at the left of its Hebrew label.
            ++labelledLines;
            EXPECT_TRUE(IsHebrew(w.back())) << all;
            EXPECT_TRUE(IsAscii(w[w.size() - 2])) << all;
        }
        if (Has(w, "Operator")) {
            // Two facts on a line: at the right the customer's label, its Hebrew name read from
            // the right and the name's number after it; at the left the operator's Latin value.
            ++labelledLines;
            ASSERT_GE(w.size(), 7u) << all;
            EXPECT_TRUE(IsHebrew(w.back()) && IsHebrew(w[w.size() - 2]) && IsHebrew(w[w.size() - 3])) << all;
            EXPECT_TRUE(IsWholeNumber(w[w.size() - 4])) << all;
            EXPECT_EQ(w.front(), "Operator") << all;
        }
        for (std::size_t i = 1; i + 2 < w.size(); ++i)
            if (w[i].find("2026") != std::string::npos) {
                // Left to right: the time, the year, the month's name, the day.
                ++dates;
                EXPECT_TRUE(IsClockTime(w[i - 1]) && !IsAscii(w[i + 1]) && IsWholeNumber(w[i + 2])) << all;
            }
        if (w.size() > 3 && IsIn(kInks, w.back()) && Has(w, "/")) {
            // The ink's name at the right, its density next to it.
            ++inkRows;
            EXPECT_TRUE(IsDecimal(w[w.size() - 2])) << all;
        }
        if (w.size() > 5 && w.back() == "black" && Has(w, "/")) {
            // Its L*a*b* values as L, a, b from the left: black is dark (L well above 10) and nearly neutral.
            const auto slash = at("/");
            ASSERT_TRUE(slash > 0 && slash + 3 < static_cast<std::ptrdiff_t>(w.size())) << all;
            EXPECT_GT(Magnitude(w[slash - 1]), 10) << all;
            EXPECT_EQ(w[slash - 1].find('-'), std::string::npos) << all;
            EXPECT_LT(Magnitude(w[slash + 3]), 10) << all;
        }
        EXPECT_FALSE(Has(w, "*L*a*b")) << all;
        const auto paperTarget =
            std::find_if(w.begin(), w.end(), [](const std::string& word) { return word.starts_with("("); });
        if (Has(w, "L*a*b*") && paperTarget != w.end()) {
            // The paper's values, "(target", the target's values: "L*a*b* 95.0 / 0.4 / -2.1 (target 95.0 / …)".
            ++paperLines;
            ASSERT_LT(paperTarget - w.begin() + 5, static_cast<std::ptrdiff_t>(w.size())) << all;
            EXPECT_EQ(w.front(), "L*a*b*") << all;
            EXPECT_FALSE(IsAscii(*paperTarget)) << all;
            EXPECT_TRUE(IsDecimal(paperTarget[1]) && paperTarget[2] == "/" && paperTarget[5].ends_with(")")) << all;
        }
    }
    EXPECT_TRUE(companySeen);
    EXPECT_EQ(labelledLines, 2);
    EXPECT_GE(dates, 3);
    EXPECT_EQ(inkRows, 4);
    EXPECT_EQ(paperLines, 1);
}

// Closing the program while a report's pages are printed drops it: none of its page files
// stays behind, and the next report is made whole from its own pages.
TEST_F(PDFReportTest, ADroppedReportLeavesNoPageFilesBehind) {
    const auto workFiles = [&] {
        std::vector<std::string> left;
        for (const auto& name : PrintoutFiles())
            if (name.starts_with("page_") || name.starts_with("merged_")) left.push_back(name);
        return left;
    };
    app->SetChrome(&page);
    producer->SetLanguage(Language("en"));
    producer->SetSheetNumber(0);
    producer->PrintPDF(Request("Job report", Template("A4", 10, true)), couch_->Host());
    ASSERT_TRUE(loop_->RunUntil([&] { return fs::exists(PageFile(producer->PrintoutFolder(), 1)); },
                                std::chrono::seconds(120)));
    app->CloseDroppingReport();
    EXPECT_FALSE(producer->ReportUnderWay());
    EXPECT_EQ(workFiles(), std::vector<std::string>{});

    const fs::path target = files.Path() / "next.pdf";
    RunReport(Request("Sheet report", Template("A4", 10, false), NewestJob().sides.front().measurements.front()),
              target.string());
    EXPECT_TRUE(page.Messages().empty()) << page.Messages().front();
    EXPECT_EQ(workFiles(), std::vector<std::string>{});
    EXPECT_THAT(PdfText(target), HasSubstr("Sheet report"));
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
    // The page names the file where the report stays.
    ASSERT_EQ(page.Of("event", "PDF_SaveCancelled").size(), 1u);
    EXPECT_EQ(page.Of("event", "PDF_SaveCancelled")[0].value, report.string());
    EXPECT_EQ(PdfPageCount(report), 1);
    EXPECT_THAT(PdfPageSize(report), StartsWith("612 x 792 pts"));
    const std::string text = PdfText(report);
    EXPECT_THAT(text, HasSubstr("Sheet report"));
    EXPECT_THAT(text, HasSubstr("#" + std::to_string(measurement)));
    EXPECT_THAT(text, HasSubstr("Page 1 of 1"));
    EXPECT_EQ(Progress(), (std::vector<std::string>{"50", "100", "100"}));
    EXPECT_TRUE(underWayAtStart);
    EXPECT_FALSE(producer->ReportUnderWay()) << "a report without mail ends with its file";
}

// With umask 000 the system would make every folder writable by all accounts, and the program
// would refuse its own browser profile.
TEST_F(PDFReportTest, UnderAnUmaskThatOpensEverythingTheProgramStartsAndMakesAReport) {
    const test::AppFolderFixture openFolders;
    const test::TempDir profile("mv-pdf-open-umask");
    const test::ScopedUmask open(0);
    webview::WebViewLoaderOptions options;
    options.userDataFolder = profile.Path() / "ui" / "MVReport";
    webview::WebViewLoader loader(loop_->Context(), options);
    const struct AppGoesFirst {
        std::unique_ptr<TAppMVReport>& app;
        ~AppGoesFirst() { app.reset(); }
    } appGoesFirst{app};
    StartApp(openFolders.Folders(), loader);
    const int measurement = NewestJob().sides.front().measurements.front();
    RunReport(Request("Sheet report", Template("A4", 10, false), measurement), std::nullopt);

    EXPECT_TRUE(page.Messages().empty()) << page.Messages().front();
    EXPECT_EQ(PdfPageCount(producer->PrintoutFolder() / "merged.pdf"), 1);
    for (const fs::path& folder : {options.userDataFolder, fs::path(options.userDataFolder.string() + "-print"),
                                   options.userDataFolder.parent_path(), producer->PrintoutFolder()})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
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
    // The report is under way until its mail's task has ended.
    EXPECT_TRUE(loop_->RunUntil([&] { return !producer->ReportUnderWay(); }, std::chrono::seconds(30)));
}

// A logo replaced by another of the same size in bytes: the next report shows the new one.
TEST_F(PDFReportTest, EachReportShowsTheLogoFileAsItIsNow) {
    const struct {
        const char* name;
        std::string logo;
        bool red;
    } steps[] = {{"red logo", SmallPng(), true}, {"blue logo of the same size", SmallBluePng(), false}};
    ASSERT_EQ(steps[0].logo.size(), steps[1].logo.size());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        page.Clear();
        test::WriteFile(logo, step.logo);
        const fs::path target = files.Path() / "logo-report.pdf";
        RunReport(Request("Job report", Template("A4", 10, false)), target.string());
        ASSERT_TRUE(page.Messages().empty()) << page.Messages().front();
        EXPECT_EQ(test::ReadFile(producer->PrintoutFolder() / "company_logo"), step.logo);
        const auto colour = PdfFirstImageColour(target);
        ASSERT_TRUE(colour.has_value());
        const auto [red, green, blue] = *colour;
        EXPECT_EQ(red > blue, step.red) << red << " " << green << " " << blue;
    }
}

// A report that fails says why and leaves a file of the chosen name byte for byte as it was.
TEST_F(PDFReportTest, AReportThatCannotBeMadeSaysWhyAndLeavesTheChosenFileAsItWas) {
    const fs::path printout = producer->PrintoutFolder();
    // Writes into /dev/full fail as on a full disk ("No space left on device").
    const auto noSpaceFor = [&](const char* name) {
        return [file = printout / name] {
            fs::create_directories(file.parent_path());
            fs::create_symlink("/dev/full", file);
        };
    };
    const auto noSpaceMessage = [&](const char* name) {
        return "Error generating PDF report: Error creating pdf document: filesystem error: Cannot write file: No "
               "space left on device [" +
               (printout / name).string() + "]";
    };
    const struct {
        const char* name;
        Json request;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"a job the host does not have",
         [&] {
             Json request = Request("Job report", Template("A4", 10, false));
             request["job"] = "job-999999";
             return request;
         }(),
         [] {}, "Error generating PDF report: Error querying report data: Report is not available for selected job"},
        {"a request without a template",
         [&] {
             Json request = Request("Job report", Json());
             request.erase("templateObject");
             return request;
         }(),
         [] {}, "Error generating PDF report: Error querying report data: No report template"},
        {"a full disk under the company logo", Request("Job report", Template("A4", 10, false)),
         noSpaceFor("company_logo"), noSpaceMessage("company_logo")},
        {"a full disk under a page", Request("Job report", Template("A4", 10, false)), noSpaceFor("page_1.pdf"),
         noSpaceMessage("page_1.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.Clear();
        const fs::path target = files.Path() / "last-month.pdf";
        test::WriteFile(target, "last month's report");
        // The report before, kept where nobody chose a file for it.
        fs::create_directories(printout);
        test::WriteFile(printout / "merged.pdf", "yesterday's report");
        c.prepare();
        RunReport(c.request, target.string());
        ASSERT_FALSE(page.Messages().empty());
        EXPECT_EQ(page.Messages().front(), c.message);
        EXPECT_TRUE(page.Of("event", "PDF_Complete").empty());
        EXPECT_EQ(test::ReadFile(target), "last month's report");
        // The failed report stops: it prints nothing later either.
        loop_->RunFor(std::chrono::seconds(2));
        EXPECT_TRUE(page.Of("event", "PDF_Complete").empty());
        EXPECT_FALSE(producer->ReportUnderWay());
        EXPECT_EQ(test::ReadFile(target), "last month's report");
        EXPECT_EQ(test::ReadFile(printout / "merged.pdf"), "yesterday's report");
        std::error_code ignored;
        fs::remove(producer->PrintoutFolder() / "company_logo", ignored);
    }
}

}  // namespace
}  // namespace mv::pdf
