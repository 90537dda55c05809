#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mv {

/// The job rows a job-list worker has sent, in the order first sent, with a hash index from
/// job id to position. Invariant: every row's "_id" is indexed at the row's position.
/// Rows are kept as compact JSON text: a host may hold tens of thousands of jobs.
class JobCache {
public:
    using Row = nlohmann::ordered_json;

    void Clear();
    std::size_t Size() const { return rows_.size(); }
    bool Contains(const std::string& id) const { return positions_.contains(id); }
    std::optional<std::size_t> PositionOf(const std::string& id) const;
    /// The row at `position`, parsed.
    Row At(std::size_t position) const { return Row::parse(rows_.at(position)); }

    /// Appends the row of a job not cached yet, or replaces the cached row of that job in
    /// place. Answers true when the job was cached before.
    bool Put(const std::string& id, const Row& row);
    /// Removes the rows of every cached id in `ids` (others are passed over) and moves the
    /// later rows up, in one pass over the rows behind the first removed one.
    void Remove(const std::vector<std::string>& ids);

private:
    std::vector<std::string> rows_;
    std::vector<std::string> ids_;  // ids_[p] is the id of rows_[p]
    std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace mv
