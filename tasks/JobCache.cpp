/*
 * Keeps the rows as text in one vector, their ids in a parallel one and the positions in a map; a
 * change to one must be matched in the others. Put writes over a known id's slot or appends, so
 * rows shift only in Remove, which closes the gaps and re-indexes what it moves.
 */
#include "tasks/JobCache.h"

#include <algorithm>

namespace mv {

void JobCache::Clear() {
    rows_.clear();
    ids_.clear();
    positions_.clear();
}

std::optional<std::size_t> JobCache::PositionOf(const std::string& id) const {
    auto found = positions_.find(id);
    if (found == positions_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool JobCache::Put(const std::string& id, const Row& row) {
    auto found = positions_.find(id);
    if (found != positions_.end()) {
        rows_[found->second] = row.dump();
        return true;
    }
    // The size before push_back is the new row's position, so the index entry is made first.
    positions_.emplace(id, rows_.size());
    rows_.push_back(row.dump());
    ids_.push_back(id);
    return false;
}

void JobCache::Remove(const std::vector<std::string>& ids) {
    std::vector<std::size_t> removedPositions;
    for (const auto& id : ids) {
        auto found = positions_.find(id);
        if (found != positions_.end()) {
            removedPositions.push_back(found->second);
            // Erasing at once keeps an id that is listed twice from being found again.
            positions_.erase(found);
        }
    }
    if (removedPositions.empty()) {
        return;
    }
    std::vector<bool> removed(rows_.size(), false);
    for (auto position : removedPositions) {
        removed[position] = true;
    }
    const std::size_t first = *std::min_element(removedPositions.begin(), removedPositions.end());
    std::size_t kept = first;
    // With rows a, b, c, d and b removed, c moves to 1, d to 2, and `kept` ends at 3.
    for (std::size_t position = first; position < rows_.size(); ++position) {
        if (removed[position]) {
            continue;
        }
        if (kept != position) {
            rows_[kept] = std::move(rows_[position]);
            ids_[kept] = std::move(ids_[position]);
            positions_[ids_[kept]] = kept;
        }
        ++kept;
    }
    rows_.resize(kept);
    ids_.resize(kept);
}

}  // namespace mv
