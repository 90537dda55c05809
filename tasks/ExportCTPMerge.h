#pragma once

#include "tasks/ExportCTPJobList.h"

#include <nlohmann/json.hpp>

namespace mv {

/// Merges each ink's job ink records of `aggregate` (ink name -> array of records) into one
/// merged ink record {"name", "avg_deltae", "avg_density", "avg_lab", "avg_tvi", "jobs",
/// "measurements"}, every job weighing the same; tone values are matched by their index in
/// each job's list. Adds the merged jobs' names to `uniqueJobs`. Answers the merged records in
/// the aggregate's ink order.
nlohmann::ordered_json MergeInkAggregates(const nlohmann::ordered_json& aggregate, TExportCTPJobList& uniqueJobs);

}  // namespace mv
