#pragma once

// The file a report is proposed to go to: a name made from the job's and the folder the save
// dialog opens in.

#include <filesystem>
#include <string>
#include <string_view>

namespace mv {

/// `jobName` as one file name: path separators, the characters that common file systems
/// cannot hold (\ / : * ? " < > |) and control characters become "_"; blanks and dots at
/// either end are dropped; at most 200 bytes of whole UTF-8 characters; "report" when
/// nothing is left.
std::string SafeFileName(std::string_view jobName);

/// The folder a report's save dialog opens in: the folder of the last report while it
/// exists, else the documents folder, or the nearest folder above it that exists.
std::filesystem::path ReportDialogFolder(const std::filesystem::path& lastReportFolder,
                                         const std::filesystem::path& documents);

}  // namespace mv
