// The configuration record: its JSON form, the value rules and the upgrade of older layouts.

#include "app/ReportConfig.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using Json = ConfigJson;

// Returns the member names in the order the object iterates them. The lists compared against it
// below are not alphabetical, so these tests depend on Json keeping members in insertion order.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Starts from default-constructed records, so the lists show that members without content are
// written as well.
TEST(ReportConfigTest, WritesEveryFieldInOrderEvenForAnEmptyRecord) {
    const Json json = TAppMVReportConfigDoc{}.ToJson();
    // Comparing the whole list catches a missing, an added and a moved member alike. The extra
    // parentheses keep the preprocessor from splitting the braced list at its commas into further
    // macro arguments.
    EXPECT_EQ(Keys(json),
              (std::vector<std::string>{"_id", "_rev", "remote_hosts", "language", "pdf_config",
                                        "joblist_sorting_field", "joblist_sorting_direction", "input_sources",
                                        "default_targetset", "default_spot_targetset", "ui_zoom_level",
                                        "active_monitor", "startup_watch", "currentjob_name", "currentjob_host",
                                        "disabled_graphs", "piechart_past_days", "fixed_width", "fixed_height"}));
    // The three replacements apply on writing too.
    EXPECT_EQ(json["ui_zoom_level"], 1.0);
    EXPECT_EQ(json["piechart_past_days"], 7);
    EXPECT_EQ(json["disabled_graphs"], Json::object());

    TAppMVReportConfigDoc doc;
    doc.pdf_config.push_back(TPDFPrintout{});
    // Takes a copy of the element. ToJson() returns a temporary here, so a reference into it would
    // dangle after this statement.
    const Json printout = doc.ToJson()["pdf_config"][0];
    EXPECT_EQ(Keys(printout), (std::vector<std::string>{"name", "company_name", "company_logo", "print_report",
                                                        "sheet_report", "paper", "margin"}));
    EXPECT_EQ(printout["paper"], "A4");
    EXPECT_EQ(Keys(printout["print_report"]),
              (std::vector<std::string>{"job_details", "printing_conditions", "measurement_numbers", "summary",
                                        "dotgain", "signature", "lab_graphs", "tvi_graphs", "g7_graphs", "ctp_graphs",
                                        "sheet_counter", "deltae_trend", "density_trend", "g7"}));
}

TEST(ReportConfigTest, AFullDocumentSurvivesReadingAndWriting) {
    // Holds values inside the usable ranges, so nothing is corrected on reading. The flags
    // alternate, and the two reports hold opposite values for each section, so swapping
    // neighbouring flags or the two reports changes the result. Numbers such as zoom 1.25 and 30
    // days differ from the replacements 1.0 and 7, which shows a field that fell back to its
    // default.
    const Json stored = Json::parse(R"({
      "_id": "config-report", "_rev": "3-a",
      "remote_hosts": [{"name": "Press 1", "ip": "127.0.0.2"}, {"name": "", "ip": "press-b"}],
      "language": "de",
      "pdf_config": [{"name": "Daily", "company_name": "Print & Co", "company_logo": "/srv/logo.png",
        "print_report": {"job_details": true, "printing_conditions": false, "measurement_numbers": true,
          "summary": false, "dotgain": true, "signature": false, "lab_graphs": true, "tvi_graphs": false,
          "g7_graphs": true, "ctp_graphs": false, "sheet_counter": true, "deltae_trend": false,
          "density_trend": true, "g7": false},
        "sheet_report": {"job_details": false, "printing_conditions": true, "measurement_numbers": false,
          "summary": true, "dotgain": false, "signature": true, "lab_graphs": false, "tvi_graphs": true,
          "g7_graphs": false, "ctp_graphs": true, "sheet_counter": false, "deltae_trend": true,
          "density_trend": false, "g7": true},
        "paper": "Letter", "margin": 12.5}],
      "joblist_sorting_field": "name", "joblist_sorting_direction": -1,
      "input_sources": [{"source_type": "folder", "folder": "/srv/in"}],
      "default_targetset": "ISO 12647-2", "default_spot_targetset": "spots",
      "ui_zoom_level": 1.25, "active_monitor": 2, "startup_watch": true,
      "currentjob_name": "job-000004", "currentjob_host": "127.0.0.2",
      "disabled_graphs": {"lab": true, "trend": {"nested": [1, 2]}},
      "piechart_past_days": 30, "fixed_width": 1280, "fixed_height": 800})");
    // Compares the whole document, so a field that is handled on only one side, by FromJson or by
    // ToJson, fails here without being named.
    EXPECT_EQ(TAppMVReportConfigDoc::FromJson(stored).ToJson(), stored);
}

// One row of the table below: a partial document as stored, and the one place in the written form
// that the row is about.
struct ValueRuleCase {
    const char* what;
    const char* stored;
    const char* pointer;  // JSON pointer into the written form
    Json expected;
};

