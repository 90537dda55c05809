#pragma once

// The press-connection value table brought in line with a new field layout.
//
// A layout holds "fields": lists fields[i][j] of field ids (whole numbers), and
// "fields_default_values" of the same shape. The value table holds one list of values
// values[i][j] per list of fields, one value per field, in the field order.

#include "couchdb/ICouchDB.h"

#include <cstddef>
#include <vector>

namespace mv::mvcouch::detail {

/// One default value to insert at values[first][second], before the element at `third`.
struct TInsertion {
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t third = 0;
    CouchJson insertValue;
};

/// The fields of `newLayout` that the stored layout lacks, by i, then j, then ascending place.
/// A list that the stored layout lacks counts as empty. Throws std::runtime_error when a new
/// list drops or reorders a stored field, and the JSON library's errors for a malformed layout.
std::vector<TInsertion> FindNewFields(const CouchJson& newLayout, const CouchJson& storedLayout);

/// Inserts the default values into the value table (an array of arrays of lists); a list the
/// table lacks is added as an empty one. Throws for a table of another shape.
void ApplyInsertions(CouchJson& values, const std::vector<TInsertion>& insertions);

}  // namespace mv::mvcouch::detail
