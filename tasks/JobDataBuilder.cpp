/*
 * Derives the parts of a TJobData from the job index document and the scoring snapshot. ApplyIndex
 * and ApplySnapshot fill separate sets of fields, so neither undoes the other. Both read through
 * MemberOf, which turns a missing member into null, and replace that null with an empty object or
 * array. The remaining functions build document ids, sum up a press document and choose the
 * measurement to show.
 */
#include "tasks/JobDataBuilder.h"

#include <charconv>
#include <cmath>

namespace mv::jobdata {
namespace {

// MemberOf returns a reference, so a missing member needs a null that outlives the call.
const CouchJson kNull;

// Only null is replaced; a value of another type passes through as it is.
CouchJson ObjectOrEmpty(const CouchJson& value) { return value.is_null() ? CouchJson::object() : value; }

CouchJson ArrayMember(const CouchJson& object, const std::string& key) {
    const CouchJson& value = MemberOf(object, key);
    return value.is_array() ? value : CouchJson::array();
}

bool PresentAndNotNull(const CouchJson& object, const std::string& key) { return !MemberOf(object, key).is_null(); }

CouchJson ScoresByMeasurement(const CouchJson& results) {
    CouchJson scores = CouchJson::object();
    if (!results.is_array()) return scores;
    static const std::string kPrefix = "scoring_";
    for (const auto& result : results) {
        // Only the first "scoring_" is cut out, wherever it stands: "scoring_12" gives the key
        // "12".
        std::string key = TextOf(MemberOf(result, "id"));
        if (const auto at = key.find(kPrefix); at != std::string::npos) key.erase(at, kPrefix.size());
        const CouchJson& value = MemberOf(result, "value");
        // Results that end up with the same key overwrite each other, and the last one stays.
        scores[key] = value.is_null() ? CouchJson::array() : value;
    }
    return scores;
}

CouchJson InkTargetsByKey(const CouchJson& rows) {
    CouchJson targets = CouchJson::object();
    if (!rows.is_array()) return targets;
    // A numeric key becomes its decimal text, and one that is neither text nor number becomes the
    // empty key. The last row of a key stays.
    for (const auto& row : rows) targets[TextOf(MemberOf(row, "key"))] = MemberOf(row, "value");
    return targets;
}

}  // namespace

std::int64_t IntegerOf(const CouchJson& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<std::int64_t>(number) : 0;
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be a number: "12" gives 12, while "12a", " 12", "+12" and a value
        // beyond 64 bits give 0.
        return error == std::errc() && end == text.data() + text.size() ? number : 0;
    }
    return 0;
}

