#include "library/browse/browser_query.h"

namespace sorvane {

const SearchIndex& BrowserQueryCache::searchIndex(const std::vector<const TrackRecord*>& records) {
    if (!search_ || search_->size() != records.size()) search_ = std::make_unique<SearchIndex>(records);
    return *search_;
}

const SearchIndex& BrowserQueryCache::searchIndex(const std::function<SearchEntries()>& entries) {
    search_ = std::make_unique<SearchIndex>(entries());
    return *search_;
}

std::vector<TrackRecord> BrowserQuery::run(const std::vector<TrackRecord>& records, const TimeZone& zone) const {
    std::vector<const TrackRecord*> kept;
    kept.reserve(records.size());
    for (const auto& r : records) kept.push_back(&r);
    auto narrow = [&kept](auto&& keep) {
        std::vector<const TrackRecord*> out;
        out.reserve(kept.size());
        for (const auto* r : kept) {
            if (keep(*r)) out.push_back(r);
        }
        kept = std::move(out);
    };
    if (search.isActive()) narrow([&](const TrackRecord& r) { return search.matches(r); });
    if (category.isActive()) {
        ZoneCalendar calendar(zone.identifier);
        narrow([&](const TrackRecord& r) { return category.matches(r, calendar); });
    }
    if (trackFilter.isActive()) narrow([&](const TrackRecord& r) { return trackFilter.matches(r); });
    std::vector<TrackRecord> out;
    out.reserve(kept.size());
    if (!sortColumn) {
        for (const auto* r : kept) out.push_back(*r);
        return out;
    }
    LibrarySortCache sorter;
    for (uint32_t i : sorter.order(kept, *sortColumn, ascending, zone)) out.push_back(*kept[i]);
    return out;
}

std::vector<uint32_t> BrowserQuery::run(const std::vector<TrackRecord>& records, BrowserQueryCache& cache,
                                        const TimeZone& zone) const {
    std::vector<const TrackRecord*> refs;
    refs.reserve(records.size());
    for (const auto& r : records) refs.push_back(&r);
    return run(refs, cache, zone);
}

std::vector<uint32_t> BrowserQuery::run(const std::vector<const TrackRecord*>& records, BrowserQueryCache& cache,
                                        const TimeZone& zone) const {
    return run(records, cache, {}, zone);
}

std::vector<uint32_t> BrowserQuery::run(const std::vector<const TrackRecord*>& records, BrowserQueryCache& cache,
                                        const std::function<SearchEntries()>& entries, const TimeZone& zone) const {
    std::vector<uint32_t> kept(records.size());
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = uint32_t(i);
    if (search.isActive()) {
        const SearchIndex* index = entries ? &cache.searchIndex(entries) : nullptr;
        // Entries that are not one per record are not trusted: the forms are made from the records.
        if (index != nullptr && index->size() != records.size()) cache.recordsChanged();
        if (index == nullptr || index->size() != records.size()) index = &cache.searchIndex(records);
        kept = index->filter(search, kept);
    }
    auto narrow = [&](auto&& keep) {
        std::vector<uint32_t> out;
        out.reserve(kept.size());
        for (uint32_t i : kept) {
            if (keep(*records[i])) out.push_back(i);
        }
        kept = std::move(out);
    };
    if (category.isActive()) {
        ZoneCalendar calendar(zone.identifier);
        narrow([&](const TrackRecord& r) { return category.matches(r, calendar); });
    }
    if (trackFilter.isActive()) narrow([&](const TrackRecord& r) { return trackFilter.matches(r); });
    if (!sortColumn) return kept;
    std::vector<const TrackRecord*> refs;
    refs.reserve(kept.size());
    for (uint32_t i : kept) refs.push_back(records[i]);
    std::vector<uint32_t> out;
    out.reserve(kept.size());
    for (uint32_t i : cache.sort().order(refs, *sortColumn, ascending, zone)) out.push_back(kept[i]);
    return out;
}

void BrowserQuery::click(LibraryColumn column) {
    if (sortColumn && *sortColumn == column) {
        ascending = !ascending;
    } else {
        sortColumn = column;
        ascending = true;
    }
}

void RenderedEditBrowse::clearForRenderedFile() {
    source = BrowserSource::collection();
    query.search.text.clear();
    categoryShown = false;
    trackFilterShown = false;
}

}  // namespace sorvane
