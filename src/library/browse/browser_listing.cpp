#include "library/browse/browser_listing.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include <unicode/normalizer2.h>

#include "library/browse/view_table.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The identifiers of a node's lists in tree order (a folder's own identifiers are not its tracks).
void collectIDs(const PlaylistNode& node, std::vector<const std::string*>& out) {
    if (node.kind != PlaylistNode::Kind::folder) {
        for (const auto& id : node.trackIDs) out.push_back(&id);
        return;
    }
    if (node.children) {
        for (const auto& c : *node.children) collectIDs(c, out);
    }
}

bool isPlainKey(std::string_view path) {
    // An absolute path in NFC without empty, "." or ".." segments is its own path key.
    if (path.empty() || path[0] != '/') return false;
    if (path.size() > 1 && path.back() == '/') return false;
    // Segment by segment (each starts after a '/'), then the bytes eight at a time for ASCII.
    const char* const end = path.data() + path.size();
    for (const char* slash = path.data(); slash != nullptr && slash + 1 < end;) {
        const char* start = slash + 1;
        slash = static_cast<const char*>(std::memchr(start, '/', size_t(end - start)));
        const size_t length = size_t((slash != nullptr ? slash : end) - start);
        if (length == 0 || (start[0] == '.' && (length == 1 || (length == 2 && start[1] == '.')))) return false;
    }
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= path.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, path.data() + i, 8);
        high |= w;
    }
    for (; i < path.size(); ++i) high |= uint64_t(static_cast<unsigned char>(path[i]));
    const bool ascii = (high & 0x8080808080808080ULL) == 0;
    if (ascii) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const bool normalized = nfc->isNormalizedUTF8(icu::StringPiece(path.data(), int32_t(path.size())), status);
    return U_SUCCESS(status) && normalized;
}

// The stored tracks' paths by identifier, each with a mark for "listed already": a long list looks
// every identifier up once here instead of walking the store's tree.
class StoredIndex {
public:
    explicit StoredIndex(const LibraryStore& store) : table_(store.tracks.size()) {
        for (const auto& [id, track] : store.tracks) table_.insert(id, {&track.path, false});
    }
    // The path of the identifier's track the first time it is asked for; none after that or
    // when no track has the identifier.
    const std::string* takeFirst(std::string_view id) {
        auto* e = table_.find(id);
        if (e == nullptr || e->second) return nullptr;
        e->second = true;
        return e->first;
    }

private:
    ViewTable<std::pair<const std::string*, bool>> table_;
};

}  // namespace

std::vector<std::string> BrowserListing::playlist(const std::string& nodeID, const LibraryStore& store,
                                                  const RecordSupplier& records, const SmartMatcher& matches,
                                                  double now) {
    const PlaylistNode* node = PlaylistNode::find(nodeID, store.playlists);
    if (node == nullptr) return {};
    std::vector<const TrackRecord*> supplied;
    bool suppliedMade = false;
    auto supply = [&]() -> const std::vector<const TrackRecord*>& {
        if (!suppliedMade && records) supplied = records();
        suppliedMade = true;
        return supplied;
    };
    auto judge = [&](const SmartPlaylist& rules, const TrackRecord& r) { return matches && matches(rules, r, now); };

    std::vector<std::string> out;
    if (node->kind == PlaylistNode::Kind::smart && node->smart) {
        for (const TrackRecord* r : supply()) {
            if (judge(*node->smart, *r)) out.push_back(r->url.string());
        }
        return out;
    }
    // Repeated identifiers are dropped first, then repeated files (by path key), first places kept.
    std::vector<const std::string*> ids;
    collectIDs(*node, ids);
    std::vector<std::string_view> paths;
    paths.reserve(ids.size());
    if (ids.size() < 64) {
        ViewSet seenIDs(ids.size());
        for (const std::string* id : ids) {
            if (!seenIDs.insert(*id).second) continue;
            if (const auto it = store.tracks.find(*id); it != store.tracks.end()) paths.push_back(it->second.path);
        }
    } else {
        StoredIndex index(store);
        for (const std::string* id : ids) {
            if (const std::string* path = index.takeFirst(*id)) paths.push_back(*path);
        }
    }
    std::vector<std::string> smartPaths;
    if (node->kind == PlaylistNode::Kind::folder) {
        std::vector<const PlaylistNode*> smart;
        for (const auto* s : node->smartNodes()) {
            if (s->smart) smart.push_back(s);
        }
        if (!smart.empty()) {
            const auto& all = supply();
            for (const auto* s : smart) {
                for (const TrackRecord* r : all) {
                    if (judge(*s->smart, *r)) smartPaths.push_back(r->url.string());
                }
            }
        }
    }
    for (const auto& p : smartPaths) paths.push_back(p);
    ViewSet seen(paths.size());
    std::deque<std::string> keys;  // the path keys that differ from their paths; stable storage
    out.reserve(paths.size());
    for (std::string_view p : paths) {
        std::string_view key = p;
        if (!isPlainKey(p)) {
            keys.push_back(LibraryStore::pathKey(fs::path(std::string(p))));
            key = keys.back();
        }
        if (seen.insert(key).second) out.emplace_back(p);
    }
    return out;
}

bool BrowserListing::isOwnKey(std::string_view path) { return isPlainKey(path); }

std::string BrowserListing::pathKey(std::string_view path) {
    if (isPlainKey(path)) return std::string(path);
    return LibraryStore::pathKey(fs::path(std::string(path)));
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
    const std::vector<const TrackRecord*> all = records ? records() : std::vector<const TrackRecord*>{};
    auto sizeOf = [](const TrackRecord& r) -> uint64_t {
        return r.info.fileSize && *r.info.fileSize > 0 ? uint64_t(*r.info.fileSize) : 0;
    };
    std::unordered_map<std::string, uint64_t> sizes;
    sizes.reserve(all.size());
    for (const TrackRecord* r : all) sizes[LibraryStore::pathKey(r->url)] = sizeOf(*r);
    uint64_t total = 0;  // unsigned: wraps rather than overflowing, like the counted value
    for (const auto* list : lists) {
        if (list->kind == PlaylistNode::Kind::smart && list->smart) {
            for (const TrackRecord* r : all) {
                if (matches && matches(*list->smart, *r, now)) total += sizeOf(*r);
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
