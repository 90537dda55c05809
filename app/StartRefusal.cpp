#include "app/StartRefusal.h"

#include <chrono>
#include <exception>
#include <iostream>

#include "app/webview/detail/ChildProcess.h"

namespace mv {
namespace {

constexpr const char* kTitle = "MorvenaReport";
// The box waits for the user; a box left open longer than this is closed with the program.
constexpr std::chrono::hours kBoxOpenAtMost{12};

}  // namespace

void ReportRefusedStart(const std::string& reason, const webview::DialogTool& tool) {
    std::cerr << reason << '\n';
    if (tool.kind == webview::DialogTool::Kind::None) return;
    try {
        auto box = webview::detail::ChildProcess::Spawn(tool.ErrorMessageCommand(kTitle, reason), {});
        box.Finish(kBoxOpenAtMost);
    } catch (const std::exception& e) {
        std::cerr << "The message box could not be shown: " << e.what() << '\n';
    }
}

}  // namespace mv
