#pragma once

// Joining the page files of a report into one PDF file.

#include <filesystem>
#include <functional>
#include <string>

namespace mv::pdf {

/// "page_" + n + ".pdf"
std::filesystem::path PageFile(const std::filesystem::path& folder, int number);
/// "merged_" + k + ".pdf"
std::filesystem::path MergedFile(const std::filesystem::path& folder, int number);

/// Removes every page file and intermediate joined file (page_<n>.pdf, merged_<k>.pdf) of
/// `folder`, whatever their numbers; one that cannot be removed stays.
void RemovePageFiles(const std::filesystem::path& folder);

/// What the join reports on its way: a console line per joined page and the final progress.
struct MergeProgress {
    std::function<void(const std::string& line)> consoleLine;
    std::function<void()> joined;
};

/// Joins page_1.pdf … page_<pages>.pdf of `folder` into merged.pdf in one pass (written as
/// merged_<pages-1>.pdf, then renamed), then removes every page file and every intermediate
/// merged_<k>.pdf that can be removed. An earlier merged.pdf is replaced only by a whole new
/// one: a join that fails leaves it as it was. Throws
/// (std::exception) when a page file is missing or unreadable, or, with the file layer's cause,
/// when the joined file cannot be written; the files are cleaned up in that case too.
void MergePages(const std::filesystem::path& folder, int pages, const MergeProgress& progress = {});

}  // namespace mv::pdf
