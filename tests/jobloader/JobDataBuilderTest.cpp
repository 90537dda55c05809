// How the job loader derives a record from the documents it reads: the sheet that matches,
// report, scoring and press, the snapshot's parts, the measurement shown and the step target.

#include "tasks/JobDataBuilder.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::jobdata;

namespace {

// A null report leaves the member out, so the sheet reads as one without a report.
CouchJson SheetEntry(int number, const char* side, const char* state, CouchJson report = nullptr) {
    CouchJson sheet{{"number", number}, {"side", side}, {"status", {{"state", state}}}};
    if (!report.is_null()) sheet["report"] = std::move(report);
    return sheet;
}

// The job's own status and report carry texts that no sheet in these tests uses, so a result shows
// where it came from.
CouchJson IndexWith(CouchJson sheets) {
    return CouchJson{{"_id", "job-1"},
                     {"status", {{"state", "job"}}},
                     {"report", {{"scoring_doc", {{"name", "ISO"}}}, {"press", {{"name", "P1"}}}, {"notes", "job"}}},
                     {"sheets", std::move(sheets)}};
}

CouchJson Rows(std::initializer_list<int> keys) {
    CouchJson rows = CouchJson::array();
    for (int key : keys) rows.push_back({{"key", key}, {"value", {{"score", 90}}}});
    return rows;
}

}  // namespace

TEST(JobDataBuilderTest, StatusSheetDataAndReportFollowTheMatchedSheet) {
    // Two entries share 1Front on purpose, and the states differ throughout, so the expected
    // status tells which entry was taken.
    const CouchJson sheets = CouchJson::array({
        SheetEntry(1, "Front", "first", {{"notes", "1F"}}),
        SheetEntry(1, "Back", "back"),
        SheetEntry(1, "Front", "again", {{"notes", "1F again"}}),
        SheetEntry(2, "Front", "second", nullptr),
    });
    struct Case {
        const char* what;
        CouchJson index;
        std::string sheetAndSide;
        CouchJson status, sheetData, report;
    };
    const CouchJson jobReport = IndexWith(sheets)["report"];
    // Status and sheet data follow one entry, the report is chosen separately. For 1Front the
    // entries 0 and 2 match, and 2 wins with its report; the 1Back sheet has no report, so the
    // job's stays. Without a side the first sheet gives status and data, yet its report 1F is
    // passed over, as no sheet was matched.
    const std::vector<Case> cases{
        {"the later of two matches wins", IndexWith(sheets), "1Front", sheets[2]["status"], sheets[2],
         sheets[2]["report"]},
        {"a match without report keeps the job's", IndexWith(sheets), "1Back", sheets[1]["status"], sheets[1],
         jobReport},
        {"no sheet side: the first sheet, the job's report", IndexWith(sheets), "", sheets[0]["status"], sheets[0],
         jobReport},
        {"no match: the job's status", IndexWith(sheets), "3Front", {{"state", "job"}}, CouchJson::object(), jobReport},
        {"no sheets", IndexWith(CouchJson::array()), "1Front", {{"state", "job"}}, CouchJson::object(), jobReport},
        {"sheets missing",
         CouchJson{{"status", {{"state", "job"}}}},
         "",
         {{"state", "job"}},
         CouchJson::object(),
         CouchJson::object()},
    };
    for (const auto& c : cases) {
        TJobData data;
        ApplyIndex(data, c.index, c.sheetAndSide);
        EXPECT_EQ(data.status, c.status) << c.what;
        EXPECT_EQ(data.sheetData, c.sheetData) << c.what;
        EXPECT_EQ(data.report, c.report) << c.what;
    }
}

TEST(JobDataBuilderTest, ScoringAndPressComeFromTheIndexReportEvenWhenASheetReportWins) {
    // The sheet's report holds a press of its own, which must reach data.report but not
    // data.press.
    const CouchJson index =
        IndexWith(CouchJson::array({SheetEntry(1, "Front", "s", {{"press", {{"name", "sheet"}}}})}));
    TJobData data;
    ApplyIndex(data, index, "1Front");
    EXPECT_EQ(data.report, (CouchJson{{"press", {{"name", "sheet"}}}}));
    EXPECT_EQ(data.press, (CouchJson{{"name", "P1"}}));
    EXPECT_EQ(data.scoring, (CouchJson{{"name", "ISO"}}));
    EXPECT_FALSE(PressMissing(data));

    // The record is used again without clearing: ApplyIndex has to overwrite what the first index
    // left, so scoring ends as an empty object.
    ApplyIndex(data, CouchJson{{"report", {{"press", CouchJson::object()}}}}, "");
    EXPECT_TRUE(PressMissing(data));
    EXPECT_EQ(data.scoring, CouchJson::object());
}

