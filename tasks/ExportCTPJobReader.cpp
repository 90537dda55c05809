/*
 * Turns the views of a job database into averages per ink for the export. BuildJobInkRecord drives
 * the work, and its order matters: the colour differences come first, because measurements
 * rejected there are excluded through the shared filter and then missing from the density. The
 * tone positions are collected before the tone values, whose query keys are built from them. The
 * position list and the set of accepted measurements grow over the reader's whole life, and
 * clearing the filter's exclusions between jobs is left to the caller.
 */
#include "tasks/ExportCTPJobReader.h"

#include "foundation/TStr.h"
#include "tasks/ExportCTPMembers.h"
#include "tasks/ExportCTPRound.h"

#include <algorithm>

namespace mv {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDesign = "job";

/// Element `index` of a row's key as an integer.
std::int64_t KeyPart(const Json& row, std::size_t index) {
    const Json& part = row.at("key").at(index);
    // A key part may arrive as a JSON float; 3.0 then becomes 3, and a fraction would be cut off.
    return part.is_number_float() ? static_cast<std::int64_t>(part.get<double>()) : part.get<std::int64_t>();
}

/// "[[n1,p],[n2,p],...]" or "[[p,n1],...]" (`unitFirst`).
std::string MeasurementKeys(const std::vector<std::int64_t>& measurements, std::int64_t position, bool unitFirst) {
    Json keys = Json::array();
    for (std::int64_t n : measurements) {
        // Measurements 1 and 2 at position 3 give [[1,3],[2,3]], or with the unit first
        // [[3,1],[3,2]]. The order must match the key of the view that is queried.
        keys.push_back(unitFirst ? Json::array({position, n}) : Json::array({n, position}));
    }
    return keys.dump();
}

// The mean of one row, used only for the filter test; the results are built from sums and counts.
double Average(const Json& statistics) { return NumberMember(statistics, "sum") / NumberMember(statistics, "count"); }

}  // namespace

// Keeps references, so the connection and the filter must outlive the reader.
TExportCTPJobReader::TExportCTPJobReader(ICouchDB& couch, TExportCTPFilter& filter) : FCouch(couch), FFilter(filter) {}

Json TExportCTPJobReader::GetInkPositions(const std::string& jobDb) {
    Json positions = Json::object();
    const Json press = FCouch.GetDocument(jobDb, "press");
    const bool perfecting = NumberMember(press, "perfector_position") > 0;
    const Json units = press.value(perfecting ? "unit_perfecting" : "unit_nonperfecting", Json::array());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string colour = TextMember(units[i], "color_name");
        // Units with other colours are left out but still counted: a spot colour, black and cyan
        // in this order give black 2 and cyan 3.
        if (TStr(colour).IsOneOf({"black", "cyan", "magenta", "yellow"})) positions[colour] = i + 1;
    }
    return positions;
}

Json TExportCTPJobReader::GetInkTargets(const std::string& jobDb) {
    Json targets = Json::object();
    FCouch.AddQueryParam("keys", R"(["black","cyan","magenta","yellow"])");
    // CouchDB returns no row for a key the view lacks, so an ink without a target is simply absent
    // from the result.
    for (const Json& row : FCouch.GetView(jobDb, kDesign, "inktargets")) {
        targets[row.at("key").get<std::string>()] = row.value("value", Json::object());
    }
    return targets;
}

Json TExportCTPJobReader::BuildJobInkRecord(const std::string& jobDb, const std::string& ink, std::int64_t position,
                                            const std::vector<std::int64_t>& measurements, const Json& targets) {
    Json record{{"name", ink}, {"job", jobDb}};
    const std::string keys = MeasurementKeys(measurements, position, false);
    // Must run before AverageDensity, which relies on the exclusions recorded here.
    record["avg_deltae"] = AverageDeltaE(jobDb, ink, keys);
    const Json target = targets.value(ink, Json::object());
    // Without a density target this is 0, and a filter with settings then accepts only densities
    // within the tolerance around 0.
    const double densityTarget =
        target.is_object() ? NumberMember(target.value("density", Json::object()), "target") : 0.0;
    record["avg_density"] = AverageDensity(jobDb, ink, keys, densityTarget);
    // This view has the unit first in its key. A null answer means no data, and the member is then
    // left out of the record.
    if (Json lab = AverageLab(jobDb, MeasurementKeys(measurements, position, true)); !lab.is_null()) {
        record["avg_lab"] = std::move(lab);
    }
    // Must come before AverageToneValues, which asks only for positions in FPositionList.
    CollectTonePositions(jobDb);
    record["avg_tvi"] = AverageToneValues(jobDb, ink, position, measurements);
    return record;
}

Json TExportCTPJobReader::ReducedRows(const std::string& jobDb, const std::string& view, const std::string& keys) {
    FCouch.AddQueryParam("keys", keys);
    // Gives one reduced row per key; without it CouchDB would refuse a reduced query with several
    // keys.
    FCouch.AddQueryParam("group", "true");
    FCouch.AddQueryParam("reduce", "true");
    return FCouch.GetView(jobDb, kDesign, view);
}

