// Exports: conversions of one XYZ or Lab text. Each answers "{}" when its inputs are all zero
// (XYZToLab, LabToXYZ, LabToLChDeg, XYZToRGB) or a is zero (LabToLCh), the output object
// otherwise; a failed range check of the values as read replaces either answer.
#include <algorithm>
#include <optional>
#include <string>

#include "Answer.h"
#include "ColourText.h"
#include "ConversionCores.h"
#include "ExportGuard.h"
#include "NumberFormat.h"
#include "RangeChecks.h"
#include "VerdalDLL.h"

namespace verdal {

namespace {

constexpr double kRGBScale = 255;

// The comparison is exact: 0.001 is not zero here, although it prints as 0.00.
bool AllZero(double x, double y, double z) { return x == 0 && y == 0 && z == 0; }

// {"type":"<tag>","<n1>":v1,"<n2>":v2,"<n3>":v3} with "%.2f" values, without blanks.
std::string TripleObject(std::string_view tag, const char (&names)[4], double v1, double v2, double v3) {
    // The array of four holds three one-letter member names and the terminating NUL. Tag "lab"
    // with names "Lab" and the values 50, 0, 0 gives {"type":"lab","L":50.00,"a":0.00,"b":0.00}.
    std::string text = R"({"type":")";
    text.append(tag);
    text += '"';
    const double values[3] = {v1, v2, v3};
    for (int i = 0; i < 3; ++i) {
        text += R"(,")";
        text += names[i];
        text += R"(":)";
        AppendFixed(text, values[i], 2);
    }
    text += '}';
    return text;
}

// Channels outside the gamut are cut to the range: 1.2 becomes 306 and then 255, and -0.1 becomes
// 0. Values stay fractional, so 0.5 gives 127.5.
double ScaledChannel(double linear) { return std::clamp(linear * kRGBScale, 0.0, kRGBScale); }

// The error object of a failed range check, else "{}" when answersStartText, else formObject().
template <class FormObject>
std::string CheckedAnswer(std::optional<std::string_view> failure, bool answersStartText, FormObject&& formObject) {
    // The failure comes first, so a bad colour is reported even when the start text would also
    // apply. formObject runs only when neither case holds, which lets callers leave undefined
    // conversions inside it.
    if (failure) return ErrorObject(*failure);
    if (answersStartText) return std::string(kStartText);
    return formObject();
}

// The core has no linear part near black, so Y = 0 beside a positive X gives L = -16 and not 0.
std::string XYZToLabAnswer(std::string_view text) {
    const XYZ xyz = ReadXYZText(text);
    return CheckedAnswer(CheckXYZ(xyz, kXYZParam1), AllZero(xyz.X, xyz.Y, xyz.Z), [&] {
        const Lab lab = XYZToLabCubeRoot(xyz);
        return TripleObject("lab", "Lab", lab.L, lab.a, lab.b);
    });
}

// Converts before the check because the zero test looks at the clamped channels, not at X, Y and
// Z; a failed check still replaces the result.
std::string XYZToRGBAnswer(std::string_view text) {
    const XYZ xyz = ReadXYZText(text);
    const RGB linear = XYZToAdobeRGB(xyz);
    const RGB rgb{ScaledChannel(linear.R), ScaledChannel(linear.G), ScaledChannel(linear.B)};
    return CheckedAnswer(CheckXYZ(xyz, kXYZParam1), AllZero(rgb.R, rgb.G, rgb.B),
                         [&] { return TripleObject("rgb", "RGB", rgb.R, rgb.G, rgb.B); });
}

// The hue is arctan(b/a), so a = 0 has to be answered before the division. The principal value
// does not tell opposite hues apart: a = -1, b = 1 gives -0.79, the same as a = 1, b = -1.
std::string LabToLChAnswer(std::string_view text) {
    const Lab lab = ReadLabText(text);
    return CheckedAnswer(CheckLab(lab, kLabParam1), lab.a == 0, [&] {
        const LCh lch = LabToLChRadians(lab);
        return TripleObject("LCh", "LCh", lch.L, lch.C, lch.h);
    });
}

// Here a = 0 is a valid input, since atan2 takes both coordinates: a = 0, b = -1 gives -90, which
// becomes 270. Only the all-zero colour gets the start text.
std::string LabToLChDegAnswer(std::string_view text) {
    const Lab lab = ReadLabText(text);
    return CheckedAnswer(CheckLab(lab, kLabParam1), AllZero(lab.L, lab.a, lab.b), [&] {
        const LCh lch = LabToLChDegrees(lab);
        return TripleObject("LCh", "LCh", lch.L, lch.C, lch.h);
    });
}

// Uses the D65 white, unlike XYZToLabAnswer, so the two are not inverses: L = 100 with a = b = 0
// gives Z = 108.883, and converting that back gives b of about -19.
std::string LabToXYZAnswer(std::string_view text) {
    const Lab lab = ReadLabText(text);
    return CheckedAnswer(CheckLab(lab, kLabParam1), AllZero(lab.L, lab.a, lab.b), [&] {
        const XYZ xyz = LabToXYZD65(lab);
        return TripleObject("XYZ", "XYZ", xyz.X, xyz.Y, xyz.Z);
    });
}

}  // namespace

}  // namespace verdal

using verdal::AnswerText;
using verdal::ArgumentText;

// In each export the argument is read inside the callable, so that AnswerText surrounds this step
// too; an exception leaving a noexcept function would end the process.
const char* VerdalDLL_XYZToLab(const char* xyz) noexcept {
    return AnswerText([&] { return verdal::XYZToLabAnswer(ArgumentText(xyz)); });
}

const char* VerdalDLL_XYZToRGB(const char* xyz) noexcept {
    return AnswerText([&] { return verdal::XYZToRGBAnswer(ArgumentText(xyz)); });
}

const char* VerdalDLL_LabToLCh(const char* lab) noexcept {
    return AnswerText([&] { return verdal::LabToLChAnswer(ArgumentText(lab)); });
}

const char* VerdalDLL_LabToLChDeg(const char* lab) noexcept {
    return AnswerText([&] { return verdal::LabToLChDegAnswer(ArgumentText(lab)); });
}

const char* VerdalDLL_LabToXYZ(const char* lab) noexcept {
    return AnswerText([&] { return verdal::LabToXYZAnswer(ArgumentText(lab)); });
}
