// Feeds outside texts (dates, times, number texts, XML, file bytes) to the text helpers.
#include "foundation/AnsiText.h"
#include "foundation/TStr.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)mv::TStr::GetDateFromISO(text);
    } catch (const std::invalid_argument&) {}
    (void)mv::TStr::Ensure24HoursTime(text);
    (void)mv::TStr::CleanXML(text);
    (void)mv::TStr::UnknownFloatFormatToFloatFormat(text);
    (void)mv::TStr(std::string(text)).ToDoubleSafe(0);
    (void)mv::PadTwoDigits(text);
    if (!mv::IsValidUtf8(text)) {
        const std::string converted = mv::AnsiToUtf8(text);
        if (!mv::IsValidUtf8(converted)) __builtin_trap();
    }
    (void)mv::Utf8ToAnsi(text);
    // Dates that do not exist fall back to today; keep slash dates to that path's parts.
    if (size < 32) (void)mv::TStr::EnsureISODate(text);
    return 0;
}
