// The CTP export worker against job databases on a workstation at port 5984: averages, the
// tolerance filter, rounding, the export and log documents and the end status.

#include "tasks/MainLoop.h"
#include "tasks/ParallelExportCTP.h"
#include "tasks/TaskControl.h"
#include "tests/support/CouchPeer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace mv::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
namespace fx = mv::fixture;

Json Solid(int unit, double deltaE, double density, double l, double a, double b) {
    return Json{{"PatchType", "Solid"},
                {"UnitNumber", unit},
                {"Density", density},
                {"DeltaE", deltaE},
                {"LAB", {{"L", l}, {"a", a}, {"b", b}}}};
}
Json Tone(int unit, int position, double value) {
    return Json{{"PatchType", "TVI"}, {"UnitNumber", unit}, {"TVIPosition", position}, {"TVICalculatedValue", value}};
}

// Units: 1 black, 2 cyan. Black density 1.125 everywhere (a tie: 1.12); cyan's colour
// difference of measurement 2 is 3.0, above a tolerance of 2.
std::vector<Json> FilterJobMeasurements() {
    return {
        Json{{"_id", "m1"},
             {"type", "processed-measurement"},
             {"Number", 1},
             {"Patches",
              {Solid(1, 0.5, 1.125, 16, 0, 0), Tone(1, 25, 10.125), Solid(2, 1.0, 1.25, 50, -30, -40), Tone(2, 25, 12),
               Tone(2, 50, 14), Tone(2, 75, 11), Tone(2, 100, 1)}}},
        Json{{"_id", "m2"},
             {"type", "processed-measurement"},
             {"Number", 2},
             {"Patches",
              {Solid(1, 0.5, 1.125, 18, 0, 0), Tone(1, 25, 10.125), Solid(2, 3.0, 1.5, 52, -31, -41), Tone(2, 25, 13),
               Tone(2, 50, 15), Tone(2, 75, 12), Tone(2, 100, 2)}}},
        Json{{"_id", "m3"},
             {"type", "processed-measurement"},
             {"Number", 3},
             {"Patches",
              {Solid(1, 0.5, 1.125, 17, 0, 0), Tone(1, 25, 10.125), Solid(2, 2.0, 1.875, 54, -32, -42), Tone(2, 25, 14),
               Tone(2, 50, 16), Tone(2, 75, 13), Tone(2, 100, 3)}}},
    };
}

class ParallelExportCTPTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        peer_ = new CouchPeer(CouchPeer::AtPort5984());
        fx::FixtureOptions options;
        options.jobs = 1;
        const auto filled = fx::FillWorkstation(peer_->Url(), options);
        design_ = new Json(fx::GetDocument(peer_->Url(), filled.jobs[0].dbName, "_design/job"));
        design_->erase("_rev");
        MakeJob("ctp-filter", "P1", "Offset", FilterJobMeasurements());
        MakeJob("ctp-notones", "P2", "Offset",
                {Json{{"_id", "m1"},
                      {"type", "processed-measurement"},
                      {"Number", 1},
                      {"Patches", {Solid(1, 0.5, 1.5, 16, 0, 0), Solid(2, 1.0, 1.5, 50, -30, -40)}}}});
    }
    static void TearDownTestSuite() {
        delete design_;
        delete peer_;
    }
    void SetUp() override {
        peer_->Send("DELETE", "/morvena-ctp-export");
        peer_->Send("PUT", "/morvena-ctp-export");
    }

    static void MakeJob(const std::string& db, const std::string& press, const std::string& targetSet,
                        const std::vector<Json>& measurements) {
        peer_->Send("PUT", "/" + db);
        std::vector<Json> docs{*design_,
                               Json{{"_id", "press"},
                                    {"name", press},
                                    {"machine_type", "Sheetfed straight"},
                                    {"perfector_position", 0},
                                    {"unit_nonperfecting", {{{"color_name", "black"}}, {{"color_name", "cyan"}}}}},
                               Json{{"_id", "targetset"}, {"name", targetSet}, {"gray_setup", ""}},
                               Json{{"_id", "t-black"},
                                    {"type", "inktarget"},
                                    {"name", "black"},
                                    {"color_id", "black"},
                                    {"density", {{"target", 1.25}}}},
                               Json{{"_id", "t-cyan"},
                                    {"type", "inktarget"},
                                    {"name", "cyan"},
                                    {"color_id", "cyan"},
                                    {"density", {{"target", 1.5}}}}};
        docs.insert(docs.end(), measurements.begin(), measurements.end());
        for (auto& doc : docs) fx::PutDocument(peer_->Url(), db, doc);
    }

    /// Runs one export with the given parameters; answers its status messages.
    std::vector<Json> Export(const std::function<void(tasks::TaskControl&)>& parameters) {
        tasks::MainLoop loop;
        std::vector<Json> statuses;
        auto task = tasks::CreateTask(loop, std::make_unique<TParallelExportCTP>());
        parameters(*task);
        task->OnMessage([&](tasks::TaskControl&, const tasks::TaskMessage& m) { statuses.push_back(m.AsJson()); });
        task->Run();
        EXPECT_TRUE(loop.RunUntil([&] { return task->Finished(); }, 60s));
        loop.RunFor(100ms);
        return statuses;
    }
    std::vector<Json> Export(const std::string& raw, const std::string& autoConfig = "") {
        return Export([&](tasks::TaskControl& task) {
            task.SetParameter("Raw", raw).SetParameter("Screening", "AM").SetParameter("UseRemoteDB", false);
            task.SetParameter("RemoteIP", peer_->Host());
            if (!autoConfig.empty()) task.SetParameter("AutoConfig", autoConfig);
        });
    }
    static std::vector<Json> Logs() {
        const Json all = Json::parse(peer_->Send("GET", "/morvena-ctp-export/_all_docs?include_docs=true").body);
        std::vector<Json> logs;
        for (const auto& row : all["rows"]) {
            if (row["doc"].value("type", "") == "log") logs.push_back(row["doc"]);
        }
        return logs;
    }

    static CouchPeer* peer_;
    static Json* design_;
};

