#include "model/browser/track_table.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "library/browse/track_file_info.h"
#include "library/store/library_store.h"
#include "model/browser/browser_links.h"
#include "model/decks/deck_display.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "platform/defaults.h"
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

std::string TrackList::perKindColumnsKey(ListColumnSet set, bool mainList) {
    std::string key(ColumnLayout::defaultsKey);
    key += '.';
    key += ListColumnSets::name(set);
    if (!mainList) key += ".sub";
    return key;
}

ColumnLayout TrackList::defaultColumns(ListColumnSet set, bool mainList) {
    ColumnLayout layout;
    for (const auto& [id, shown] : ListColumnSets::sorvaneVisibility(set, mainList))
        layout.visibility[id] = shown ? ColumnLayout::Visibility::visible : ColumnLayout::Visibility::hidden;
    return layout;
}

ColumnLayout TrackList::columns(Defaults& defaults, ListColumnSet set, bool mainList) {
    if (!defaults.boolValue(perKindCopiedKey).value_or(false)) {
        if (auto single = defaults.dataValue(std::string(ColumnLayout::defaultsKey))) {
            for (ListColumnSet each : ListColumnSets::allCases) {
                defaults.set(perKindColumnsKey(each, true), *single);
                defaults.set(perKindColumnsKey(each, false), *single);
            }
        }
        defaults.set(perKindCopiedKey, true);
    }
    if (auto data = defaults.dataValue(perKindColumnsKey(set, mainList))) {
        if (auto layout = ColumnLayout::decode(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())))
            return *layout;
    }
    return defaultColumns(set, mainList);
}

void TrackList::saveColumns(Defaults& defaults, const ColumnLayout& layout, ListColumnSet set, bool mainList) {
    const auto text = layout.encode();
    if (!text) return;
    const DefaultsData data(text->begin(), text->end());
    defaults.set(perKindColumnsKey(set, mainList), data);
    if (mainList) defaults.set(std::string(ColumnLayout::defaultsKey), data);
}

ListColumnSet TrackList::columnSetOf(const BrowserSource& source, const LibraryStore& store) {
    return ListColumnSets::of(source, [&store](const std::string& id) -> std::optional<PlaylistNode::Kind> {
        if (const PlaylistNode* node = store.node(id)) return node->kind;
        return std::nullopt;
    });
}

bool TrackList::sourceAllowsEditing(const BrowserSource& source) {
    using K = BrowserSource::Kind;
    switch (source.kind) {
        case K::collection:
        case K::collectionFilter:
        case K::playlist:
        case K::treeFolder:
        case K::related:
        case K::missing:
        case K::playlistsAllTracks: return true;
        case K::history:
        case K::crateline:
        case K::cratelineAll:
        case K::apple:
        case K::appleAll:
        case K::folder: return false;
    }
    return false;
}

bool TrackList::armed(const BrowserPane& pane, const std::string& rowID) {
    return sourceAllowsEditing(pane.source()) && pane.selection().size() == 1 && pane.selection().contains(rowID);
}

TrackList::StartEdit TrackList::startEdit(BrowserPane& pane, BrowserLinks* links, bool protectionOn,
                                          const std::string& rowID, LibraryColumn column, double now,
                                          double doubleClickInterval) {
    const double sinceLoad = pane.lastMouseLoad() ? now - *pane.lastMouseLoad() : HUGE_VAL;
    const bool onlyThisRow = pane.selection().size() == 1 && pane.selection().contains(rowID);
    if (!onlyThisRow || !(sinceLoad > doubleClickInterval)) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.2f", std::isfinite(sinceLoad) ? sinceLoad : 0.0);
        pane.setEditTrace(pane.editTrace() + "; startEdit refused (selection " + std::to_string(pane.selection().size()) +
                          ", since load " + seconds + " s)");
        return StartEdit::refused;
    }
    const auto refusal = protectionOn ? std::optional(LibraryProtection21BB::Refusal::editOrDelete) : std::nullopt;
    if (BrowserLinks::refuses(links, refusal)) {
        pane.setEditTrace(pane.editTrace() + "; startEdit refused (library protection)");
        return StartEdit::refusedByProtection;
    }
    pane.setEditTrace(pane.editTrace() + "; startEdit");
    pane.setEditingCell(InlineCellID{rowID, column});
    return StartEdit::started;
}

void TrackList::commitEdit(BrowserPane& pane, LibraryController* library, const std::filesystem::path& file,
                           LibraryColumn column, const std::string& typed) {
    if (library) library->inlineEdit(file, column, typed);
    pane.setEditingCell(std::nullopt);
}

bool TrackList::mouseLoadOnce(BrowserPane& pane, double now, double doubleClickInterval) {
    if (auto last = pane.lastMouseLoad(); last && !(now - *last > doubleClickInterval)) return false;
    pane.setLastMouseLoad(now);
    pane.setEditingCell(std::nullopt);
    return true;
}

bool TrackList::fromMaster(const std::vector<const DeckDisplay*>& decks, TrackFilter& filter) {
    const DeckDisplay* master = nullptr;
    for (const DeckDisplay* d : decks)
        if (d && d->snapshot && d->snapshot->isMaster && d->track) {
            master = d;
            break;
        }
    if (!master) return false;
    const LibraryTrack& track = *master->track;
    std::optional<double> bpm;
    if (std::isfinite(master->snapshot->bpm) && master->snapshot->bpm > 0) bpm = master->snapshot->bpm;
    else if (track.analysis && track.analysis->bpm && std::isfinite(*track.analysis->bpm)) bpm = *track.analysis->bpm;
    if (bpm) {
        // Hundredths, half away from zero; kept to the field's range.
        filter.bpm = std::clamp(std::round(*bpm * 100.0) / 100.0, 0.0, filterBpmMax);
        filter.bpmOn = true;
    }
    std::optional<MusicalKey> key;
    if (track.databaseKey) key = track.databaseKey->key;
    else if (track.analysis && track.analysis->key) key = track.analysis->key;
    if (!key) return true;
    int pitch = (key->tonic + master->soundingSemitones()) % 12;
    if (pitch < 0) pitch += 12;
    filter.keys = {MusicalKey(pitch, key->minor).camelot()};
    filter.keyOn = true;
    return true;
}

}  // namespace sorvane