class ReportConfigValueRules : public ::testing::TestWithParam<ValueRuleCase> {};

TEST_P(ReportConfigValueRules, ReadAndWrittenForm) {
    const auto& c = GetParam();
    // Sends the stored text through reading and writing, so a row passes whichever of the two
    // steps applies the rule.
    const Json written = TAppMVReportConfigDoc::FromJson(Json::parse(c.stored)).ToJson();
    // at() throws when the path does not exist, so a member that was not written fails the row
    // instead of comparing as null. The written document is printed to show what came out instead.
    EXPECT_EQ(written.at(Json::json_pointer(c.pointer)), c.expected) << written.dump();
}

// Zero counts as "not set" for zoom and days: 0 gives 1.0 and 7, the same as an absent member, and
// not the lower bound that a negative number gets in the range test further down. A value of the
// wrong type is not converted: the text "2" gives monitor 0, not 2. A number of the right kind is
// fitted instead: 1280.7 loses its fraction, and 1e12, too large for 32 bits, ends at the upper
// bound 4320.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportConfigValueRules,
    ::testing::Values(
        ValueRuleCase{"empty paper", R"({"pdf_config": [{"name": "X", "paper": ""}]})", "/pdf_config/0/paper", "A4"},
        ValueRuleCase{"no paper", R"({"pdf_config": [{"name": "X"}]})", "/pdf_config/0/paper", "A4"},
        ValueRuleCase{"known paper kept", R"({"pdf_config": [{"paper": "Letter"}]})", "/pdf_config/0/paper", "Letter"},
        ValueRuleCase{"zoom 0", R"({"ui_zoom_level": 0})", "/ui_zoom_level", 1.0},
        ValueRuleCase{"no zoom", R"({})", "/ui_zoom_level", 1.0},
        ValueRuleCase{"days 0", R"({"piechart_past_days": 0})", "/piechart_past_days", 7},
        ValueRuleCase{"no days", R"({})", "/piechart_past_days", 7},
        ValueRuleCase{"days kept", R"({"piechart_past_days": 3})", "/piechart_past_days", 3},
        ValueRuleCase{"member of no field dropped", R"({"colour": "red", "language": "en"})", "/language", "en"},
        ValueRuleCase{"text of another type", R"({"language": 5})", "/language", ""},
        ValueRuleCase{"number of another type", R"({"active_monitor": "2"})", "/active_monitor", 0},
        ValueRuleCase{"fraction dropped", R"({"fixed_width": 1280.7})", "/fixed_width", 1280},
        ValueRuleCase{"outside 32 bits", R"({"fixed_height": 1e12})", "/fixed_height", 4320},
        ValueRuleCase{"list of another type", R"({"remote_hosts": {"ip": "x"}})", "/remote_hosts", Json::array()},
        ValueRuleCase{"graphs not an object", R"({"disabled_graphs": [1]})", "/disabled_graphs", Json::object()},
        ValueRuleCase{"section of another type", R"({"pdf_config": [{"print_report": {"g7": 1}}]})",
                      "/pdf_config/0/print_report/g7", false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "zoom 0"
        // becomes "zoom_0". The results must stay distinct, so two descriptions may not differ in
        // punctuation alone.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A value the program cannot use (a zoom that blanks the page, a margin wider than the paper)
// gets the default or the nearest usable value, and the change is noted for the user.
TEST(ReportConfigTest, ValuesOutsideTheirUsableRangeAreReplacedAndNoted) {
    // Both bounds belong to the range: zoom 0.25 and 5 stay and leave no note. Width has a gap
    // between 0 and 320: 1 goes down to 0, while 300 goes up to 320. A note gives the member's
    // path, the stored value and the used one, with list positions counted from zero and texts in
    // quotes. In the row with two templates the empty first one leaves no note, so defaults for
    // absent members are filled in silently.
    const struct {
        const char* stored;
        const char* pointer;
        Json used;
        std::string noted;  // empty: nothing to tell
    } cases[] = {
        {R"({"ui_zoom_level": 1e9})", "/ui_zoom_level", 5.0, "ui_zoom_level 1000000000 → 5"},
        {R"({"ui_zoom_level": 1e-6})", "/ui_zoom_level", 0.25, "ui_zoom_level 1e-06 → 0.25"},
        {R"({"ui_zoom_level": -2})", "/ui_zoom_level", 0.25, "ui_zoom_level -2 → 0.25"},
        {R"({"ui_zoom_level": 0.25})", "/ui_zoom_level", 0.25, ""},
        {R"({"ui_zoom_level": 5})", "/ui_zoom_level", 5.0, ""},
        {R"({"pdf_config": [{}, {"margin": -3}]})", "/pdf_config/1/margin", 0.0, "pdf_config[1].margin -3 → 0"},
        {R"({"pdf_config": [{"margin": 1e6}]})", "/pdf_config/0/margin", 50.0, "pdf_config[0].margin 1000000 → 50"},
        {R"({"pdf_config": [{"margin": 12.5}]})", "/pdf_config/0/margin", 12.5, ""},
        {R"({"pdf_config": [{"paper": "B5"}]})", "/pdf_config/0/paper", "A4", R"(pdf_config[0].paper "B5" → "A4")"},
        {R"({"piechart_past_days": -5})", "/piechart_past_days", 1, "piechart_past_days -5 → 1"},
        {R"({"piechart_past_days": 1e12})", "/piechart_past_days", 3650, "piechart_past_days 1000000000000 → 3650"},
        {R"({"fixed_width": 1})", "/fixed_width", 0, "fixed_width 1 → 0"},
        {R"({"fixed_width": 300})", "/fixed_width", 320, "fixed_width 300 → 320"},
        {R"({"fixed_width": -800})", "/fixed_width", 0, "fixed_width -800 → 0"},
        {R"({"fixed_height": 100000})", "/fixed_height", 4320, "fixed_height 100000 → 4320"},
        {R"({"fixed_height": 800})", "/fixed_height", 800, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Made anew for each row, so a note from one row cannot turn up in the next.
        TConfigCorrections corrections;
        const auto record = TAppMVReportConfigDoc::FromJson(Json::parse(c.stored), &corrections);
        EXPECT_EQ(record.ToJson().at(Json::json_pointer(c.pointer)), c.used);
        // The full text is compared, so a second, unexpected correction fails the row too. Without
        // corrections the text has to be empty.
        EXPECT_EQ(CorrectionsText(corrections), c.noted);
    }
}

// The table row with "colour" only shows that its neighbour "language" is still read. That the
// unknown member is gone needs contains(), since at() would throw for it.
TEST(ReportConfigTest, ADroppedMemberIsNotWritten) {
    const Json written = TAppMVReportConfigDoc::FromJson(Json::parse(R"({"colour": "red"})")).ToJson();
    EXPECT_FALSE(written.contains("colour"));
}

// A host list as stored and as it should be written after the upgrade, both as JSON text.
struct UpgradeCase {
    const char* what;
    const char* hosts;
    const char* expected;
};

class ReportConfigUpgrade : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(ReportConfigUpgrade, HostLists) {
    const auto& c = GetParam();
    // A braced list whose entries are all pairs starting with a text becomes a JSON object, not an
    // array.
    const Json stored = {{"_id", "config-report"}, {"remote_hosts", Json::parse(c.hosts)}};
    // Kept for comparison after the call, to show that the upgrade works on its own copy.
    const Json before = stored;
    const auto doc = TAppMVReportConfigDoc::MakeNecessaryUpgrades(stored);
    EXPECT_EQ(doc.ToJson()["remote_hosts"], Json::parse(c.expected));
    EXPECT_EQ(stored, before) << "the document read stays as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportConfigUpgrade,
    ::testing::Values(UpgradeCase{"old_layout", R"(["127.0.0.2", "press-b"])",
                                  R"([{"name": "", "ip": "127.0.0.2"}, {"name": "", "ip": "press-b"}])"},
                      UpgradeCase{"old_layout_with_a_number", R"(["127.0.0.2", 5])",
                                  R"([{"name": "", "ip": "127.0.0.2"}, {"name": "", "ip": "5"}])"},
                      UpgradeCase{"new_layout_first_is_not_rewritten",
                                  R"([{"name": "P", "ip": "127.0.0.2"}, "127.0.0.3"])",
                                  R"([{"name": "P", "ip": "127.0.0.2"}, {"name": "", "ip": ""}])"},
                      UpgradeCase{"empty", R"([])", R"([])"}),
    [](const auto& info) { return std::string(info.param.what); });

// Compares text rather than parsed JSON, so the member order and the absence of spaces are fixed
// too. The quotes in the field name must come out escaped, or the result would not parse.
TEST(ReportConfigTest, SortingAsJSONHoldsFieldThenDirection) {
    TAppMVReportConfigDoc doc;
    doc.joblist_sorting_field = "name \"quoted\"";
    doc.joblist_sorting_direction = -1;
    EXPECT_EQ(doc.SortingAsJSON(), R"({"field":"name \"quoted\"","direction":-1})");
}

TEST(ReportConfigTest, ANewTemplateHasJobDetailsInBothReportsOnly) {
    const Json json = ToJson(NewPDFTemplate("Daily"));
    // Starts from default sections and switches on one flag, so every other section must keep its
    // default in both reports.
    Json expectedSections = ToJson(TPDFSections{});
    expectedSections["job_details"] = true;
    EXPECT_EQ(json, (Json{{"name", "Daily"},
                          {"company_name", ""},
                          {"company_logo", ""},
                          {"print_report", expectedSections},
                          {"sheet_report", expectedSections},
                          {"paper", "A4"},
                          {"margin", 0.1}}));
}

}  // namespace
}  // namespace mv
