#pragma once

#include "couchdb/ICouchDB.h"
#include "tasks/ExportCTPFilter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mv {

/// Reads the job databases of a CTP export through the views of their `_design/job` and
/// builds the job ink records. Lives for one export run: the tone-value positions found in
/// earlier jobs and inks stay known, and every accepted density row is counted.
class TExportCTPJobReader {
public:
    using Json = nlohmann::ordered_json;

    TExportCTPJobReader(ICouchDB& couch, TExportCTPFilter& filter);

    /// Ink name -> 1-based position of its printing unit in the press's unit list (the
    /// perfecting units when "perfector_position" > 0); process inks only.
    Json GetInkPositions(const std::string& jobDb);
    /// Ink name -> the job's ink target for it.
    Json GetInkTargets(const std::string& jobDb);
    /// The job ink record {"name", "job", "avg_deltae", "avg_density"[, "avg_lab"], "avg_tvi"}
    /// of ink `ink` printed by unit `position`, over the given measurement numbers.
    Json BuildJobInkRecord(const std::string& jobDb, const std::string& ink, std::int64_t position,
                           const std::vector<std::int64_t>& measurements, const Json& targets);

    /// The accepted measurements: job database name followed by the measurement number.
    const std::set<std::string>& TotalMeasurements() const { return FTotalMeasurements; }

private:
    double AverageDeltaE(const std::string& jobDb, const std::string& ink, const std::string& keys);
    double AverageDensity(const std::string& jobDb, const std::string& ink, const std::string& keys, double target);
    Json AverageLab(const std::string& jobDb, const std::string& keys);
    void CollectTonePositions(const std::string& jobDb);
    Json AverageToneValues(const std::string& jobDb, const std::string& ink, std::int64_t position,
                           const std::vector<std::int64_t>& measurements);
    Json ReducedRows(const std::string& jobDb, const std::string& view, const std::string& keys);

    ICouchDB& FCouch;
    TExportCTPFilter& FFilter;
    std::vector<std::string> FPositionList;
    std::set<std::string> FTotalMeasurements;
};

}  // namespace mv
