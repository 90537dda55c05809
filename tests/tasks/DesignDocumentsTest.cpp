/*
 * Pins down the design documents that ship as resources, and two rules around them: how a version
 * is read and on which day the daily results start. The documents are loaded through
 * ReadDesignDocument and compared by id, version, member order and selected values, so an intended
 * change to such a resource may need the expectations here changed with it.
 */
#include "tasks/DailyResults.h"
#include "tasks/DesignDocuments.h"

#include "foundation/DateTime.h"
#include "foundation/TStr.h"

#include <gtest/gtest.h>

using mv::CouchJson;

namespace {

// Returns the names in iteration order, so comparing the result also checks order, not just
// presence.
std::vector<std::string> Keys(const CouchJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

}  // namespace

TEST(DesignDocumentsTest, ShippedDocumentsParseWithTheirIdsAndVersions) {
    struct Case {
        std::string_view resource;
        const char* id;
        const char* version;  // nullptr: none
    } cases[] = {
        {mv::kDesignReport, "_design/report", "5"}, {mv::kDesignDailyResults, "_design/daily-results", nullptr},
        {mv::kDesignJob, "_design/job", "163"},     {mv::kDesignReports, "_design/reports", "77"},
        {mv::kDesignG7, "_design/g7", "8"},         {mv::kDesignInkValues, "_design/inkValues", nullptr},
    };
    for (const auto& c : cases) {
        // The cases share the same assertions, so the trace names the resource that failed.
        SCOPED_TRACE(std::string(c.resource));
        const CouchJson doc = mv::ReadDesignDocument(c.resource);
        EXPECT_EQ(doc.at("_id"), c.id);
        EXPECT_EQ(doc.at("_rev"), "");
        EXPECT_EQ(doc.at("language"), "javascript");
        if (c.version) {
            EXPECT_EQ(doc.at("version"), c.version);
        } else {
            EXPECT_FALSE(doc.contains("version"));
        }
        for (const auto& view : doc.at("views")) {
            // rfind with start 0 can match only at the very beginning, so this checks that the map
            // source starts with "function".
            EXPECT_EQ(view.at("map").get<std::string>().rfind("function", 0), 0u);
        }
    }
}

TEST(DesignDocumentsTest, ReportAndDailyResultsKeepTheirMemberOrder) {
    const CouchJson report = mv::ReadDesignDocument(mv::kDesignReport);
    // "version" before "language" is not alphabetical, so a JSON type that sorts its members would
    // fail here.
    EXPECT_EQ(Keys(report), (std::vector<std::string>{"_id", "_rev", "version", "language", "views", "couchapp"}));
    EXPECT_EQ(Keys(report.at("views")), (std::vector<std::string>{"latest_update", "joblist"}));
    EXPECT_EQ(report.at("couchapp").at("manifest").size(), 7u);

    const CouchJson daily = mv::ReadDesignDocument(mv::kDesignDailyResults);
    EXPECT_EQ(Keys(daily), (std::vector<std::string>{"_id", "_rev", "couchapp", "language", "views"}));
    // "_sum" is a reduce built into CouchDB, not JavaScript source.
    EXPECT_EQ(daily.at("views").at("daily-results").at("reduce"), "_sum");

    const CouchJson job = mv::ReadDesignDocument(mv::kDesignJob);
    EXPECT_EQ(Keys(job.at("views")),
              (std::vector<std::string>{"deltae_avg", "density_avg", "print_lab", "dotgain_avg_report", "inktargets"}));
}

TEST(DesignDocumentsTest, VersionIsAWholeNumberOrTheFallback) {
    // Whole numbers count both as text and as JSON integers. "5a" must not be read as 5, nor 1.5
    // cut to 1; these, empty text and a missing member give the fallback, here -1 so that it
    // differs from the real versions.
    struct Case {
        CouchJson document;
        long long expected;
    } cases[] = {
        {CouchJson{{"version", "5"}}, 5},   {CouchJson{{"version", 12}}, 12}, {CouchJson{{"version", "x"}}, -1},
        {CouchJson{{"version", "5a"}}, -1}, {CouchJson{{"version", ""}}, -1}, {CouchJson{{"version", 1.5}}, -1},
        {CouchJson::object(), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::DesignVersion(c.document, -1), c.expected) << c.document.dump();
    }
}

TEST(DailyResultsTest, StartIsTheGivenDateOrSevenDaysAgo) {
    EXPECT_EQ(mv::DailyResultsStart("2023-01-31"), "2023-01-31");
    // The expected day is computed before and after the call, because midnight may pass in
    // between; either result is then right. Ten characters are the length of a date such as
    // 2023-01-31, so the time of day is cut off.
    const std::string before = mv::TStr::GetISODate(mv::NowLocal() - 7.0, false).substr(0, 10);
    const std::string start = mv::DailyResultsStart("");
    const std::string after = mv::TStr::GetISODate(mv::NowLocal() - 7.0, false).substr(0, 10);
    EXPECT_TRUE(start == before || start == after) << start;
}
