// Export: a sample's remission spectrum relative to the spectrum of its paper. Unlike the
// other exports it reads its two texts with jansson, by the limits of the spectrum reader.
#include <jansson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Answer.h"
#include "ExportGuard.h"
#include "JsonDepth.h"
#include "JsonReader.h"
#include "ReasonCodes.h"
#include "ValueText.h"
#include "VerdalDLL.h"
#include "spectral/ReadRemissionSpectrum.h"
#include "spectral/RemissionSpectrum.h"

namespace verdal {
namespace {

// jansson's default reading rules: one value and nothing but white space after it, no
// comments, a member given twice keeps its last value.
constexpr std::size_t kJanssonDefaultRules = 0;

struct JanssonRelease {
    void operator()(json_t* document) const { json_decref(document); }
};
using JanssonDocument = std::unique_ptr<json_t, JanssonRelease>;

// The reason codes of one text argument, by the step of reading that fails.
struct SpectrumTextReasons {
    std::string_view missingObject, missingValues, missingArray, arrayOutOfRange;
};
constexpr SpectrumTextReasons kSampleReasons{kJsonMissingObjectParam1, kJsonMissingValuesParam1,
                                             kJsonMissingArrayParam1, kJsonOutOfRangeArrayParam1};
constexpr SpectrumTextReasons kPaperReasons{kJsonMissingObjectParam2, kJsonMissingValuesParam2, kJsonMissingArrayParam2,
                                            kJsonOutOfRangeArrayParam2};

struct JanssonReading {
    RemissionSpectrum spectrum{};
    std::optional<std::string_view> error;
};

double NumberOfElement(const json_t* element) {
    if (json_is_integer(element)) return static_cast<double>(json_integer_value(element));
    return json_real_value(element);  // 0 for a string, true or false
}

std::optional<std::string_view> ReadValuesArray(const json_t* values, const SpectrumTextReasons& reasons,
                                                RemissionSpectrum& spectrum) {
    const std::size_t size = json_array_size(values);
    if (size == 0) return reasons.arrayOutOfRange;
    for (std::size_t i = 0; i < size; ++i) {
        const json_t* element = json_array_get(values, i);
        if (json_is_null(element)) continue;  // keeps 0 and still counts
        if (i >= kRemissionSamples) return reasons.arrayOutOfRange;
        spectrum[i] = ClampRemission(NumberOfElement(element));
    }
    if (size < kLeastSpectrumElements) return reasons.arrayOutOfRange;
    return std::nullopt;
}

JanssonReading ReadJanssonSpectrum(std::string_view text, const SpectrumTextReasons& reasons) {
    JanssonReading reading;
    json_error_t ignored;
    // jansson descends one call per nesting level, up to 2048 levels, more than a small thread
    // stack holds; a text deeper than the library's own reader takes counts as unreadable.
    // json_loadb: the text need not be NUL-terminated and a NUL inside it ends nothing early.
    const JanssonDocument document(NestingDepthAtMost(text, JsonReader::kMaxDepth)
                                       ? json_loadb(text.data(), text.size(), kJanssonDefaultRules, &ignored)
                                       : nullptr);
    if (!json_is_object(document.get())) {
        reading.error = reasons.missingObject;
        return reading;
    }
    const json_t* values = json_object_get(document.get(), "values");
    if (values == nullptr) reading.error = reasons.missingValues;
    else if (!json_is_array(values)) reading.error = reasons.missingArray;
    else reading.error = ReadValuesArray(values, reasons, reading.spectrum);
    return reading;
}

bool IsMode(int mode) { return mode == 0 || mode == 1; }

// Sample value divided by paper value at each position; not clamped.
RemissionSpectrum RemissionRatio(const RemissionSpectrum& sample, const RemissionSpectrum& paper) {
    RemissionSpectrum ratio{};
    for (std::size_t i = 0; i < kRemissionSamples; ++i) ratio[i] = sample[i] / paper[i];
    return ratio;
}

std::string PaperRelativeRemissionsAnswer(std::string_view sampleText, std::string_view paperText, int mode) {
    const JanssonReading sample = ReadJanssonSpectrum(sampleText, kSampleReasons);
    if (sample.error) return ErrorObject(*sample.error);
    const JanssonReading paper = ReadJanssonSpectrum(paperText, kPaperReasons);
    if (paper.error) return ErrorObject(*paper.error);
    if (!IsMode(mode)) return ErrorObject(kOutOfRangeParam3);

    const RemissionSpectrum ratio = RemissionRatio(sample.spectrum, paper.spectrum);
    std::string answer = "{\"type\":\"spectrum\",\"values\":[";
    for (std::size_t i = 0; i < kRemissionSamples; ++i) {
        if (i) answer.push_back(',');
        AppendValue(answer, ratio[i], 4);
    }
    answer.append("]}");
    return answer;
}

}  // namespace
}  // namespace verdal

const char* VerdalDLL_calculatePaperwhiteRelatedRemissions(const char* sample, const char* paper,
                                                           int32_t mode) noexcept {
    return verdal::AnswerText([&] {
        return verdal::PaperRelativeRemissionsAnswer(verdal::ArgumentText(sample), verdal::ArgumentText(paper), mode);
    });
}
