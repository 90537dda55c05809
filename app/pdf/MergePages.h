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

/// Writes the pages of `first` followed by those of `second` to `target`.
void MergeFiles(const std::filesystem::path& first, const std::filesystem::path& second,
                const std::filesystem::path& target);

/// What the join reports on its way: a console line per joined page and the final progress.
struct MergeProgress {
    std::function<void(const std::string& line)> consoleLine;
    std::function<void()> joined;
};

/// Joins page_1.pdf … page_<pages>.pdf of `folder` into merged.pdf through the intermediate
/// files merged_0.pdf … merged_<pages-1>.pdf, then removes every page and intermediate file
/// that can be removed. Throws (std::exception) when a page file is missing or unreadable;
/// the files are cleaned up in that case too.
void MergePages(const std::filesystem::path& folder, int pages, const MergeProgress& progress = {});

}  // namespace mv::pdf
