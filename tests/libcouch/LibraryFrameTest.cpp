// The library's boundary: its export table, answers to empty and malformed arguments, and the
// failure answers of every export when the server is stopped.

#include "LibraryCaller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace mv::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    FILE* nm = popen(("nm -D --defined-only --format=posix '" + library + "'").c_str(), "r");
    if (!nm) return names;
    char line[1024];
    while (fgets(line, sizeof line, nm)) {
        std::string entry(line);
        std::string name = entry.substr(0, entry.find(' '));
        std::string type = entry.substr(entry.find(' ') + 1, 1);
        if (type != "A") names.insert(name.substr(0, name.find('@')));
    }
    pclose(nm);
    return names;
}

TEST(MVCouchLibraryTest, ExportsExactlyTheSevenFunctionsByName) {
    std::set<std::string> expected = {"AddOrReplaceDocuments",        "BringCouchFileTo5984", "EnableSingleNode",
                                      "GetActivePressConnectionName", "GetSpotByName",        "SetRevsLimit",
                                      "UpgradePressConnections"};
    EXPECT_EQ(DefinedDynamicSymbols(MVCOUCH_LIBRARY_PATH), expected);
}

struct StoppedServerCase {
    std::string exportName;
    std::vector<std::string> arguments;
    std::string answerStart;
};

TEST(MVCouchLibraryTest, EveryExportAnswersItsFailureFormWhenTheServerIsStopped) {
    PointLibraryAt(UnreachableUrl(), UnreachableUrl());
    const std::string layout = R"({"_id":"layout","fields":[[[1,2]]],"fields_default_values":[[[0,0]]]})";
    const StoppedServerCase cases[] = {
        {"SetRevsLimit", {"jobs", "10"}, "bool:0"},
        {"EnableSingleNode", {"admin", "pw"}, "bool:0"},
        {"UpgradePressConnections", {layout}, "bool:0"},
        {"GetActivePressConnectionName", {}, "null"},
        {"GetSpotByName", {"Cyan"}, "ansi:"},
        {"AddOrReplaceDocuments", {"jobs", "/tmp", "0", "0"}, "text:error_Database server is stopped. "},
        {"BringCouchFileTo5984", {"/nonexistent/jobs.couch", "/nonexistent", "0"}, "text:error_"},
    };
    for (const auto& c : cases) {
        std::string answer = CallExportOnce(c.exportName, c.arguments);
        if (c.answerStart == "ansi:" || c.answerStart == "null" || c.answerStart.starts_with("bool"))
            EXPECT_EQ(answer, c.answerStart) << c.exportName;
        else EXPECT_THAT(answer, StartsWith(c.answerStart)) << c.exportName;
        EXPECT_THAT(answer, Not(HasSubstr(kLibraryPassword))) << c.exportName;
    }
}

TEST(MVCouchLibraryTest, NullAndMalformedArgumentsGetFailureAnswers) {
    PointLibraryAt(UnreachableUrl(), UnreachableUrl());
    const std::string longName = "/nonexistent/" + std::string(40'000, 'a') + ".couch";
    const StoppedServerCase cases[] = {
        {"BringCouchFileTo5984", {longName, "/nonexistent", "0"}, "text:error_"},
        {"SetRevsLimit", {"@null", "-1"}, "bool:0"},
        {"EnableSingleNode", {"@null", "@null"}, "bool:0"},
        {"UpgradePressConnections", {"@null"}, "bool:0"},
        {"UpgradePressConnections", {"not json"}, "bool:0"},
        {"UpgradePressConnections", {"[1,2]"}, "bool:0"},
        {"GetSpotByName", {"@null"}, "ansi:"},
        {"AddOrReplaceDocuments", {"@null", "@null", "255", "7"}, "text:error_"},
        {"BringCouchFileTo5984", {"@null", "@null", "1"}, "text:error_"},
    };
    for (const auto& c : cases) {
        std::string answer = CallExportOnce(c.exportName, c.arguments);
        EXPECT_THAT(answer, StartsWith(c.answerStart)) << c.exportName << " " << testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace mv::test
