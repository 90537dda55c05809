// The CTP export's rounding, tolerance filter and merge of job ink records.

#include "tasks/ExportCTPFilter.h"
#include "tasks/ExportCTPMerge.h"
#include "tasks/ExportCTPRound.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using Json = nlohmann::ordered_json;

TEST(ExportCTPRoundTest, TwoDecimalsWithTiesToEven) {
    struct Case {
        double x;
        double expected;
    };
    const Case cases[] = {
        {0.125, 0.12},     {0.375, 0.38}, {10.125, 10.12}, {10.375, 10.38},   {-0.125, -0.12},
        {1.2345678, 1.23}, {2.0, 2.0},    {0.0, 0.0},      {1.0 / 3.0, 0.33}, {2.0 / 3.0, 0.67},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round2(c.x), c.expected) << c.x;
}

TEST(ExportCTPFilterTest, ToleranceRulesPerKind) {
    struct Case {
        const char* settings;
        const char* kind;
        double value;
        double target;
        bool accepted;
    };
    const Case cases[] = {
        {"{}", "deltaE", 99.0, 0.0, true},
        {"{}", "density", 0.1, 1.5, true},
        {R"({"deltaE":2})", "deltaE", 2.0, 0.0, true},
        {R"({"deltaE":2})", "deltaE", 2.01, 0.0, false},
        {R"({"deltaE":2})", "density", 1.5, 1.5, true},
        {R"({"deltaE":2})", "density", 1.51, 1.5, false},
        {R"({"density":0.25})", "density", 1.25, 1.5, true},
        {R"({"density":0.25})", "density", 1.75, 1.5, true},
        {R"({"density":0.25})", "density", 1.875, 1.5, false},
        {R"({"deltaE":2})", "tvi", 50.0, 0.0, true},
    };
    for (const auto& c : cases) {
        TExportCTPFilter filter(Json::parse(c.settings));
        EXPECT_EQ(filter.IsMeasurementAccepted("cyan", 1, c.value, c.target, c.kind), c.accepted)
            << c.settings << " " << c.kind << " " << c.value;
    }
}

TEST(ExportCTPFilterTest, AnExcludedMeasurementFailsTheInksDensityUntilTheNextJob) {
    TExportCTPFilter filter(Json{{"deltaE", 2}, {"density", 0.25}});
    filter.ExcludeMeasurement("cyan", 7);
    EXPECT_EQ(filter.ExcludedMeasurements(), (Json{{"cyan", {7}}}));
    EXPECT_FALSE(filter.IsMeasurementAccepted("cyan", 7, 1.5, 1.5, "density"));
    EXPECT_TRUE(filter.IsMeasurementAccepted("black", 7, 1.5, 1.5, "density"));
    EXPECT_TRUE(filter.IsMeasurementAccepted("cyan", 8, 1.5, 1.5, "density"));
    EXPECT_TRUE(filter.IsMeasurementAccepted("cyan", 7, 9.0, 0.0, "tvi"));
    filter.ResetExclusions();
    EXPECT_TRUE(filter.IsMeasurementAccepted("cyan", 7, 1.5, 1.5, "density"));
}

Json Tones(std::initializer_list<std::pair<int, double>> tones) {
    Json list = Json::array();
    for (const auto& [position, printed] : tones) list.push_back(Json{{"position", position}, {"printed", printed}});
    return list;
}

TEST(ExportCTPMergeTest, EveryJobWeighsTheSameAndToneValuesMergeByIndex) {
    const Json aggregate{{"cyan",
                          {Json{{"name", "cyan"},
                                {"job", "job-a"},
                                {"avg_deltae", 1.0},
                                {"avg_density", 1.4},
                                {"avg_lab", {50.0, -30.0, -40.0}},
                                {"avg_tvi", Tones({{25, 10.0}, {50, 14.0}, {75, 11.0}})}},
                           Json{{"name", "cyan"},
                                {"job", "JOB-A"},
                                {"avg_deltae", 2.0},
                                {"avg_density", 1.5},
                                {"avg_tvi", Tones({{25, 12.0}, {40, 13.0}, {50, 15.0}, {75, 9.0}})}}}},
                         {"black",
                          {Json{{"name", "black"},
                                {"job", "job-b"},
                                {"avg_deltae", 0.125},
                                {"avg_density", 1.8},
                                {"avg_lab", {16.0, 0.0, 0.0}},
                                {"avg_tvi", Tones({{50, 15.0}})}}}}};
    TExportCTPJobList uniqueJobs;
    const Json merged = MergeInkAggregates(aggregate, uniqueJobs);
    const Json expected = Json::array({Json{{"name", "cyan"},
                                            {"avg_deltae", 1.5},
                                            {"avg_density", 1.45},
                                            {"avg_lab", {25.0, -15.0, -20.0}},
                                            {"avg_tvi", Tones({{25, 11.0}, {40, 13.5}, {50, 13.0}, {75, 4.5}})},
                                            {"jobs", {"job-a", "JOB-A"}},
                                            {"measurements", 2}},
                                       Json{{"name", "black"},
                                            {"avg_deltae", 0.12},
                                            {"avg_density", 1.8},
                                            {"avg_lab", {16.0, 0.0, 0.0}},
                                            {"avg_tvi", Tones({{50, 15.0}})},
                                            {"jobs", {"job-b"}},
                                            {"measurements", 1}}});
    ASSERT_EQ(merged.size(), expected.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(merged[i].dump(), expected[i].dump()) << i;
    }
    EXPECT_EQ(uniqueJobs.Names(), (std::vector<std::string>{"job-a", "job-b"})) << "job names once, case ignored";
}

}  // namespace
}  // namespace mv
