/*
 * Builds the JSON answer for tone values and leaves the formula to a callback. ToneValueAnswer
 * joins the entries of the points, while PointEntry calls the callback for each tint and gathers
 * the listed text and the sum side by side.
 */
#include "tonevalue/ToneValueAnswer.h"

#include "ValueText.h"

namespace verdal {
namespace {

// "<key>":{"average":..,"values":[..]}, or nothing when no tint of the point has a value.
std::optional<std::string> PointEntry(const TonePoint& point, const TintValueOf& valueOf) {
    std::string values;
    double sum = 0.0;
    int count = 0;
    for (const PatchRecord& tint : point.tints) {
        const std::optional<TintValue> tintValue = valueOf(point, tint);
        if (!tintValue) continue;
        // The comma depends on the tints accepted so far, not on the position, so a skipped first
        // tint leaves no stray comma.
        values.append(count ? "," : "").append("{\"patch\": ").append(std::to_string(tint.patch));
        values.append(", \"value\": ");
        AppendValue(values, tintValue->value, 2);
        values.push_back('}');
        // The sum takes the unrounded addend, which may differ from the listed value.
        sum += tintValue->addend;
        ++count;
    }
    // This also keeps the division below from dividing by 0.
    if (count == 0) return std::nullopt;
    std::string entry = "\"" + point.key + "\":{\"average\":";
    AppendValue(entry, sum / count, 2);
    entry.append(",\"values\":[").append(values).append("]}");
    return entry;
}

}  // namespace

std::string ToneValueAnswer(const ToneValueRequest& request, const TintValueOf& valueOf) {
    std::string answer = "{";
    for (const TonePoint& point : request.points) {
        const std::optional<std::string> entry = PointEntry(point, valueOf);
        if (!entry) continue;
        // A length above 1 means that an entry already follows the opening brace.
        if (answer.size() > 1) answer.push_back(',');
        answer.append(*entry);
    }
    answer.push_back('}');
    return answer;
}

}  // namespace verdal
