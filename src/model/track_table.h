#pragma once
// What the track table needs of the model without widgets: its sort state as a view of the
// pane's query, the texts of its file-information cells, the rating stars' tap rule and the
// filter bar's tempo field.
//
// The table never sorts rows itself: the pane's query orders them, and the table's comparator
// keeps the rows in their list positions, forward or backward.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/browser_query.h"
#include "library/browse/track_record.h"
#include "library/library_column.h"
#include "model/browser_rows.h"

namespace sorvane {

class BrowserPane;

enum class SortOrder { forward, reverse };

// The table's sort descriptor. `column` none means the list's own order ("position").
struct RowComparator {
    std::optional<LibraryColumn> column;
    SortOrder order = SortOrder::forward;

    // -1, 0 or 1 by the rows' positions only; the column is never consulted.
    int compare(const BrowserRow& lhs, const BrowserRow& rhs) const;
    bool operator==(const RowComparator&) const = default;
    size_t hash() const;
};

struct RowComparatorHash {
    size_t operator()(const RowComparator& c) const { return c.hash(); }
};

struct TrackList {
    // The one comparator the header shows for a query and the pane's reversal.
    static RowComparator sortOf(const BrowserQuery& query, bool reversed);
    static std::vector<RowComparator> sortOrder(const BrowserPane& pane);
    // A header click: the first comparator decides; an empty list changes nothing.
    static void setSortOrder(BrowserPane& pane, const std::vector<RowComparator>& order);

    // The text of a cell: the library's column text, except file sizes, which follow the locale
    // and the string table's unit words.
    static std::string cellText(const TrackRecord& record, LibraryColumn column, const std::string& locale = "en_US");

    // The rating a tap on star `star` (1...5) sets: tapping the current rating clears it.
    static int starTap(int value, int star);

    // The tempo typed into the filter bar: two fraction digits at most, kept within 0...999.
    // Not-a-number keeps `current`.
    static double filterBpm(double typed, double current);
    static constexpr double filterBpmMax = 999.0;
};

}  // namespace sorvane
