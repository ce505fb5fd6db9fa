#include "model/track_table.h"

#include <cmath>
#include <functional>

#include "library/browse/track_file_info.h"
#include "model/browser_pane.h"
#include "platform/strings.h"

namespace sorvane {

int RowComparator::compare(const BrowserRow& lhs, const BrowserRow& rhs) const {
    int c = lhs.position < rhs.position ? -1 : (lhs.position > rhs.position ? 1 : 0);
    return order == SortOrder::forward ? c : -c;
}

size_t RowComparator::hash() const {
    size_t h = std::hash<int>()(column ? 1 : 0);
    if (column) h = h * 31 + std::hash<std::string_view>()(libraryColumnName(*column));
    return h * 31 + std::hash<int>()(order == SortOrder::forward ? 0 : 1);
}

RowComparator TrackList::sortOf(const BrowserQuery& query, bool reversed) {
    RowComparator c;
    c.column = query.sortColumn;
    if (!query.sortColumn)
        c.order = reversed ? SortOrder::reverse : SortOrder::forward;
    else
        c.order = query.ascending ? SortOrder::forward : SortOrder::reverse;
    return c;
}

std::vector<RowComparator> TrackList::sortOrder(const BrowserPane& pane) {
    return {sortOf(pane.query(), pane.reversed())};
}

void TrackList::setSortOrder(BrowserPane& pane, const std::vector<RowComparator>& order) {
    if (order.empty()) return;
    pane.setSort(order.front().column, order.front().order == SortOrder::forward);
}

std::string TrackList::cellText(const TrackRecord& record, LibraryColumn column, const std::string& locale) {
    if (column != LibraryColumn::fileSize) return AlphabetSearch::text(record, column);
    TrackColumnText::SizeUnits units;
    units.byte = L("size.byte");
    units.bytes = L("size.bytes");
    units.kb = L("size.kb");
    units.mb = L("size.mb");
    units.gb = L("size.gb");
    return TrackColumnText::fileSize(record.info.fileSize, locale, units);
}

int TrackList::starTap(int value, int star) {
    if (star < 1 || star > 5) return value;
    return star == value ? 0 : star;
}

double TrackList::filterBpm(double typed, double current) {
    if (std::isnan(typed)) return current;
    double v = std::clamp(typed, 0.0, filterBpmMax);
    v = std::round(v * 100.0) / 100.0;
    return std::clamp(v, 0.0, filterBpmMax);
}

}  // namespace sorvane
