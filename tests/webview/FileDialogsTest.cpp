#include "app/webview/FileDialogs.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "TempFolder.h"

namespace mv::webview {
namespace {

using testing::TempFolder;

// A stand-in for the desktop's dialog program: prints its answer and exits with a status.
DialogTool FakeTool(const TempFolder& folder, const std::string& answer, int status) {
    auto script = folder.Write("zenity", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\nprintf '%s\\n' '" +
                                             answer + "'\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return {DialogTool::Kind::Zenity, script.string()};
}

std::optional<std::string> Ask(IFileDialogs& dialogs, asio::io_context& io, bool folder) {
    std::optional<std::string> answer = "not answered";
    auto take = [&](std::optional<std::string> path) { answer = std::move(path); };
    if (folder) dialogs.PickFolder(take);
    else dialogs.PickSaveFile(SaveFileRequest{"Job 12"}, take);
    EXPECT_EQ(answer, "not answered");  // answers come on the loop, never inside the call
    io.run();
    return answer;
}

TEST(DesktopFileDialogs, ReadTheDesktopDialogsAnswer) {
    TempFolder folder;
    asio::io_context io;
    struct Case {
        const char* answer;
        int status;
        bool pickFolder;
        std::optional<std::string> expected;
    };
    const std::string existing = folder.Path().string();
    const Case cases[] = {
        {"/home/op/report.pdf", 0, false, "/home/op/report.pdf"},
        {"/home/op/report", 0, false, "/home/op/report.pdf"},  // the default extension is added
        {"/home/op/report.pdf", 1, false, std::nullopt},       // cancelled
        {"", 0, false, std::nullopt},
        {existing.c_str(), 0, true, existing},
        {"/no/such/folder", 0, true, std::nullopt},  // a folder must exist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        DesktopFileDialogs dialogs(io, FakeTool(folder, c.answer, c.status));
        EXPECT_EQ(Ask(dialogs, io, c.pickFolder), c.expected);
        io.restart();
    }
}

TEST(DesktopFileDialogs, WithoutADesktopEveryDialogIsCancelled) {
    asio::io_context io;
    DesktopFileDialogs dialogs(io, DialogTool{});
    EXPECT_EQ(Ask(dialogs, io, false), std::nullopt);
    io.restart();
    EXPECT_EQ(Ask(dialogs, io, true), std::nullopt);
}

TEST(DialogTool, BuildsTheDialogCommands) {
    const DialogTool zenity{DialogTool::Kind::Zenity, "/usr/bin/zenity"};
    EXPECT_EQ(zenity.SaveCommand(SaveFileRequest{"Job 12"}),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--save", "--filename=Job 12.pdf",
                                        "--file-filter=*.pdf", "--confirm-overwrite"}));
    EXPECT_EQ(zenity.FolderCommand(), (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--directory"}));
    const DialogTool kdialog{DialogTool::Kind::KDialog, "/usr/bin/kdialog"};
    EXPECT_EQ(kdialog.SaveCommand(SaveFileRequest{"a.pdf"}),
              (std::vector<std::string>{"/usr/bin/kdialog", "--getsavefilename", "a.pdf", "*.pdf"}));
    EXPECT_EQ(kdialog.FolderCommand(), (std::vector<std::string>{"/usr/bin/kdialog", "--getexistingdirectory"}));
}

}  // namespace
}  // namespace mv::webview
