#include "NumberFormat.h"

#include <charconv>

namespace verdal {

// std::to_chars with a precision rounds the exact binary value like glibc's printf does, and
// prints "inf", "-inf", "nan" and "-nan" as printf does.
void AppendFixed(std::string& out, double value, int decimals) {
    char buffer[400];  // the longest double in fixed notation with a few decimals fits
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

std::string Fixed2(double value) {
    std::string text;
    AppendFixed(text, value, 2);
    return text;
}

std::string Fixed4(double value) {
    std::string text;
    AppendFixed(text, value, 4);
    return text;
}

}  // namespace verdal
