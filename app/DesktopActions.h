#pragma once

// Opening files, addresses and folders with the desktop's programs, never through a shell.

#include <string>
#include <vector>

namespace mv {

class IDesktop {
public:
    virtual ~IDesktop() = default;
    /// Opens a file or an address with the program the desktop associates with it.
    virtual void OpenItem(const std::string& pathOrAddress) = 0;
    /// Shows the folder of `path` with the item selected where the file manager can.
    virtual void ShowItemInFolder(const std::string& path) = 0;
};

/// The command that opens an item: xdg-open with the item as its one argument (a relative
/// path that starts with "-" is given as "./…" so that it cannot read as an option).
std::vector<std::string> OpenCommand(const std::string& pathOrAddress);
/// The command that shows an item in its folder: the file manager's ShowItems over the session
/// bus when `sessionBus`, else xdg-open on the item's folder.
std::vector<std::string> ShowInFolderCommand(const std::string& path, bool sessionBus);

/// The desktop of a Linux session: xdg-open, dbus-send. A program that cannot be started is
/// reported on stderr; the operations never fail otherwise.
class TXdgDesktop final : public IDesktop {
public:
    TXdgDesktop() = default;
    ~TXdgDesktop() override;
    TXdgDesktop(const TXdgDesktop&) = delete;
    TXdgDesktop& operator=(const TXdgDesktop&) = delete;

    void OpenItem(const std::string& pathOrAddress) override;
    void ShowItemInFolder(const std::string& path) override;

private:
    void Start(const std::vector<std::string>& command);
    void ReapFinished();

    std::vector<int> children_;
};

}  // namespace mv
