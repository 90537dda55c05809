// The job record's JSON form: members by field name in record order, missing ones empty.

#include "tasks/JobData.h"

#include <gtest/gtest.h>

using namespace mv;

TEST(JobDataTest, NewRecordSerialisesEveryFieldInOrderWithEmptyValues) {
    // Compared as dumped text, which fixes the order of the members as well as their empty values:
    // {} for objects, [] for lists.
    EXPECT_EQ(TJobData{}.ToJson().dump(),
              R"({"isMove":false,"isReload":false,"index":{},"press":{},"status":{},"sheet":{},"report":{},)"
              R"("scoring":{},"measurementsList":[],"measurementsScores":{},"recentMeasurement":{},"inktargets":{},)"
              R"("density":[],"deltaE":[],"inksDeltaE":[],"overprints":[],"dotgain":[],"midtone":[],)"
              R"("colorimetric":[],"sheetData":{},"tags":{}})");
}

TEST(JobDataTest, RoundTripKeepsValuesAndMissingMembersReadEmpty) {
    TJobData data;
    data.isReload = true;
    data.index = {{"_id", "job-1"}, {"db_name", "jobdb-1"}};
    data.measurementsList = CouchJson::array({{{"key", 3}, {"value", {{"score", 91.5}}}}});
    data.tags = {{"4", {"approved"}}};
    EXPECT_EQ(TJobData::FromJson(data.ToJson()).ToJson(), data.ToJson());

    // Three ways to lack a value: a text where a flag belongs, a null, and members left out. None
    // of them throws; the field keeps its empty value.
    const TJobData partial =
        TJobData::FromJson(CouchJson{{"isReload", "yes"}, {"density", {1, 2}}, {"sheet", nullptr}});
    EXPECT_FALSE(partial.isReload) << "a member of another kind reads as empty";
    EXPECT_EQ(partial.density, CouchJson::array({1, 2}));
    EXPECT_EQ(partial.sheet, CouchJson::object());
    EXPECT_EQ(partial.index, CouchJson::object());
    // Even a document that is no object gives a default record.
    EXPECT_EQ(TJobData::FromJson(CouchJson::array()).ToJson(), TJobData{}.ToJson());
}