TEST(JobDataBuilderTest, PressSummaryTakesTheUnitsOfThePrintingMode) {
    const CouchJson press{{"name", "P1"}, {"unit_perfecting", {"pK", "pC"}}, {"unit_nonperfecting", {"K"}}};
    // The position picks the unit list: 2 takes unit_perfecting, while a press without the member
    // reads as 0 and takes unit_nonperfecting.
    CouchJson perfecting = press;
    perfecting["perfector_position"] = 2;
    EXPECT_EQ(PressSummary(perfecting),
              (CouchJson{{"perfector_position", 2}, {"name", "P1"}, {"sequence", {"pK", "pC"}}}));
    EXPECT_EQ(PressSummary(press), (CouchJson{{"perfector_position", 0}, {"name", "P1"}, {"sequence", {"K"}}}));
}

TEST(JobDataBuilderTest, SnapshotPartsScoresInkTargetsAndTags) {
    // The seven array members hold 1 to 7 in the order of the list that is compared below, so a
    // swapped source shows as a wrong number.
    const CouchJson snapshot{
        {"measurements", Rows({5, 12})},
        {"result", {{{"id", "scoring_5"}, {"value", {1, 2}}}, {{"id", "scoring_12"}, {"value", {3}}}}},
        {"density", {1}},
        {"deltae_avg", {2}},
        {"ink_values", {3}},
        {"overprints_avg", {4}},
        {"dotgain_avg", {5}},
        {"midtone_avg", {6}},
        {"colorimetric", {7}},
        {"inktargets", {{{"key", "cyan"}, {"value", {{"density", 1.45}}}}, {{"key", 5}, {"value", "spot"}}}},
        {"custom_tags_on_measurements", {{"12", {"approved"}}}}};
    TJobData data;
    // Stands for a leftover of an earlier load, which ApplySnapshot must clear.
    data.sheet = {{"stale", true}};
    ApplySnapshot(data, snapshot);
    EXPECT_EQ(data.measurementsList, snapshot["measurements"]);
    // The number after scoring_ becomes the key; ink targets get text keys as well, so the number
    // 5 turns into "5".
    EXPECT_EQ(data.measurementsScores, (CouchJson{{"5", {1, 2}}, {"12", {3}}}));
    EXPECT_EQ(data.inktargets, (CouchJson{{"cyan", {{"density", 1.45}}}, {"5", "spot"}}));
    EXPECT_EQ(data.tags, snapshot["custom_tags_on_measurements"]);
    const std::vector<CouchJson> arrays{data.density, data.deltaE,  data.inksDeltaE,  data.overprints,
                                        data.dotgain, data.midtone, data.colorimetric};
    for (std::size_t i = 0; i < arrays.size(); ++i) EXPECT_EQ(arrays[i], CouchJson::array({static_cast<int>(i) + 1}));
    EXPECT_EQ(data.sheet, CouchJson::object());

    // Applied to the filled record: members absent from the snapshot are emptied, not kept.
    ApplySnapshot(data, CouchJson::object());
    EXPECT_EQ(data.ToJson(), TJobData{}.ToJson()) << "a job without snapshot has empty measurement data";
}

TEST(JobDataBuilderTest, MeasurementShownAndStepTarget) {
    const CouchJson rows = Rows({2, 5, 7});
    // 0 means nothing was asked for and gives the last row. An asked number is taken without a
    // look at the rows, so 3 stands although no row has it, but an empty list gives 0 even then.
    EXPECT_EQ(MeasurementToShow(rows, 0), 7);
    EXPECT_EQ(MeasurementToShow(rows, 3), 3);
    EXPECT_EQ(MeasurementToShow(CouchJson::array(), 3), 0);

    struct Case {
        std::int64_t current, step, expected;
    };
    // Steps count rows, not key values: from 2 a step of 1 leads to 5. A step that leaves the
    // list, or starts from a number outside it, answers the current number; {5, 2, 5} would need a
    // fourth row.
    for (const auto& c :
         std::vector<Case>{{2, 1, 5}, {5, -1, 2}, {5, 2, 5}, {7, 1, 7}, {2, -1, 2}, {4, 1, 4}, {5, 0, 5}}) {
        EXPECT_EQ(StepTarget(rows, c.current, c.step), c.expected) << c.current << " " << c.step;
    }
}

TEST(JobDataBuilderTest, LenientReadsOfIntegersTextsAndSequences) {
    // Fractions are cut, true counts as 1, and a text must be a number to its end: 1x gives 0, not
    // 1.
    const std::vector<std::pair<CouchJson, std::int64_t>> integers{{7, 7},    {-1, -1},     {2.9, 2},
                                                                   {true, 1}, {false, 0},   {"12", 12},
                                                                   {"1x", 0}, {nullptr, 0}, {CouchJson::array(), 0}};
    for (const auto& [value, expected] : integers) EXPECT_EQ(IntegerOf(value), expected) << value.dump();
    EXPECT_EQ(SheetAndSideOf(CouchJson{{"number", 1}, {"side", "Front"}}), "1Front");
    EXPECT_EQ(SequenceText(CouchJson(42)), "42");
    EXPECT_EQ(SequenceText(CouchJson("13-g1AAAA")), "13-g1AAAA");
    EXPECT_EQ(SnapshotId("job-1", ""), "job-1");
    // With no side SnapshotId drops its suffix, but SheetScoringId keeps sheet_ with nothing after
    // it.
    EXPECT_EQ(SheetScoringId("job-1", "", 3), "job-1:sheet_:scoring_3");
}
