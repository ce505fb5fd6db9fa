#include "library/browse/browser_listing.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace sorvane {

namespace fs = std::filesystem;

std::vector<fs::path> BrowserListing::playlist(const std::string& nodeID, const LibraryStore& store,
                                               const RecordSupplier& records, const SmartMatcher& matches,
                                               double now) {
    const PlaylistNode* node = PlaylistNode::find(nodeID, store.playlists);
    if (node == nullptr) return {};
    std::vector<TrackRecord> supplied;
    bool suppliedMade = false;
    auto supply = [&]() -> const std::vector<TrackRecord>& {
        if (!suppliedMade && records) supplied = records();
        suppliedMade = true;
        return supplied;
    };
    auto judge = [&](const SmartPlaylist& rules, const TrackRecord& r) { return matches && matches(rules, r, now); };

    std::vector<fs::path> out;
    if (node->kind == PlaylistNode::Kind::smart && node->smart) {
        for (const auto& r : supply()) {
            if (judge(*node->smart, r)) out.push_back(r.url);
        }
        return out;
    }
    for (const auto& id : store.trackIDs(nodeID)) {
        if (const auto it = store.tracks.find(id); it != store.tracks.end()) out.emplace_back(it->second.path);
    }
    if (node->kind == PlaylistNode::Kind::folder) {
        std::vector<const PlaylistNode*> smart;
        for (const auto* s : node->smartNodes()) {
            if (s->smart) smart.push_back(s);
        }
        if (!smart.empty()) {
            const auto& all = supply();
            for (const auto* s : smart) {
                for (const auto& r : all) {
                    if (judge(*s->smart, r)) out.push_back(r.url);
                }
            }
        }
    }
    std::unordered_set<std::string> seen;
    seen.reserve(out.size());
    std::vector<fs::path> unique;
    unique.reserve(out.size());
    for (auto& p : out) {
        if (seen.insert(LibraryStore::pathKey(p)).second) unique.push_back(std::move(p));
    }
    return unique;
}

std::vector<BrowserListing::Play> BrowserListing::history(const std::string& day, const LibraryStore& store) {
    for (const auto& h : store.histories) {
        if (h.day != day) continue;
        std::vector<Play> out;
        for (size_t i = 0; i < h.entries.size(); ++i) {
            if (const auto it = store.tracks.find(h.entries[i].trackID); it != store.tracks.end()) {
                out.push_back({int64_t(i), fs::path(it->second.path)});
            }
        }
        return out;
    }
    return {};
}

std::optional<BrowserFolderCount::Result> BrowserFolderCount::count(const std::string& nodeID,
                                                                    const LibraryStore& store,
                                                                    const RecordSupplier& records,
                                                                    const SmartMatcher& matches, double now) {
    const PlaylistNode* folder = PlaylistNode::find(nodeID, store.playlists);
    if (folder == nullptr || folder->kind != PlaylistNode::Kind::folder) return std::nullopt;
    std::vector<const PlaylistNode*> lists;
    std::deque<const PlaylistNode*> queue = {folder};
    while (!queue.empty()) {
        const PlaylistNode* n = queue.front();
        queue.pop_front();
        if (!n->children) continue;
        for (const auto& c : *n->children) {
            if (c.kind == PlaylistNode::Kind::folder) {
                queue.push_back(&c);
            } else {
                lists.push_back(&c);
            }
        }
    }
    if (lists.empty()) return Result{0, 0};
    const std::vector<TrackRecord> all = records ? records() : std::vector<TrackRecord>{};
    auto sizeOf = [](const TrackRecord& r) -> uint64_t {
        return r.info.fileSize && *r.info.fileSize > 0 ? uint64_t(*r.info.fileSize) : 0;
    };
    std::unordered_map<std::string, uint64_t> sizes;
    sizes.reserve(all.size());
    for (const auto& r : all) sizes[LibraryStore::pathKey(r.url)] = sizeOf(r);
    uint64_t total = 0;  // unsigned: wraps rather than overflowing, like the counted value
    for (const auto* list : lists) {
        if (list->kind == PlaylistNode::Kind::smart && list->smart) {
            for (const auto& r : all) {
                if (matches && matches(*list->smart, r, now)) total += sizeOf(r);
            }
            continue;
        }
        for (const auto& id : list->trackIDs) {
            const auto t = store.tracks.find(id);
            if (t == store.tracks.end()) continue;
            if (const auto s = sizes.find(t->second.pathKey()); s != sizes.end()) total += s->second;
        }
    }
    return Result{int64_t(lists.size()), total};
}

}  // namespace sorvane
