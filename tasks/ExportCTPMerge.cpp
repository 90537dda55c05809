/*
 * Averages the job records of each ink into one record. MergeInkAggregates hands each non-empty
 * record array to MergeInk, which sums over the records first, with AddLab and AddToneValues
 * growing their sum arrays in place, and divides and rounds only at the end. A number that a
 * record lacks adds 0, yet the record still counts in the divisor.
 */
#include "tasks/ExportCTPMerge.h"

#include "tasks/ExportCTPMembers.h"
#include "tasks/ExportCTPRound.h"

namespace mv {
namespace {

using Json = nlohmann::ordered_json;

double ElementNumber(const Json& array, std::size_t index) {
    return array.is_array() && index < array.size() && array[index].is_number() ? array[index].get<double>() : 0.0;
}

void AddLab(Json& sums, const Json& record) {
    const Json lab = record.value("avg_lab", Json::array());
    for (std::size_t k = 0; k < 3; ++k) {
        // The first record finds `sums` empty and appends its three slots; later records add to
        // them.
        const double sum = ElementNumber(sums, k) + ElementNumber(lab, k);
        if (k < sums.size()) sums[k] = sum;
        else sums.push_back(sum);
    }
}

void AddToneValues(Json& sums, const Json& record) {
    const Json tones = record.value("avg_tvi", Json::array());
    for (std::size_t j = 0; j < tones.size(); ++j) {
        // Lists may differ in length, and the longest decides how many entries result. With
        // printed 10 at index 1 in one of two records, the mean there is 10 / 2 = 5.
        if (sums.size() < j + 1) sums.push_back(Json::object());
        Json& entry = sums[j];
        // The last record that reaches this index sets the position.
        entry["position"] = tones[j].value("position", Json(0));
        entry["printed"] = NumberMember(entry, "printed") + NumberMember(tones[j], "printed");
    }
}

Json MergeInk(const std::string& ink, const Json& records, TExportCTPJobList& uniqueJobs) {
    double deltaE = 0.0;
    double density = 0.0;
    Json lab = Json::array();
    Json tones = Json::array();
    Json jobs = Json::array();
    for (const Json& record : records) {
        deltaE += NumberMember(record, "avg_deltae");
        density += NumberMember(record, "avg_density");
        AddLab(lab, record);
        AddToneValues(tones, record);
        const std::string job = TextMember(record, "job");
        jobs.push_back(job);
        uniqueJobs.Add(job);
    }
    // Not zero, because MergeInkAggregates passes over empty arrays.
    const double m = static_cast<double>(records.size());
    for (auto& sum : lab) sum = Round2(sum.get<double>() / m);
    for (auto& entry : tones) entry["printed"] = Round2(NumberMember(entry, "printed") / m);
    return Json{{"name", ink},
                {"avg_deltae", Round2(deltaE / m)},
                {"avg_density", Round2(density / m)},
                {"avg_lab", std::move(lab)},
                {"avg_tvi", std::move(tones)},
                {"jobs", std::move(jobs)},
                {"measurements", records.size()}};
}

}  // namespace

Json MergeInkAggregates(const Json& aggregate, TExportCTPJobList& uniqueJobs) {
    Json merged = Json::array();
    for (const auto& [ink, records] : aggregate.items()) {
        if (!records.is_array() || records.empty()) continue;
        merged.push_back(MergeInk(ink, records, uniqueJobs));
    }
    return merged;
}

}  // namespace mv
