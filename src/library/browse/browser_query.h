#pragma once
// Everything that narrows and orders one browser list apart from its source: search, category,
// filter bar and sort column.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/browse/browser_filters.h"
#include "library/browse/browser_source.h"
#include "library/browse/library_sort.h"

namespace sorvane {

// What a browser list keeps between runs of its query over the same records: the search forms of
// the records (one search run) and the collation keys of the sort.
class BrowserQueryCache {
public:
    // The records of the list changed (another source, new or edited records): the search forms
    // are made again at the next search. Sort keys follow each record's texts by themselves.
    void recordsChanged() { search_.reset(); }
    LibrarySortCache& sort() { return sort_; }
    const SearchIndex& searchIndex(const std::vector<const TrackRecord*>& records);
    // An index over entries the caller keeps with its records: made at every search, as the
    // entries are made once per record elsewhere and the list may have changed.
    const SearchIndex& searchIndex(const std::function<SearchEntries()>& entries);

private:
    LibrarySortCache sort_;
    std::unique_ptr<SearchIndex> search_;
};

struct BrowserQuery {
    SearchFilter search;
    CategoryFilter category;
    TrackFilter trackFilter;
    std::optional<LibraryColumn> sortColumn;
    bool ascending = true;

    bool operator==(const BrowserQuery&) const = default;

    // Search, then category, then the filter bar (each keeping order), then the sort.
    std::vector<TrackRecord> run(const std::vector<TrackRecord>& records,
                                 const TimeZone& zone = TimeZone::current()) const;
    // The same result as positions into `records`, with the list's kept search forms and keys.
    std::vector<uint32_t> run(const std::vector<TrackRecord>& records, BrowserQueryCache& cache,
                              const TimeZone& zone = TimeZone::current()) const;
    // The same over records held elsewhere (shared between builds): positions into `records`.
    std::vector<uint32_t> run(const std::vector<const TrackRecord*>& records, BrowserQueryCache& cache,
                              const TimeZone& zone = TimeZone::current()) const;
    // The same with the records' search entries, one per record in order, asked for only when a
    // search is active.
    std::vector<uint32_t> run(const std::vector<const TrackRecord*>& records, BrowserQueryCache& cache,
                              const std::function<SearchEntries()>& entries,
                              const TimeZone& zone = TimeZone::current()) const;
    // A click on a column header.
    void click(LibraryColumn column);
};

// The browser state that the edit mode resets to show a freshly rendered file.
struct RenderedEditBrowse {
    BrowserSource source;
    BrowserQuery query;
    bool categoryShown = false;
    bool trackFilterShown = false;

    bool operator==(const RenderedEditBrowse&) const = default;
    void clearForRenderedFile();
};

}  // namespace sorvane