std::string TextOf(const CouchJson& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// The result refers into `object` or to kNull, so it must not be used once `object` is gone or has
// changed.
const CouchJson& MemberOf(const CouchJson& object, const std::string& key) {
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

std::string SnapshotId(const std::string& jobId, const std::string& sheetAndSide) {
    return sheetAndSide.empty() ? jobId : jobId + ":sheet_" + sheetAndSide;
}

std::string SheetScoringId(const std::string& jobId, const std::string& sheetAndSide, std::int64_t number) {
    return jobId + ":sheet_" + sheetAndSide + ":scoring_" + std::to_string(number);
}

std::string ScoringId(const std::string& jobId, std::int64_t number) {
    return jobId + ":scoring_" + std::to_string(number);
}

std::string SheetAndSideOf(const CouchJson& sheet) {
    // A missing number reads as 0, so even a sheet with neither member gives "0" and never the
    // empty text, which stands for no sheet asked for.
    return std::to_string(IntegerOf(MemberOf(sheet, "number"))) + TextOf(MemberOf(sheet, "side"));
}

void ApplyIndex(TJobData& data, const CouchJson& index, const std::string& sheetAndSide) {
    // The job's own status stays when there are no sheets or none of them matches.
    data.status = ObjectOrEmpty(MemberOf(index, "status"));
    data.sheetData = CouchJson::object();
    const CouchJson* matched = nullptr;
    const CouchJson& sheets = MemberOf(index, "sheets");
    if (sheets.is_array() && !sheets.empty()) {
        if (sheetAndSide.empty()) {
            // `matched` stays null here: the first sheet gives its status and data, but the report
            // remains the job's own.
            data.status = ObjectOrEmpty(MemberOf(sheets.front(), "status"));
            data.sheetData = sheets.front();
        } else {
            for (const auto& sheet : sheets) {
                if (SheetAndSideOf(sheet) != sheetAndSide) continue;
                data.status = ObjectOrEmpty(MemberOf(sheet, "status"));
                data.sheetData = sheet;
                matched = &sheet;  // the last match wins
            }
        }
    }

    const CouchJson& report = MemberOf(index, "report");
    data.report = report.is_null() ? CouchJson::object() : report;
    // A matched sheet without a report, or with a null one, falls back to the index's report.
    if (matched && PresentAndNotNull(*matched, "report")) data.report = (*matched)["report"];

    // Scoring settings and press always come from the index document's own report.
    data.scoring = CouchJson::object();
    // Stays empty when the report names no press, which is what PressMissing looks for.
    data.press = CouchJson::object();
    if (report.is_object()) {
        if (report.contains("scoring_doc")) data.scoring = report["scoring_doc"];
        if (report.contains("press")) data.press = report["press"];
    }
}

// A press that is null or otherwise no object counts as missing too.
bool PressMissing(const TJobData& data) { return !data.press.is_object() || data.press.empty(); }

CouchJson PressSummary(const CouchJson& pressDocument) {
    const std::int64_t perfectorPosition = IntegerOf(MemberOf(pressDocument, "perfector_position"));
    // A missing position reads as 0 and so picks the non-perfecting units; 1 picks the perfecting
    // ones.
    const CouchJson& units = MemberOf(pressDocument, perfectorPosition > 0 ? "unit_perfecting" : "unit_nonperfecting");
    return CouchJson{{"perfector_position", perfectorPosition},
                     {"name", TextOf(MemberOf(pressDocument, "name"))},
                     {"sequence", units.is_null() ? CouchJson::array() : units}};
}

// Each field set here is overwritten even when the snapshot lacks it, so nothing of an earlier
// snapshot remains.
void ApplySnapshot(TJobData& data, const CouchJson& snapshot) {
    data.measurementsList = ArrayMember(snapshot, "measurements");
    data.measurementsScores = ScoresByMeasurement(MemberOf(snapshot, "result"));
    data.density = ArrayMember(snapshot, "density");
    data.deltaE = ArrayMember(snapshot, "deltae_avg");
    data.inksDeltaE = ArrayMember(snapshot, "ink_values");
    data.overprints = ArrayMember(snapshot, "overprints_avg");
    data.dotgain = ArrayMember(snapshot, "dotgain_avg");
    data.midtone = ArrayMember(snapshot, "midtone_avg");
    data.colorimetric = ArrayMember(snapshot, "colorimetric");
    data.tags = ObjectOrEmpty(MemberOf(snapshot, "custom_tags_on_measurements"));
    data.recentMeasurement = CouchJson::object();
    // The scoring document of the shown measurement must therefore be set after this call, not
    // before it.
    data.sheet = CouchJson::object();
    data.inktargets = InkTargetsByKey(MemberOf(snapshot, "inktargets"));
}

std::int64_t MeasurementToShow(const CouchJson& measurementsList, std::int64_t sheetToLoad) {
    // An empty list gives 0 even when `sheetToLoad` names a measurement; with rows present,
    // `sheetToLoad` is not checked against them.
    if (!measurementsList.is_array() || measurementsList.empty()) return 0;
    return sheetToLoad != 0 ? sheetToLoad : IntegerOf(MemberOf(measurementsList.back(), "key"));
}

std::int64_t StepTarget(const CouchJson& measurementsList, std::int64_t current, std::int64_t step) {
    if (step == 0 || !measurementsList.is_array()) return current;
    const auto size = static_cast<std::int64_t>(measurementsList.size());
    // Positions are signed so that a negative step can fall below 0 and be caught, where an
    // unsigned one would wrap.
    for (std::int64_t position = 0; position < size; ++position) {
        if (IntegerOf(MemberOf(measurementsList[static_cast<std::size_t>(position)], "key")) != current) continue;
        // With keys 3, 5, 8 and `current` 5, step 1 gives 8 and step -1 gives 3; step 2 leads to
        // position 3, outside the list, and stays at 5.
        const std::int64_t target = position + step;
        if (target < 0 || target >= size) return current;
        return IntegerOf(MemberOf(measurementsList[static_cast<std::size_t>(target)], "key"));
    }
    return current;
}

std::string SequenceText(const CouchJson& sequence) {
    if (sequence.is_string()) return sequence.get<std::string>();
    if (sequence.is_null()) return {};
    return sequence.dump();
}

}  // namespace mv::jobdata
