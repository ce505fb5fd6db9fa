// Collection membership and the per-day play history of the library value.
#include <algorithm>
#include <cmath>

#include "library/store/library_store.h"
#include "platform/hashing.h"

namespace sorvane {

void LibraryStore::recordPlay(const std::string& trackID, double at, const TimeZone& zone) {
    // The library file cannot hold a moment that is not a number; one such entry would make
    // every later save fail.
    if (!std::isfinite(at)) return;
    const std::string day = History::dayString(at, zone);
    auto h = std::find_if(histories.begin(), histories.end(), [&](const History& x) { return x.day == day; });
    if (h != histories.end()) {
        h->entries.push_back({trackID, at});
    } else {
        histories.push_back({day, {{trackID, at}}});
    }
    if (const auto t = tracks.find(trackID); t != tracks.end()) ++t->second.playCount;
}

void LibraryStore::removeFromCollection(const std::set<std::string>& ids) {
    for (const auto& id : ids) {
        if (const auto t = tracks.find(id); t != tracks.end()) {
            t->second.inCollection = false;
            t->second.removed = true;
        }
    }
    for (auto& n : playlists) n = n.removingTracks(ids);
    std::erase_if(tagList, [&](const std::string& t) { return ids.count(t) != 0; });
    for (auto& h : histories) {
        std::erase_if(h.entries, [&](const HistoryEntry& e) { return ids.count(e.trackID) != 0; });
    }
}

std::optional<std::string> LibraryStore::copyHistoryToPlaylist(const std::string& day, const std::string& name) {
    const auto h = std::find_if(histories.begin(), histories.end(), [&](const History& x) { return x.day == day; });
    if (h == histories.end()) return std::nullopt;
    std::vector<std::string> ids;
    ids.reserve(h->entries.size());
    for (const auto& e : h->entries) ids.push_back(e.trackID);
    PlaylistNode node(name, PlaylistNode::Kind::playlist, std::move(ids), std::nullopt, makeUUID());
    playlists.push_back(node);
    return node.id;
}

}  // namespace sorvane
