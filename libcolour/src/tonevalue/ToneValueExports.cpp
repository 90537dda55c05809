// Exports: tone value (dot gain) per colour-bar patch from densities, from L*a*b* through one
// tristimulus channel, and as the ISO 20654 spot colour tone value.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "ConversionCores.h"
#include "ExportGuard.h"
#include "VerdalDLL.h"
#include "tonevalue/NearestPatch.h"
#include "tonevalue/ToneValueAnswer.h"
#include "tonevalue/ToneValueFormulas.h"
#include "tonevalue/ToneValueRequest.h"

namespace verdal {
namespace {

// What the "filter" of the tristimulus form selects.
enum class InkChannel { Spot, X, Y, Z, None };

// Folds only the letters A to Z of text, whatever the locale. lowerCase is compared as it stands,
// so a capital in it could never match.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerCase[i]) return false;
    }
    return true;
}

// Black and magenta share the Y channel. An empty or unknown filter is no error but gives None,
// for which each tint later gets the value 0.
InkChannel ChannelOfFilter(std::string_view filter) {
    if (EqualsIgnoringCase(filter, "spot")) return InkChannel::Spot;
    if (EqualsIgnoringCase(filter, "black") || EqualsIgnoringCase(filter, "magenta")) return InkChannel::Y;
    if (EqualsIgnoringCase(filter, "cyan")) return InkChannel::X;
    if (EqualsIgnoringCase(filter, "yellow")) return InkChannel::Z;
    return InkChannel::None;
}

// Whatever is neither X nor Y ends at Z, so callers must deal with Spot and None first, as
// TristimulusTintValue does.
double ChannelOf(const XYZ& xyz, InkChannel channel) {
    if (channel == InkChannel::X) return xyz.X;
    if (channel == InkChannel::Y) return xyz.Y;
    return xyz.Z;
}

// The L*a*b* of the chosen patch; (0, 0, 0) when the list is empty.
Lab LabOrBlack(const PatchRecord* patch) { return patch ? patch->lab : Lab{}; }

using TintResult = std::optional<TintValue>;

// |nominal - TV| with the Yule-Nielsen tone value; no value without solids.
TintResult DensityTintValue(const ToneValueRequest& request, const TonePoint& point, const PatchRecord& tint) {
    // The solid is looked up for each tint, so tints of one point can be set against different
    // solids.
    const PatchRecord* solid = NearestPatch(request.solids, tint.patch);
    if (solid == nullptr) return std::nullopt;
    const double toneValue =
        YuleNielsenToneValue(solid->density, tint.density, request.paperDensity, request.yuleNielsenFactor);
    // The sign is dropped: at nominal 50, tone values of 64 and 36 both give 14.
    const double value = std::fabs(point.nominal - toneValue);
    return TintValue{value, value};
}

// The tristimulus dot gain of the filter's channel, the V-space distance to the paper for a
// spot ink, 0 for any other ink.
TintResult TristimulusTintValue(const ToneValueRequest& request, InkChannel channel, const Lab& paper,
                                const TonePoint& point, const PatchRecord& tint) {
    // Stays 0 for None, yet the tint is still listed and counts in the average.
    double value = 0.0;
    if (channel == InkChannel::Spot) {
        // A spot ink needs neither a solid nor the nominal value: the result is a plain distance,
        // not a percentage.
        value = LabVDistance(tint.lab, paper);
    } else if (channel != InkChannel::None) {
        // With no solids the reference is L*a*b* (0, 0, 0), so unlike the density form this one
        // still gives a value.
        const Lab solid = LabOrBlack(NearestPatch(request.solids, tint.patch));
        // TristimulusDotGain has already subtracted the nominal, so the absolute value is taken of
        // the gain. All three colours must go through the same conversion and channel for their
        // ratio to mean anything.
        value = std::fabs(TristimulusDotGain(ChannelOf(LabToXYZD50(solid), channel),
                                             ChannelOf(LabToXYZD50(tint.lab), channel),
                                             ChannelOf(LabToXYZD50(paper), channel), point.nominal));
    }
    return TintValue{value, value};
}

// |SCTV - nominal|; the point's average is that of the tone values themselves.
TintResult SpotColourTintValue(const ToneValueRequest& request, const TonePoint& point, const PatchRecord& tint) {
    // Solid and paper are both chosen by the tint's patch number, whereas the tristimulus form
    // sets all tints against the first paper.
    const Lab solid = LabOrBlack(NearestPatch(request.solids, tint.patch));
    const Lab paper = LabOrBlack(NearestPatch(request.papers, tint.patch));
    const double sctv = SpotColourToneValue(tint.lab, paper, solid);
    // Tone values of 55 and 57 at nominal 50 are listed as 5 and 7, but the point's average is 56.
    return TintValue{std::fabs(sctv - point.nominal), std::fabs(sctv)};
}

// The lambda holds request by reference, which is sound because ToneValueAnswer finishes before
// request goes out of scope.
std::string DensityToDotGainAnswer(std::string_view text) {
    const ToneValueRequest request = ReadToneValueRequest(text);
    return ToneValueAnswer(request, [&](const TonePoint& point, const PatchRecord& tint) {
        return DensityTintValue(request, point, tint);
    });
}

std::string LabToDotGainAnswer(std::string_view text) {
    const ToneValueRequest request = ReadToneValueRequest(text);
    // Channel and paper are the same for every tint, so they are settled once before the walk over
    // the points.
    const InkChannel channel = ChannelOfFilter(request.filter);
    const Lab paper = request.papers.empty() ? Lab{} : request.papers.front().lab;
    return ToneValueAnswer(request, [&](const TonePoint& point, const PatchRecord& tint) {
        return TristimulusTintValue(request, channel, paper, point, tint);
    });
}

std::string LabToDotGainSCTVAnswer(std::string_view text) {
    const ToneValueRequest request = ReadToneValueRequest(text);
    return ToneValueAnswer(request, [&](const TonePoint& point, const PatchRecord& tint) {
        return SpotColourTintValue(request, point, tint);
    });
}

}  // namespace
}  // namespace verdal

// Uses the densities, the paper density and the Yule-Nielsen factor of the request; its filter and
// paper patches have no effect here.
const char* VerdalDLL_DensityToDotGain(const char* request) noexcept {
    return verdal::AnswerText([&] { return verdal::DensityToDotGainAnswer(verdal::ArgumentText(request)); });
}

// Works from the L*a*b* values, and the request's filter decides which calculation is made.
const char* VerdalDLL_LabToDotGain(const char* request) noexcept {
    return verdal::AnswerText([&] { return verdal::LabToDotGainAnswer(verdal::ArgumentText(request)); });
}

// Takes the same request form as the other two, but the filter and the density members do not
// influence the result.
const char* VerdalDLL_LabToDotGainSCTV(const char* request) noexcept {
    return verdal::AnswerText([&] { return verdal::LabToDotGainSCTVAnswer(verdal::ArgumentText(request)); });
}
