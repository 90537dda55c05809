#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

namespace mv::webview {

/// A save dialog's set-up.
struct SaveFileRequest {
    /// A file name, proposed in `folder`.
    std::string proposedName;
    std::string defaultExtension = "pdf";
    std::string filterMask = "*.pdf";
    bool confirmOverwrite = true;
    /// The folder the dialog opens in; empty: the dialog program's choice.
    std::filesystem::path folder;
};

/// An open dialog's set-up: the kind of existing file it offers.
struct OpenFileRequest {
    std::string filterName = "Images";
    std::vector<std::string> patterns = {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.svg", "*.webp"};
};

/// How a dialog ended: with a chosen path, cancelled, or never shown (no dialog program, or
/// none that could reach a display).
struct DialogOutcome {
    std::optional<std::string> path;
    bool shown = true;

    static DialogOutcome Chosen(std::string path) { return {std::move(path), true}; }
    static DialogOutcome Cancelled() { return {std::nullopt, true}; }
    static DialogOutcome NotShown() { return {std::nullopt, false}; }
    bool operator==(const DialogOutcome&) const = default;
};

using DialogAnswer = std::function<void(DialogOutcome outcome)>;

/// The file and folder dialogs of the program; the answer always arrives later on the main loop.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual void PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) = 0;
    /// An existing folder.
    virtual void PickFolder(DialogAnswer answer) = 0;
    /// An existing file.
    virtual void PickOpenFile(const OpenFileRequest& request, DialogAnswer answer) = 0;
};

/// The desktop's dialog program, if any.
struct DialogTool {
    enum class Kind { None, Zenity, KDialog };
    Kind kind = Kind::None;
    std::string path;

    /// zenity or kdialog from PATH when a display exists; None otherwise.
    static DialogTool Find();
    /// `command` with the dialog made a child of the X11 window `parent` (kept above it); as it
    /// is without a parent.
    std::vector<std::string> AttachedTo(std::vector<std::string> command, std::uint64_t parent) const;
    /// The command line of a save dialog or a folder dialog.
    std::vector<std::string> SaveCommand(const SaveFileRequest& request) const;
    std::vector<std::string> FolderCommand() const;
    std::vector<std::string> OpenCommand(const OpenFileRequest& request) const;
    /// An error message box with an OK button; the text is shown as it stands (no markup).
    std::vector<std::string> ErrorMessageCommand(const std::string& title, const std::string& text) const;
};

/// Native dialogs through the desktop's dialog program; without one, or when it cannot reach
/// the display, every dialog is answered as not shown.
class DesktopFileDialogs final : public IFileDialogs {
public:
    explicit DesktopFileDialogs(asio::io_context& io, DialogTool tool = DialogTool::Find());
    ~DesktopFileDialogs() override;

    void PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) override;
    void PickFolder(DialogAnswer answer) override;
    void PickOpenFile(const OpenFileRequest& request, DialogAnswer answer) override;
    /// The window the dialogs belong to, asked for when a dialog opens (its X11 id; 0: none).
    void SetParentWindow(std::function<std::uint64_t()> parent) { parent_ = std::move(parent); }

private:
    struct Stream;
    struct Running;
    static void ReadToEnd(std::shared_ptr<Running> running, Stream& stream, std::function<void()> ended);
    static void KeepAbove(std::shared_ptr<Running> running, std::uint64_t parent, int triesLeft);
    void Run(std::vector<std::string> command, std::function<DialogOutcome(std::string)> read, DialogAnswer answer);

    asio::io_context& io_;
    DialogTool tool_;
    std::function<std::uint64_t()> parent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The chosen save path with the default extension added when it has none.
std::string WithDefaultExtension(std::string path, const std::string& extension);
/// How the dialog program ended, from its exit status, its first output line (the chosen
/// path) and its error output: a program that could not open the display showed nothing.
DialogOutcome ReadDialogEnding(int status, const std::string& chosen, const std::string& errors);

}  // namespace mv::webview