CouchPeer* ParallelExportCTPTest::peer_ = nullptr;
Json* ParallelExportCTPTest::design_ = nullptr;

TEST_F(ParallelExportCTPTest, TheFilterLeavesARejectedColourDifferenceOutOfThatInksDensity) {
    const auto statuses = Export(R"({"ctp-filter":[1,2,3]})", R"({"deltaE":2,"density":0.25,"min_measurements":2})");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].dump(),
              R"({"status":"done","error":false,"export_status":"data_exported","inks":{"black":true,"cyan":true}})");
    const Json doc = fx::GetDocument(peer_->Url(), "morvena-ctp-export", "P1-Offset");
    const Json& inks = doc["inks"];
    ASSERT_EQ(inks.size(), 2u);
    EXPECT_EQ(inks[0]["name"], "black");
    EXPECT_DOUBLE_EQ(inks[0]["avg_deltae"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(inks[0]["avg_density"].get<double>(), 1.12) << "1.125 rounds to even";
    EXPECT_EQ(inks[0]["avg_lab"], Json::array({17.0, 0.0, 0.0}));
    ASSERT_EQ(inks[0]["avg_tvi"].size(), 1u);
    EXPECT_EQ(inks[0]["avg_tvi"][0]["position"], 25);
    EXPECT_DOUBLE_EQ(inks[0]["avg_tvi"][0]["printed"].get<double>(), 10.12) << "10.125 rounds to even";
    EXPECT_DOUBLE_EQ(inks[1]["avg_deltae"].get<double>(), 1.5) << "measurement 2 exceeds the tolerance";
    EXPECT_DOUBLE_EQ(inks[1]["avg_density"].get<double>(), 1.25) << "2 excluded, 3 outside 1.5 ± 0.25";
    EXPECT_EQ(inks[1]["avg_lab"], Json::array({52.0, -31.0, -41.0})) << "L*a*b* is never filtered";
    EXPECT_EQ(inks[1]["avg_tvi"], (Json::array({{{"position", 100}, {"printed", 2.0}},
                                                {{"position", 25}, {"printed", 13.0}},
                                                {{"position", 50}, {"printed", 15.0}},
                                                {{"position", 75}, {"printed", 12.0}}})));
    EXPECT_EQ(inks[1]["jobs"], Json::array({"ctp-filter"}));
    EXPECT_EQ(inks[1]["measurements"], 1);
    EXPECT_EQ(doc["press_name"], "P1");
    EXPECT_EQ(doc["machine_type"], "Sheetfed straight");
    EXPECT_EQ(doc["type"], "ctp-export");
    EXPECT_FALSE(doc.contains("aggregate"));
    EXPECT_EQ(doc["method"], "TVI");
    EXPECT_EQ(doc["screening"], "AM");
}

TEST_F(ParallelExportCTPTest, WithoutSettingsEveryRowCountsAndTooFewMeasurementsWriteOnlyTheLog) {
    auto statuses = Export(R"({"ctp-filter":[1,2,3]})");
    ASSERT_EQ(statuses.size(), 1u);
    const Json doc = fx::GetDocument(peer_->Url(), "morvena-ctp-export", "P1-Offset");
    EXPECT_DOUBLE_EQ(doc["inks"][1]["avg_deltae"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(doc["inks"][1]["avg_density"].get<double>(), 1.54);

    statuses =
        Export(R"({"missing-job":[1],"ctp-filter":[1,2,3]})", R"({"deltaE":5,"density":1,"min_measurements":3})");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0]["status"], "done");
    EXPECT_EQ(statuses[0]["export_status"], "insufficient_data") << "three accepted measurements are not more than 3";
    EXPECT_EQ(fx::GetDocument(peer_->Url(), "morvena-ctp-export", "P1-Offset")["_rev"].get<std::string>().substr(0, 2),
              "1-");
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 2u);
    const Json& log = logs[0]["all_jobs"].size() == 2 ? logs[0] : logs[1];
    EXPECT_EQ(log["all_jobs"], Json::array({"missing-job", "ctp-filter"}));
    EXPECT_EQ(log["jobs"], Json::array({"ctp-filter"}));
    EXPECT_EQ(log["press"], "P1");
    EXPECT_EQ(log["manual"], false);
}