double TExportCTPJobReader::AverageDeltaE(const std::string& jobDb, const std::string& ink, const std::string& keys) {
    double sum = 0.0;
    double count = 0.0;
    for (const Json& row : ReducedRows(jobDb, "deltae_avg", keys)) {
        const Json& value = row.at("value");
        const auto number = static_cast<std::int32_t>(KeyPart(row, 0));
        if (FFilter.IsMeasurementAccepted(ink, number, Average(value), 0.0, "deltaE")) {
            // Rows weigh by their count: sum 6 of 3 and sum 8 of 1 give 14 / 4 = 3.5, not the mean
            // 5 of the row means 2 and 8.
            sum += NumberMember(value, "sum");
            count += NumberMember(value, "count");
        } else {
            FFilter.ExcludeMeasurement(ink, number);
        }
    }
    // 0.0 also stands for the case that no row was accepted.
    return count > 0 ? Round2(sum / count) : 0.0;
}

double TExportCTPJobReader::AverageDensity(const std::string& jobDb, const std::string& ink, const std::string& keys,
                                           double target) {
    double sum = 0.0;
    double count = 0.0;
    for (const Json& row : ReducedRows(jobDb, "density_avg", keys)) {
        const Json& value = row.at("value");
        const std::int64_t number = KeyPart(row, 0);
        if (FFilter.IsMeasurementAccepted(ink, static_cast<std::int32_t>(number), Average(value), target, "density")) {
            sum += NumberMember(value, "sum");
            count += NumberMember(value, "count");
            // A set, so a measurement accepted for several inks of a job is held once.
            FTotalMeasurements.insert(jobDb + std::to_string(number));
        }
    }
    return count > 0 ? Round2(sum / count) : 0.0;
}

Json TExportCTPJobReader::AverageLab(const std::string& jobDb, const std::string& keys) {
    FCouch.AddQueryParam("group", "true");
    FCouch.AddQueryParam("keys", keys);
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (const Json& row : FCouch.GetView(jobDb, kDesign, "print_lab")) {
        const Json& value = row.at("value");
        // The first three elements are sums and the fourth is the count they are divided by. The
        // filter is not asked, so measurements excluded for their colour difference still count
        // here.
        for (std::size_t i = 0; i < 4; ++i) sums[i] += value.at(i).get<double>();
    }
    const double n = sums[3];
    if (n <= 0) return nullptr;
    return Json::array({Round2(sums[0] / n), Round2(sums[1] / n), Round2(sums[2] / n)});
}

void TExportCTPJobReader::CollectTonePositions(const std::string& jobDb) {
    // No keys are given, so the positions of all inks and measurements in the job are gathered,
    // not just those of the current ink.
    FCouch.AddQueryParam("group", "true");
    FCouch.AddQueryParam("reduce", "true");
    for (const Json& row : FCouch.GetView(jobDb, kDesign, "dotgain_avg_report")) {
        const std::string position = std::to_string(KeyPart(row, 2));
        if (std::find(FPositionList.begin(), FPositionList.end(), position) == FPositionList.end()) {
            FPositionList.push_back(position);
        }
    }
    // Sorted as texts, character by character: "100" comes before "25".
    std::sort(FPositionList.begin(), FPositionList.end());
}

Json TExportCTPJobReader::AverageToneValues(const std::string& jobDb, const std::string& ink, std::int64_t position,
                                            const std::vector<std::int64_t>& measurements) {
    Json keys = Json::array();
    for (std::int64_t n : measurements) {
        // Each measurement is paired with each known position: 2 measurements and 3 positions give
        // 6 keys. Positions known only from earlier jobs are asked for as well and simply bring no
        // row.
        for (const std::string& q : FPositionList) keys.push_back(Json::array({n, position, std::stoll(q)}));
    }
    Json sums = Json::object();  // position text -> {"sum", "count"}, in order of first appearance
    for (const Json& row : ReducedRows(jobDb, "dotgain_avg_report", keys.dump())) {
        const Json& value = row.at("value");
        const std::string q = std::to_string(KeyPart(row, 2));
        // Rows of different measurements at the same position share one entry, so the result has
        // one tone per position.
        if (!sums.contains(q)) sums[q] = Json{{"sum", 0.0}, {"count", 0.0}};
        const auto number = static_cast<std::int32_t>(KeyPart(row, 0));
        if (FFilter.IsMeasurementAccepted(ink, number, Average(value), 0.0, "tvi")) {
            sums[q]["sum"] = NumberMember(sums[q], "sum") + NumberMember(value, "sum");
            sums[q]["count"] = NumberMember(sums[q], "count") + NumberMember(value, "count");
        }
    }
    Json tones = Json::array();
    for (const auto& [q, accumulated] : sums.items()) {
        const double count = NumberMember(accumulated, "count");
        const double printed = count > 0 ? Round2(NumberMember(accumulated, "sum") / count) : 0.0;
        // The position was a text only to serve as a member name; it goes out as a number again.
        tones.push_back(Json{{"position", std::stoll(q)}, {"printed", printed}});
    }
    return tones;
}

}  // namespace mv
