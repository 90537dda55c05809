/*
 * Converts file versions between dotted text and four numbers, with missing trailing numbers left
 * at 0.
 */
#include "foundation/detail/FileVersion.h"

#include <charconv>

namespace mv::detail {

std::optional<FileVersion> ParseFileVersion(std::string_view text) {
    FileVersion version{0, 0, 0, 0};
    std::size_t index = 0;
    while (!text.empty()) {
        if (index == version.size()) return std::nullopt;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), version[index]);
        // from_chars takes no sign or blank for an unsigned number, so "1.-2" fails here; 65535 is
        // the largest part accepted.
        if (ec != std::errc{} || version[index] > 0xFFFF) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        ++index;
        if (text.empty()) break;
        // A size of 1 means the text ends in its dot, as "1.2." does.
        if (text.front() != '.' || text.size() == 1) return std::nullopt;
        text.remove_prefix(1);
    }
    if (index == 0) return std::nullopt;
    return version;
}

std::string FormatFileVersion(const FileVersion& v) {
    std::string text = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
    if (v[3] != 0) text += "." + std::to_string(v[3]);
    return text;
}

}  // namespace mv::detail
