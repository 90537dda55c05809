#pragma once

#include "foundation/SearchRecDB.h"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

/// The program's environment: version, local address, reachability, files and folders,
/// services (systemd units), processes and log files. Never instantiated.
class TApp {
public:
    TApp() = delete;

    /// Whether an HTTP GET of `url` succeeds (2xx) with the configured CouchDB account by Basic
    /// authentication within `timeout` ms, connection and reply together: a server that accepts
    /// the connection but does not answer in time is not available. A stop request on `stop`
    /// ends the wait early with false.
    static bool IsURLAvailable(const std::string& url, int timeout, std::stop_token stop = {});
    /// The machine's first non-loopback IPv4 address (or the one set by OverrideLocalIP, or
    /// env MORVENA_LOCAL_IP); "No IP Address" when there is none.
    static std::string LocalIP();
    /// Makes LocalIP answer `ip` (tests); an empty text removes the override.
    static void OverrideLocalIP(std::string ip);
    /// The program's version ("1.0.1" for 1.0.1.0) for an empty `specificFile` or the program's
    /// own file; "Err.0" for any other file (Linux files carry no version resource).
    static std::string GetAppVersion(const std::filesystem::path& specificFile = {});
    /// Size in bytes; 0 for a folder; -1 when it cannot be read.
    static std::int64_t FileSize(const std::filesystem::path& aFilename);
    /// "500 bytes", "1.50 KB", "10.0 KB", "1.00 MB"... in the program's number format.
    static std::string BytesToDisplay(std::int64_t A);
    /// Total size of the files in `dir` and its sub-folders at every depth (`subdir` is ignored).
    static std::int64_t GetDirSize(const std::filesystem::path& dir, bool subdir);
    /// Deletes the content of `DirName` at every depth, then `DirName` unless `SkipFolderDelete`;
    /// what cannot be deleted is passed over. Symbolic links are removed, never followed.
    static void DeleteDir(const std::filesystem::path& DirName, bool SkipFolderDelete);
    /// JSON array of the files whose name holds "job_", in listing order, while their running
    /// total stays below `upToFileSize` (no limit for 0).
    static std::string GetOldestFilesInFolder(const std::filesystem::path& path, std::int64_t upToFileSize);
    /// Deletes files matching `AFileMask` (folder + wild-card pattern) at least `AOlderThanDays`
    /// days old, at most `maxDeleted` (0: no limit). Throws std::runtime_error when
    /// `AFailOnError` and a file stays.
    static void ClearLogs(const std::filesystem::path& AFileMask, std::uint16_t AOlderThanDays, bool AFailOnError,
                          std::int32_t maxDeleted);
    /// path/yyyymmdd-hhnnss_logObject.extension, the local time now.
    static std::string LogFileName(std::string_view path, std::string_view logObject, std::string_view extension);
    /// Data folder of the local CouchDB installation, with a final "/".
    /// Throws std::runtime_error "CouchDB installation folder not detected".
    static std::string GetCouchDatabasesPath();
    /// No 32-bit program files folder on Linux: always empty.
    static std::string GetProgramFilesPath();
    /// ServiceStart("", "Apache CouchDB").
    static void StartCouchDB();
    /// Starts the systemd unit whose description (or name) is `sService` on the local machine
    /// (`sMachine` empty or "localhost"); true when it is active afterwards.
    static bool ServiceStart(std::string_view sMachine, std::string_view sService);
    /// Stops that unit; true when it is inactive afterwards.
    static bool ServiceStop(std::string_view sMachine, std::string_view sService);
    /// Whether a running process's executable name equals `processName`, ASCII case ignored.
    static bool IsProcessRunning(std::string_view processName);
    /// Kills (SIGKILL) the first other process named exactly `processName`; false when none.
    static bool CloseProcess(std::string_view processName, bool doRefreshTaskbar);
    /// No notification area to sweep on Linux: does nothing.
    static void RefreshTaskbarNotificationArea();
    /// No window messages on Linux: does nothing.
    static void ReactivateWindow(std::string_view appTitle);
    /// Runs `CommandLine` (split into arguments, no shell) in folder `Work` and answers its
    /// standard output and error; empty when it cannot be started.
    static std::string GetDosOutput(std::string_view CommandLine, const std::filesystem::path& Work);
    /// Scales a PNG image to `newHeight` and saves it as PNG; false on any failure.
    static bool ResizePNGImage(const std::filesystem::path& path, int newHeight,
                               const std::filesystem::path& destinationPath);
    /// `ASrc` with every / \ : * ? " < > | and blank replaced by "_".
    static std::string EncodeValidFileName(std::string_view ASrc);
};

}  // namespace mv
