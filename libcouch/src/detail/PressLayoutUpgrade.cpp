/*
 * Compares two field layouts and brings a value table in line with the newer one by giving each
 * added field its default. FindNewFields walks every list of the new layout and collects
 * insertions; ApplyInsertions replays them on the values. The insertion vector is all that the two
 * steps share, and its order matters: within a list the places ascend, and each one presumes that
 * the earlier insertions are already made.
 */
#include "detail/PressLayoutUpgrade.h"

#include <cstdint>
#include <stdexcept>

namespace mv::mvcouch::detail {
namespace {

// Lives at namespace scope because StoredList returns a reference to it.
const CouchJson kEmptyList = CouchJson::array();

/// fields[i][j] of a layout; the empty list when the layout lacks it.
const CouchJson& StoredList(const CouchJson& layout, std::size_t i, std::size_t j) {
    const CouchJson& fields = layout.at("fields");
    if (!fields.is_array() || i >= fields.size() || !fields[i].is_array() || j >= fields[i].size()) return kEmptyList;
    return fields[i][j];
}

std::int64_t FieldId(const CouchJson& field) {
    if (!field.is_number_integer() && !field.is_number_unsigned())
        throw std::runtime_error("A field id is not a whole number");
    return field.get<std::int64_t>();
}

/// Walks the new list along the stored one: a field equal to the stored field at the current
/// place is old, any other is new. Every stored field must be met, in order.
void AddNewFieldsOfList(const CouchJson& newList, const CouchJson& storedList, const CouchJson& defaults, std::size_t i,
                        std::size_t j, std::vector<TInsertion>& insertions) {
    if (storedList.size() >= newList.size()) return;
    std::size_t place = 0;
    for (std::size_t m = 0; m < newList.size(); ++m) {
        if (place < storedList.size() && FieldId(newList[m]) == FieldId(storedList[place])) {
            ++place;
            continue;
        }
        // The place counts in the new list, not in the stored one: stored [1,3] against new
        // [1,2,3,4] gives places 1 and 3.
        insertions.push_back({i, j, m, defaults.at(i).at(j).at(m)});
    }
    // Stored [1,2] against new [2,1,3] matches only the 1, so place stops at 1 and the layout is
    // refused.
    if (place < storedList.size()) throw std::runtime_error("The new layout drops or reorders a stored field");
}

/// values[first] grown to hold values[first][second]; the list there.
CouchJson& ValueList(CouchJson& values, std::size_t first, std::size_t second) {
    if (!values.is_array()) throw std::runtime_error("The press-connection values are not a list");
    while (values.size() <= first) values.push_back(CouchJson::array());
    // Taken only after the outer array has grown, since push_back may move its elements.
    CouchJson& group = values[first];
    if (!group.is_array()) throw std::runtime_error("The press-connection values are not a list of lists");
    while (group.size() <= second) group.push_back(CouchJson::array());
    if (!group[second].is_array()) throw std::runtime_error("A press-connection value list is not a list");
    return group[second];
}

}  // namespace

std::vector<TInsertion> FindNewFields(const CouchJson& newLayout, const CouchJson& storedLayout) {
    std::vector<TInsertion> insertions;
    const CouchJson& newFields = newLayout.at("fields");
    const CouchJson& defaults = newLayout.at("fields_default_values");
    for (std::size_t i = 0; i < newFields.size(); ++i)
        for (std::size_t j = 0; j < newFields.at(i).size(); ++j)
            AddNewFieldsOfList(newFields[i].at(j), StoredList(storedLayout, i, j), defaults, i, j, insertions);
    return insertions;
}

void ApplyInsertions(CouchJson& values, const std::vector<TInsertion>& insertions) {
    for (const auto& insertion : insertions) {
        CouchJson& list = ValueList(values, insertion.first, insertion.second);
        // Values [10,30] with places 1 and 3 become [10,d,30]; place 3 then equals the size, so
        // the second default is appended.
        if (insertion.third < list.size())
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertion.third), insertion.insertValue);
        else list.push_back(insertion.insertValue);
    }
}

}  // namespace mv::mvcouch::detail
