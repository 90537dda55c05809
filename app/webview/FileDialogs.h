#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

namespace mv::webview {

/// A save dialog's set-up.
struct SaveFileRequest {
    std::string proposedName;
    std::string defaultExtension = "pdf";
    std::string filterMask = "*.pdf";
    bool confirmOverwrite = true;
};

/// The chosen path, or nothing when the dialog was cancelled.
using DialogAnswer = std::function<void(std::optional<std::string> path)>;

/// The file and folder dialogs of the program; the answer always arrives later on the main loop.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual void PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) = 0;
    /// An existing folder.
    virtual void PickFolder(DialogAnswer answer) = 0;
};

/// The desktop's dialog program, if any.
struct DialogTool {
    enum class Kind { None, Zenity, KDialog };
    Kind kind = Kind::None;
    std::string path;

    /// zenity or kdialog from PATH when a display exists; None otherwise.
    static DialogTool Find();
    /// The command line of a save dialog or a folder dialog.
    std::vector<std::string> SaveCommand(const SaveFileRequest& request) const;
    std::vector<std::string> FolderCommand() const;
};

/// Native dialogs through the desktop's dialog program; without one every dialog is
/// answered as cancelled.
class DesktopFileDialogs final : public IFileDialogs {
public:
    explicit DesktopFileDialogs(asio::io_context& io, DialogTool tool = DialogTool::Find());
    ~DesktopFileDialogs() override;

    void PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) override;
    void PickFolder(DialogAnswer answer) override;

private:
    struct Running;
    void Run(std::vector<std::string> command, std::function<std::optional<std::string>(std::string)> read,
             DialogAnswer answer);

    asio::io_context& io_;
    DialogTool tool_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The chosen save path with the default extension added when it has none.
std::string WithDefaultExtension(std::string path, const std::string& extension);

}  // namespace mv::webview
