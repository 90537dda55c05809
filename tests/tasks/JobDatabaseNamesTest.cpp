/*
 * Runs IsJobOwnDatabase over a table of names, some acceptable and some shared, reserved or
 * malformed, and compares each answer with the expected one. A failing name is printed in quotes,
 * which makes an empty name or a stray space visible.
 */
#include "tasks/JobDatabaseNames.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(JobDatabaseNamesTest, OnlyAValidNameThatNoJobSharesIsAJobsOwnDatabase) {
    struct Case {
        const char* name;
        bool own;
    };
    const Case cases[] = {
        {"jobdb-000001", true},
        {"job_2026(a)+b$c/d", true},
        {"morvena-scoring-old", true},
        {"morvena-jobs", false},
        {"morvena-jobs-report", false},
        {"morvena-scoring", false},
        {"morvena-central", false},
        {"morvena-ctp-export", false},
        {"morvena-spots", false},
        {"_users", false},
        {"_replicator", false},
        {"_global_changes", false},
        {"", false},
        {"Morvena-Scoring", false},  // no valid name: the server would refuse it anyway
        {" morvena-scoring", false},
        {"morvena-scoring ", false},
        {"..", false},
        {"9jobs", false},
        {"job\nname", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJobOwnDatabase(c.name), c.own) << '"' << c.name << '"';
    // The explicit length keeps the NUL and the x after it in the view; built from the literal
    // alone, it would end after 15 characters.
    EXPECT_FALSE(IsJobOwnDatabase(std::string_view("morvena-scoring\0x", 17)));
}

}  // namespace
}  // namespace mv
