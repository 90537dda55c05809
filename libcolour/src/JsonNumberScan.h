// Numbers of the lenient JSON reader: an integer scanned as strtol scans with base 0 (decimal,
// 0x hexadecimal, 0 octal; saturated to 32 bits), and a real scanned as strtod scans when a
// ".", "e" or "E" follows that integer.
#pragma once

#include <cstdint>

namespace verdal {

struct ScannedNumber {
    const char* end = nullptr;  // behind the number; the start when nothing could be scanned
    bool isReal = false;
    int32_t integer = 0;  // the integer scan, also for a real (50 for 50.5)
    double real = 0;      // the real value; the integer's value for an integer
};

// Scans the number at start, which points at "-" or a digit of a NUL-terminated text.
ScannedNumber ScanJsonNumber(const char* start);

}  // namespace verdal
