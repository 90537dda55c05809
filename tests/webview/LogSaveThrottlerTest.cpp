/*
 * Checks a log writer that queues lines and writes one per timer tick. The tests run the
 * io_context by hand, so one run_one() call is one tick and the file can be compared after each.
 * Lines that fail to write, or still wait when the writer is destroyed, are lost.
 */
#include "app/webview/LogSaveThrottler.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "TempFolder.h"

namespace mv::webview {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// Short enough for quick tests; the 50 ms waits below span ten ticks.
constexpr std::chrono::milliseconds kTick{5};

TEST(LogSaveThrottler, WritesOneLinePerTickInOrderEachEndedByCarriageReturn) {
    TempFolder folder;
    const auto file = folder.Path() / "console.log";
    asio::io_context io;
    auto writer = CreateLogSaveThrottler(io, file, kTick);
    writer->WriteLogEntry("first");
    writer->WriteLogEntry("second");
    writer->WriteLogEntry("third");
    EXPECT_FALSE(std::filesystem::exists(file));  // the caller never waits for the file

    const char* expected[] = {"first\r", "first\rsecond\r", "first\rsecond\rthird\r"};
    for (const char* content : expected) {
        ASSERT_EQ(io.run_one(), 1u);  // one timer tick
        EXPECT_EQ(ReadFile(file), content);
    }
    EXPECT_EQ(io.run_one_for(std::chrono::milliseconds(50)), 0u);  // idle: the timer has stopped

    // A loop that ran out of work counts as stopped, and run_one() would return 0 at once without
    // this.
    io.restart();
    writer->WriteLogEntry("fourth");
    ASSERT_EQ(io.run_one(), 1u);
    EXPECT_EQ(ReadFile(file), "first\rsecond\rthird\rfourth\r");
}

TEST(LogSaveThrottler, ALineThatCannotBeWrittenIsDroppedAndNotTriedAgain) {
    TempFolder folder;
    const auto file = folder.Path() / "later" / "console.log";
    asio::io_context io;
    auto writer = CreateLogSaveThrottler(io, file, kTick);
    writer->WriteLogEntry("lost");
    writer->WriteLogEntry("kept");
    ASSERT_EQ(io.run_one(), 1u);  // the folder is missing: "lost" goes
    std::filesystem::create_directories(file.parent_path());
    // The failed tick used up "lost", so this one writes "kept" alone.
    ASSERT_EQ(io.run_one(), 1u);
    EXPECT_EQ(ReadFile(file), "kept\r");
    EXPECT_EQ(io.run_one_for(std::chrono::milliseconds(50)), 0u);
}

TEST(LogSaveThrottler, LinesStillWaitingWhenTheWriterGoesAreNotWritten) {
    TempFolder folder;
    const auto file = folder.Path() / "console.log";
    asio::io_context io;
    auto writer = CreateLogSaveThrottler(io, file, kTick);
    writer->WriteLogEntry("one");
    writer->WriteLogEntry("two");
    ASSERT_EQ(io.run_one(), 1u);
    // "two" is still queued here; ten more tick lengths must not bring it into the file.
    writer.reset();
    io.run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(file), "one\r");
}

}  // namespace
}  // namespace mv::webview