TEST_F(ParallelExportCTPTest, ASecondExportReplacesTheExportDocumentAndAddsALog) {
    ASSERT_EQ(Export(R"({"ctp-filter":[1,2]})").size(), 1u);
    ASSERT_EQ(Export(R"({"ctp-filter":[1,2,3]})").size(), 1u);
    const Json doc = fx::GetDocument(peer_->Url(), "morvena-ctp-export", "P1-Offset");
    EXPECT_EQ(doc["_rev"].get<std::string>().substr(0, 2), "2-");
    EXPECT_DOUBLE_EQ(doc["inks"][1]["avg_deltae"].get<double>(), 2.0);
    EXPECT_EQ(Logs().size(), 2u);
}

TEST_F(ParallelExportCTPTest, FailuresEndWithTheirErrorStatus) {
    struct Case {
        std::string name;
        std::function<void(tasks::TaskControl&)> parameters;
        std::string status;
    };
    const std::string host = peer_->Host();
    const Case cases[] = {
        {"no Raw", [](tasks::TaskControl& t) { t.SetParameter("Screening", "AM").SetParameter("UseRemoteDB", false); },
         "parameters-invalid"},
        {"Raw not JSON",
         [](tasks::TaskControl& t) {
             t.SetParameter("Raw", "{").SetParameter("Screening", "AM").SetParameter("UseRemoteDB", false);
         },
         "Cannot process input params"},
        {"no Screening", [](tasks::TaskControl& t) { t.SetParameter("Raw", "{}").SetParameter("UseRemoteDB", false); },
         "Cannot process input params"},
        {"UseRemoteDB as text",
         [](tasks::TaskControl& t) {
             t.SetParameter("Raw", "{}").SetParameter("Screening", "AM").SetParameter("UseRemoteDB", "no");
         },
         "Cannot process input params"},
        {"empty selection",
         [host](tasks::TaskControl& t) {
             t.SetParameter("Raw", "{}")
                 .SetParameter("Screening", "AM")
                 .SetParameter("UseRemoteDB", false)
                 .SetParameter("RemoteIP", host);
         },
         "No measurement data was found, check that remote host is a valid MVMove workstation"},
        {"no tone values",
         [host](tasks::TaskControl& t) {
             t.SetParameter("Raw", R"({"ctp-notones":[1]})")
                 .SetParameter("Screening", "AM")
                 .SetParameter("UseRemoteDB", false)
                 .SetParameter("RemoteIP", host);
         },
         "No inks found or no TVI data available."},
    };
    for (const auto& c : cases) {
        const auto statuses = Export(c.parameters);
        ASSERT_EQ(statuses.size(), 1u) << c.name;
        EXPECT_EQ(statuses[0]["error"], true) << c.name;
        EXPECT_EQ(statuses[0]["status"], c.status) << c.name;
    }
}

}  // namespace
}  // namespace mv::test
