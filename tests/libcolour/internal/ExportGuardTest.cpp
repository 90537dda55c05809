/*
 * Checks the two steps an export's answer passes through: the guard that turns an exception into a
 * failure value, and the store that accepts a text up to its length limit.
 */
#include "ExportGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace verdal {
namespace {

TEST(ExportGuard, TurnsExceptionsIntoTheFailureAnswer) {
    EXPECT_EQ(AnswerText([]() -> std::string { throw std::bad_alloc(); }), nullptr);
    // An int is no std::exception, so the guard needs a catch-all handler to stop it.
    EXPECT_EQ(AnswerText([]() -> std::string { throw 42; }), nullptr);
    EXPECT_EQ(GuardExport(0.0, []() -> double { throw std::runtime_error("x"); }), 0.0);
    EXPECT_EQ(GuardExport(0.0, [] { return 1.5; }), 1.5);
    EXPECT_STREQ(AnswerText([] { return std::string("ok"); }), "ok");
}

TEST(ResultStore, HoldsAtMost99999Characters) {
    const std::string longest(kMaxResultLength, 'a');
    const char* stored = HandOverResult(longest);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), longest);
    EXPECT_EQ(HandOverResult(longest + "a"), nullptr);
    // Reads through the old pointer on purpose: the refused text must not have touched the
    // storage.
    EXPECT_EQ(std::string(stored), longest);  // left as it was
    EXPECT_STREQ(HandOverResult(""), "");
}

}  // namespace
}  // namespace verdal
