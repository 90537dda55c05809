/*
 * Checks the texts that pass between a web page and its host program, without starting a browser.
 * A page's call is parsed into a function name and text arguments, the host looks the name up
 * among its published operations, and its replies go back as small JSON messages. The console
 * stamp and the page address are checked as plain strings.
 */
#include "app/webview/BridgeMessages.h"
#include "app/webview/HostCallback.h"
#include "app/webview/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace mv::webview {
namespace {

TEST(ParsePageCall, ReadsTheFunctionAndItsArguments) {
    struct Case {
        const char* message;
        bool isCall;
        const char* function;
        std::vector<std::string> args;
    };
    // String arguments arrive unwrapped, other values as their JSON text: the number 5 becomes
    // "5". Absent arguments equal an empty list, while a message without a function name in text
    // form is no call.
    const Case cases[] = {
        {R"({"_function":"InitialLoad"})", true, "InitialLoad", {}},
        {R"({"_function":"InitialLoad","_args":[]})", true, "InitialLoad", {}},
        {R"({"_function":"LoadJob","_args":["{\"a\":1}"]})", true, "LoadJob", {R"({"a":1})"}},
        {R"({"_function":"LoadJob","_args":["a","b"]})", true, "LoadJob", {"a", "b"}},
        {R"({"_function":"SetZoom","_args":[{"z":2}]})", true, "SetZoom", {R"({"z":2})"}},
        {R"({"_function":"SetZoom","_args":[5]})", true, "SetZoom", {"5"}},
        {R"({"_args":["x"]})", false, "", {}},
        {R"({"_function":7})", false, "", {}},
        {R"("InitialLoad")", false, "", {}},
        {"not json", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto call = ParsePageCall(c.message);
        // ASSERT, because the lines below read the optional.
        ASSERT_EQ(call.has_value(), c.isCall);
        if (!call) continue;
        EXPECT_EQ(call->function, c.function);
        EXPECT_EQ(call->args, c.args);
    }
}

TEST(BridgeMessages, HaveTheirKeysInOrder) {
    EXPECT_EQ(JsonText(CommitMessage("SetRemote")), R"({"_commit":"SetRemote"})");
    EXPECT_EQ(JsonText(CommitMessage("SetRemote", "True")), R"({"_commit":"SetRemote","_value":"True"})");
    // The z stands before the a on purpose: a JSON type that sorts its members would fail here.
    EXPECT_EQ(JsonText(CommitMessage("LoadConfig", Json{{"z", 1}, {"a", 2}})),
              R"({"_commit":"LoadConfig","_value":{"z":1,"a":2}})");
    EXPECT_EQ(JsonText(EventMessage("error", "")), R"({"_event":"error","_value":""})");
    EXPECT_EQ(JsonText(EventMessage("PDF_SetPage", 3)), R"({"_event":"PDF_SetPage","_value":3})");
    EXPECT_EQ(JsonText(ConsoleMessage("x: y")), R"({"_log":"x: y"})");
}

TEST(ConsoleLine, StampsLocalTimeWithMillisecondsAndAZ) {
    setenv("TZ", "Europe/Berlin", 1);
    // The C library rereads TZ only now. Berlin is one hour ahead of UTC on this day in March,
    // before summer time begins.
    tzset();
    // 2024-03-05 13:07:09.042 UTC is 14:07:09.042 in Berlin; the stamp keeps the local time.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709644029042LL));
    EXPECT_EQ(ConsoleLine("Printing page 1", when), "2024-03-05T14:07:09.042Z: Printing page 1");
    unsetenv("TZ");
    tzset();
}

TEST(HostOperations, FindsOperationsWithoutRegardToCase) {
    HostOperations operations;
    operations.Publish("InitialLoad", [] {});
    operations.Publish("LoadJob", [](const std::string&) {});
    ASSERT_NE(operations.Find("initialload"), nullptr);
    EXPECT_EQ(operations.Find("INITIALLOAD")->name, "InitialLoad");
    // Whether an operation takes text follows from the parameters of the published function.
    EXPECT_FALSE(operations.Find("InitialLoad")->TakesText());
    EXPECT_TRUE(operations.Find("loadjob")->TakesText());
    EXPECT_EQ(operations.Find("LoadJobs"), nullptr);
    EXPECT_EQ(operations.Find(""), nullptr);
}

TEST(ComposePageAddress, AddsTheFilePrefixOnlyToAFolderRoot) {
    // The address ends in a hash sign, so the route that follows becomes the fragment; a bare
    // folder path gets the file scheme in front.
    EXPECT_EQ(ComposePageAddress("C://ProgramData//Kaldo//ui//report//index.html#", "/mvreport/home", ""),
              "file:///C://ProgramData//Kaldo//ui//report//index.html#/mvreport/home");
    EXPECT_EQ(ComposePageAddress("http://127.0.0.1:8080/index.html#", "/mvreport/home", ""),
              "http://127.0.0.1:8080/index.html#/mvreport/home");
    EXPECT_EQ(ComposePageAddress("file:///srv/ui/index.html#", "/mvreport-printout", "/4"),
              "file:///srv/ui/index.html#/mvreport-printout/4");
}

}  // namespace
}  // namespace mv::webview
