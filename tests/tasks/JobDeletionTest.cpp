// Deleting jobs from a press whose job index documents name databases that are not the jobs'
// own: the shared databases and the server's own stay, and each refusal is written to the
// debugger output.

#include "tasks/JobsMessages.h"
#include "tests/tasks/JobsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace mv;
using namespace mv::test;

namespace {

// The debugger output is read once, before the first line is written.
[[maybe_unused]] const int kDebugOutputOn = setenv("MV_DEBUG_OUTPUT", "1", 1);

TEST(JobDeletionTest, AJobsIndexDocumentGoesButOnlyTheJobsOwnDatabaseWithIt) {
    auto press = CouchPeer::AtPort5984();
    struct Case {
        std::string database;
        bool deleted;
    };
    const Case cases[] = {
        {JobDbName(1), true}, {"morvena-scoring", false}, {"morvena-jobs", false},       {"morvena-central", false},
        {"_users", false},    {"morvena-spots", false},   {"morvena-ctp-export", false},
    };
    FillJobIndex(press, "morvena-jobs", 0);
    std::vector<Json> indexDocuments;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Job numbers start at 1, so cases[0] is job 1 and is paired with JobDbName(1), while
        // morvena-scoring goes to job 2.
        Json index = JobIndexDocument(static_cast<int>(i + 1));
        index["db_name"] = cases[i].database;
        indexDocuments.push_back(index);
        ids.insert(JobId(static_cast<int>(i + 1)));
        // The job index database already exists through FillJobIndex, so only the others are
        // created.
        if (cases[i].database != "morvena-jobs") press.Send("PUT", "/" + cases[i].database);
        // Proves that each database exists beforehand, so that a 404 at the end can only come from
        // the deletion.
        ASSERT_EQ(press.Send("GET", "/" + cases[i].database).status, 200) << cases[i].database;
    }
    BulkSave(press, "morvena-jobs", indexDocuments);

    JobsRecorder recorder({press.Host()});
    // The jobs must be listed before their deletion is asked for.
    ASSERT_TRUE(recorder.RunUntil([&] { return recorder.EventsWithId(JOBS_MSG_JOBS).size() == 1; }));
    ::testing::internal::CaptureStderr();
    recorder.Manager().DeleteJobs(Json(std::vector<std::string>(ids.begin(), ids.end())).dump(), 0);
    // All ids are awaited, those with a refused database included, because the index document goes
    // in either case. The result is kept rather than asserted here, so that the capture of stderr
    // is ended first even when the wait fails.
    const bool allDeleted = recorder.RunUntil([&] { return DeletedJobIds(recorder.Events()) == ids; });
    const std::string debugOutput = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(allDeleted) << "the index documents did not all go";

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string refusal = "Not deleting the database \"" + c.database + "\" of job " +
                                    JobId(static_cast<int>(i + 1)) + ": it is not a job's own database";
        EXPECT_EQ(press.Send("GET", "/" + c.database).status, c.deleted ? 404 : 200) << c.database;
        // Checked in both directions: a database that stays needs its refusal line, and the one
        // that is deleted must not have one.
        EXPECT_EQ(debugOutput.find(refusal) != std::string::npos, !c.deleted) << refusal << "\n" << debugOutput;
    }
    // A refusal goes to the debugger output alone and does not reach the owner as an error event.
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_ERROR).empty());
}

}  // namespace
