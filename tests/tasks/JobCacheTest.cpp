/*
 * Runs JobCache next to a plain vector of id and version pairs and demands that both agree in
 * order, content and lookup by id. Every test applies the same changes to the cache and to its
 * expected list, then lets ExpectSame compare the two. The cases go from replacing a row in place,
 * through removals at chosen places, to a long mixed run.
 */
#include "tasks/JobCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using mv::JobCache;

namespace {

JobCache::Row RowOf(const std::string& id, int version) { return JobCache::Row{{"_id", id}, {"v", version}}; }

/// Checks the cache against a plain list of (id, version), position by position.
void ExpectSame(const JobCache& cache, const std::vector<std::pair<std::string, int>>& model) {
    // A size mismatch returns from this helper only, before the loop could ask the cache for a
    // position it lacks; the calling test carries on.
    ASSERT_EQ(cache.Size(), model.size());
    for (std::size_t p = 0; p < model.size(); ++p) {
        EXPECT_EQ(cache.At(p).at("_id"), model[p].first);
        EXPECT_EQ(cache.At(p).at("v"), model[p].second);
        EXPECT_EQ(cache.PositionOf(model[p].first), p);
    }
}

}  // namespace

TEST(JobCacheTest, PutAppendsNewJobsAndReplacesKnownOnesInPlace) {
    JobCache cache;
    EXPECT_FALSE(cache.Put("a", RowOf("a", 1)));
    EXPECT_FALSE(cache.Put("b", RowOf("b", 1)));
    EXPECT_TRUE(cache.Put("a", RowOf("a", 2)));
    ExpectSame(cache, {{"a", 2}, {"b", 1}});
}

TEST(JobCacheTest, RemoveKeepsEveryLaterPositionRight) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;
    } cases[] = {
        {"first", {"j0"}},
        {"last", {"j5"}},
        {"middle and unknown", {"j2", "nope"}},
        {"several out of order", {"j4", "j1", "j3"}},
        {"the same id twice", {"j2", "j2"}},
        {"all", {"j0", "j1", "j2", "j3", "j4", "j5"}},
        {"only unknown", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobCache cache;
        std::vector<std::pair<std::string, int>> model;
        for (int i = 0; i < 6; ++i) {
            cache.Put("j" + std::to_string(i), RowOf("j" + std::to_string(i), i));
            model.emplace_back("j" + std::to_string(i), i);
        }
        // Removing j4, j1 and j3 must leave j0, j2 and j5 at positions 0, 1 and 2, still with
        // versions 0, 2 and 5.
        cache.Remove(c.removed);
        std::erase_if(model, [&](const auto& entry) {
            return std::find(c.removed.begin(), c.removed.end(), entry.first) != c.removed.end();
        });
        ExpectSame(cache, model);
        for (const auto& id : c.removed) {
            EXPECT_FALSE(cache.Contains(id));
        }
    }
}

TEST(JobCacheTest, MixedPutsAndRemovesMatchAPlainList) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    JobCache cache;
    std::vector<std::pair<std::string, int>> model;
    for (int step = 0; step < 2000; ++step) {
        const std::string id = "j" + std::to_string(random() % 300);
        if (random() % 3 == 0) {
            // May equal id or name a job the cache does not hold; the removal must cope with both.
            const std::string other = "j" + std::to_string(random() % 300);
            cache.Remove({id, other});
            std::erase_if(model, [&](const auto& e) { return e.first == id || e.first == other; });
        } else {
            // The step number serves as version, so a replacement that was missed shows up as an
            // older number.
            cache.Put(id, RowOf(id, step));
            auto found = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
            if (found != model.end()) {
                found->second = step;
            } else {
                model.emplace_back(id, step);
            }
        }
    }
    ExpectSame(cache, model);
}
