/*
 * Converts a file's last-write time from the file clock to the system clock, then to a local
 * TDate.
 */
#include "foundation/detail/FileTimes.h"

namespace mv::detail {

TDate LocalLastWriteTime(const std::filesystem::path& file) {
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    return ToLocalDate(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
}

}  // namespace mv::detail
