#include "library/browse/browser_status.h"

#include <cmath>
#include <limits>

#include "library/browse/guarded_numbers.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

std::string sizeText(uint64_t bytes, const BrowserStatusText::Words& w) {
    if (bytes == 0) return "0 " + w.size.bytes;
    const uint64_t capped = std::min<uint64_t>(bytes, uint64_t(std::numeric_limits<int64_t>::max()));
    return TrackColumnText::fileSize(int64_t(capped), w.locale, w.size);
}

std::set<std::string> readTexts(const Defaults& d, const std::string& key) {
    std::set<std::string> out;
    const auto array = d.arrayValue(key);
    if (!array) return out;
    for (const auto& v : *array) {
        const auto* s = std::get_if<std::string>(&v.v);
        if (s == nullptr) return {};  // not an array of texts
        out.insert(*s);
    }
    return out;
}

void writeTexts(Defaults& d, const std::string& key, const std::set<std::string>& texts) {
    DefaultsArray array;
    for (const auto& t : texts) array.emplace_back(t);  // a set iterates in ascending order
    d.set(key, std::move(array));
}

}  // namespace

std::string BrowserStatusText::tracks(int64_t count, int64_t seconds, uint64_t bytes, bool selected,
                                      const Words& w) {
    const std::string prefix = selected ? w.selected + ": " : std::string();
    if (count == 0) return prefix + "0 " + w.tracks;
    const int64_t s = std::max<int64_t>(seconds, 0);
    const int64_t h = s / 3600;
    const int64_t m = (s % 3600) / 60;
    const std::string time = s >= 3600 ? std::to_string(h) + " " + w.hours + " " + std::to_string(m) + " " + w.minutes
                                       : std::to_string(m) + " " + w.minutes;
    return prefix + std::to_string(count) + " " + w.tracks + ", " + time + ", " + sizeText(bytes, w);
}

std::string BrowserStatusText::lists(int64_t count, uint64_t bytes, const Words& w) {
    if (count == 0) return "0 " + w.list;
    if (count == 1) return "1 " + w.list + ", " + sizeText(bytes, w);
    return std::to_string(count) + " " + w.lists + ", " + sizeText(bytes, w);
}

namespace {

std::vector<const TrackRecord*> refsOf(const std::vector<TrackRecord>& rows) {
    std::vector<const TrackRecord*> refs;
    refs.reserve(rows.size());
    for (const auto& r : rows) refs.push_back(&r);
    return refs;
}

}  // namespace

int64_t BrowserStatusLine::seconds(const std::vector<TrackRecord>& rows) { return seconds(refsOf(rows)); }

uint64_t BrowserStatusLine::bytes(const std::vector<TrackRecord>& rows) { return bytes(refsOf(rows)); }

int64_t BrowserStatusLine::seconds(const std::vector<const TrackRecord*>& rows) {
    int64_t total = 0;
    for (const TrackRecord* r : rows) {
        if (!r->duration || std::isnan(*r->duration) || *r->duration < 0) continue;
        // Held to 65535 before the conversion, so no duration can overflow the count.
        total += guarded::floored(std::min(*r->duration, 65535.0));
    }
    return total;
}

uint64_t BrowserStatusLine::bytes(const std::vector<const TrackRecord*>& rows) {
    uint64_t total = 0;
    for (const TrackRecord* r : rows) {
        if (r->info.fileSize && *r->info.fileSize > 0) total += uint64_t(*r->info.fileSize);
    }
    return total;
}

void BrowserStatusLine::listShown(ListKind kind, const std::vector<TrackRecord>& rows,
                                  const BrowserStatusText::Words& words) {
    listShown(kind, refsOf(rows), words);
}

void BrowserStatusLine::listShown(ListKind kind, const std::vector<const TrackRecord*>& rows,
                                  const BrowserStatusText::Words& words) {
    if (kind != ListKind::playlist) {
        text.clear();
        return;
    }
    text = BrowserStatusText::tracks(int64_t(rows.size()), seconds(rows), bytes(rows), false, words);
}

void BrowserStatusLine::folderCounted(const BrowserFolderCount::Result& result, const BrowserStatusText::Words& words) {
    text = BrowserStatusText::lists(result.lists, result.bytes, words);
}

void BrowserStatusLine::selectionChanged(const std::vector<TrackRecord>& rows, const BrowserStatusText::Words& words) {
    selectionChanged(refsOf(rows), words);
}

void BrowserStatusLine::selectionChanged(const std::vector<const TrackRecord*>& rows,
                                         const BrowserStatusText::Words& words) {
    if (rows.size() < 2) {
        text.clear();
        return;
    }
    text = BrowserStatusText::tracks(int64_t(rows.size()), seconds(rows), bytes(rows), true, words);
}

PlayedTrackMarks PlayedTrackMarks::load(const Defaults& d) {
    PlayedTrackMarks m;
    m.played = readTexts(d, playedKey);
    m.colouring = d.boolValue(optionKey).value_or(cratelineDefault);
    return m;
}

void PlayedTrackMarks::save(Defaults& d) const {
    writeTexts(d, playedKey, played);
    d.set(optionKey, colouring);
}

void TreeOpenStateStore::save(const TreeFolders& folders, Defaults& d) { writeTexts(d, key, folders.open); }

TreeFolders TreeOpenStateStore::load(const Defaults& d) { return TreeFolders{readTexts(d, key)}; }

}  // namespace sorvane
