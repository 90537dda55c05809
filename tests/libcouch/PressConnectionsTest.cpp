// The press-connection upgrade, the active press connection and the spot look-up against
// pouchdb-server.

#include "LibraryCaller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mv::test {
namespace {

using Json = nlohmann::ordered_json;

class PressConnectionsTest : public testing::Test {
protected:
    void SetUp() override {
        PointLibraryAtPeer();
        LibraryPeer().DeleteAllDatabases();
        ASSERT_EQ(LibraryPeer().Send("PUT", "/morvena-central").status, 201);
    }
    void Put(const std::string& db, const Json& doc) {
        ASSERT_LT(LibraryPeer().Send("PUT", "/" + db + "/" + doc["_id"].get<std::string>(), doc.dump()).status, 300);
    }
    Json Get(const std::string& db, const std::string& id) {
        auto reply = LibraryPeer().Send("GET", "/" + db + "/" + id);
        return reply.status == 200 ? Json::parse(reply.body) : Json();
    }
    static Json Config(const Json& values) {
        return {{"_id", "config-perfect"}, {"press_connections", {{"id", "press-2"}, {"values", values.dump()}}}};
    }
    static Json Layout(const Json& fields, const Json& defaults = nullptr) {
        Json layout = {{"_id", "layout-1"}, {"fields", fields}};
        if (!defaults.is_null()) layout["fields_default_values"] = defaults;
        return layout;
    }
};

TEST_F(PressConnectionsTest, NewFieldsGetTheirDefaultsAtTheirPlacesAndAreSaved) {
    struct Case {
        const char* name;
        const char* storedFields;
        const char* storedValues;
        const char* newFields;
        const char* defaults;
        const char* upgradedValues;
    } cases[] = {
        {"inserted and appended", "[[[10,20,30]]]", R"([[["a","b","c"]]])", "[[[10,15,20,30,40]]]", "[[[0,5,0,0,7]]]",
         R"([[["a",5,"b","c",7]]])"},
        {"side by side", "[[[10,20]]]", R"([[["x","y"]]])", "[[[10,15,16,20]]]", "[[[0,1,2,0]]]",
         R"([[["x",1,2,"y"]]])"},
        {"two lists", "[[[1,2],[3]],[[4]]]", R"([[["p","q"],["r"]],[["s"]]])", "[[[1,2],[3,9]],[[8,4]]]",
         R"([[[0,0],[0,"new"]],[[true,0]]])", R"([[["p","q"],["r","new"]],[[true,"s"]]])"},
    };
    for (const auto& c : cases) {
        SetUp();
        Put("morvena-central", Layout(Json::parse(c.storedFields)));
        Put("morvena-central", Config(Json::parse(c.storedValues)));
        Json newLayout = Layout(Json::parse(c.newFields), Json::parse(c.defaults));
        EXPECT_EQ(CallExportOnce("UpgradePressConnections", {newLayout.dump()}), "bool:1") << c.name;
        Json config = Get("morvena-central", "config-perfect");
        EXPECT_EQ(config["press_connections"]["values"], c.upgradedValues) << c.name;
        EXPECT_EQ(config["press_connections"]["id"], "press-2") << c.name;
        EXPECT_EQ(Get("morvena-central", "layout-1")["fields"], Json::parse(c.storedFields))
            << c.name << ": the new layout is not stored";
    }
}

TEST_F(PressConnectionsTest, NothingIsSavedWhenNoFieldIsNewOrTheLayoutCannotBeUpgraded) {
    struct Case {
        const char* name;
        Json newLayout;
        bool storeLayout;
    } cases[] = {
        {"same lengths, other ids", Layout(Json::parse("[[[7,8,9]]]"), Json::parse("[[[0,0,0]]]")), true},
        {"a stored field dropped", Layout(Json::parse("[[[10,30,40,50]]]"), Json::parse("[[[0,0,0,0]]]")), true},
        {"a stored field moved", Layout(Json::parse("[[[20,10,30,40]]]"), Json::parse("[[[0,0,0,0]]]")), true},
        {"no stored layout", Layout(Json::parse("[[[10,20,30,40]]]"), Json::parse("[[[0,0,0,0]]]")), false},
        {"no defaults", Layout(Json::parse("[[[10,20,30,40]]]")), true},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.storeLayout) Put("morvena-central", Layout(Json::parse("[[[10,20,30]]]")));
        Put("morvena-central", Config(Json::parse(R"([[["a","b","c"]]])")));
        std::string revision = Get("morvena-central", "config-perfect")["_rev"];
        EXPECT_EQ(CallExportOnce("UpgradePressConnections", {c.newLayout.dump()}), "bool:0") << c.name;
        EXPECT_EQ(Get("morvena-central", "config-perfect")["_rev"], revision) << c.name;
    }
}

TEST_F(PressConnectionsTest, TheActivePressConnectionIsTheConfigurationsId) {
    EXPECT_EQ(CallExportOnce("GetActivePressConnectionName"), "null") << "no configuration document";
    Put("morvena-central", {{"_id", "config-perfect"}, {"other", 1}});
    EXPECT_EQ(CallExportOnce("GetActivePressConnectionName"), "null") << "no press_connections";
    SetUp();
    Put("morvena-central", Config(Json::array()));
    EXPECT_EQ(CallExportOnce("GetActivePressConnectionName"), "text:press-2");
}

TEST_F(PressConnectionsTest, ASpotIsFoundByItsNameInTheLocalesCharacterSet) {
    ASSERT_EQ(LibraryPeer().Send("PUT", "/morvena-spots").status, 201);
    Put("morvena-spots", {{"_id", "_design/config"},
                          {"views", {{"inktargets_by_name", {{"map", "function(doc) { emit(doc.name, null); }"}}}}}});
    Put("morvena-spots", {{"_id", "s1"}, {"name", "Gr\u00fcn 1"}, {"L", 50}});
    Put("morvena-spots", {{"_id", "s2"}, {"name", "Cyan"}, {"n", 1}});
    Put("morvena-spots", {{"_id", "s3"}, {"name", "Cyan"}, {"n", 2}});

    auto answers = CallExport("GetSpotByName", {"Gr\xFC"
                                                "n 1",
                                                "Nothing", "Cyan", "Say \"hi\""});
    ASSERT_EQ(answers.size(), 4u);

    EXPECT_EQ(answers[0].substr(0, 5), "ansi:");
    EXPECT_NE(answers[0].find("\"Gr\xFCn 1\""), std::string::npos) << "the answer is 8-bit text: " << answers[0];
    EXPECT_NE(answers[0].find("\"L\":50"), std::string::npos);
    EXPECT_EQ(answers[1], "ansi:");
    EXPECT_NE(answers[2].find("\"_id\":\"s2\""), std::string::npos) << "the first row wins: " << answers[2];
    EXPECT_EQ(answers[3], "ansi:") << "a quote in the name makes an invalid key";

    auto threaded = CallExport("GetSpotByNameOnTwoThreads", {"Cyan", "Nothing"});
    ASSERT_EQ(threaded.size(), 2u);
    EXPECT_NE(threaded[0].find("\"_id\":\"s2\""), std::string::npos);
    EXPECT_NE(threaded[0].find(" intact:1"), std::string::npos) << "each thread holds its own answer";
    EXPECT_EQ(threaded[1], "ansi: intact:1");
}

}  // namespace
}  // namespace mv::test
