// The playlist tree operations of the library value.
#include <algorithm>
#include <unordered_set>

#include "library/store/library_store.h"

namespace sorvane {

namespace {

// Applies the change to every node with the identifier, not searching below a changed node;
// the same visit as PlaylistNode::updating, done in place.
void updateInPlace(std::vector<PlaylistNode>& nodes, std::string_view id,
                   const std::function<void(PlaylistNode&)>& change) {
    for (auto& n : nodes) {
        if (n.id == id) {
            change(n);
        } else if (n.children) {
            updateInPlace(*n.children, id, change);
        }
    }
}

// Removes every node with the identifier (with its subtree) at every level.
void removeInPlace(std::vector<PlaylistNode>& nodes, std::string_view id) {
    std::erase_if(nodes, [&](const PlaylistNode& n) { return n.id == id; });
    for (auto& n : nodes) {
        if (n.children) removeInPlace(*n.children, id);
    }
}

// Inserts into every folder with the identifier, not searching below it; whether any took it.
bool insertInPlace(std::vector<PlaylistNode>& nodes, const PlaylistNode& node, std::string_view parent) {
    bool added = false;
    for (auto& n : nodes) {
        if (n.id == parent && n.kind == PlaylistNode::Kind::folder) {
            if (!n.children) n.children.emplace();
            n.children->push_back(node);
            added = true;
        } else if (n.children) {
            added = insertInPlace(*n.children, node, parent) || added;
        }
    }
    return added;
}

template <class T>
void insertClamped(std::vector<T>& list, T value, std::optional<int64_t> position) {
    size_t at = list.size();
    if (position) at = static_cast<size_t>(std::clamp<int64_t>(*position, 0, int64_t(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

}  // namespace

const PlaylistNode* LibraryStore::node(std::string_view id) const { return PlaylistNode::find(id, playlists); }

std::vector<std::string> LibraryStore::trackIDs(std::string_view nodeID) const {
    const PlaylistNode* n = node(nodeID);
    if (n == nullptr) return {};
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (auto& id : n->flatTrackIDs()) {
        if (seen.insert(id).second) out.push_back(std::move(id));
    }
    return out;
}

std::string LibraryStore::add(const PlaylistNode& n, const std::optional<std::string>& parent) {
    if (!parent || !insertInPlace(playlists, n, *parent)) playlists.push_back(n);
    return n.id;
}

void LibraryStore::update(std::string_view id, const std::function<void(PlaylistNode&)>& change) {
    updateInPlace(playlists, id, change);
}

void LibraryStore::move(const std::string& id, const std::optional<std::string>& parent,
                        std::optional<int64_t> position) {
    const PlaylistNode* found = node(id);
    if (found == nullptr) return;
    if (parent) {
        const PlaylistNode* target = node(*parent);
        if (target == nullptr || target->kind != PlaylistNode::Kind::folder) return;
        const auto below = found->allIDs();
        if (std::find(below.begin(), below.end(), *parent) != below.end()) return;
    }
    // Negative positions are outside what callers pass; they count as the start.
    PlaylistNode moving = *found;
    removeInPlace(playlists, id);
    if (parent) {
        update(*parent, [&](PlaylistNode& folder) {
            if (!folder.children) folder.children.emplace();
            insertClamped(*folder.children, moving, position);
        });
    } else {
        insertClamped(playlists, std::move(moving), position);
    }
}

void LibraryStore::deleteNode(const std::string& id) {
    std::vector<std::string> gone{id};
    if (const PlaylistNode* n = node(id)) gone = n->allIDs();
    removeInPlace(playlists, id);
    for (auto& slot : palette) {
        if (slot && std::find(gone.begin(), gone.end(), *slot) != gone.end()) slot.reset();
    }
}

void LibraryStore::addTracks(const std::vector<std::string>& ids, const std::string& nodeID, bool skipDuplicates) {
    update(nodeID, [&](PlaylistNode& n) {
        if (n.kind != PlaylistNode::Kind::playlist) return;
        if (!skipDuplicates) {
            n.trackIDs.insert(n.trackIDs.end(), ids.begin(), ids.end());
            return;
        }
        std::unordered_set<std::string> present(n.trackIDs.begin(), n.trackIDs.end());
        for (const auto& id : ids) {
            if (present.insert(id).second) n.trackIDs.push_back(id);
        }
    });
}

bool LibraryStore::addingDuplicates(const std::vector<std::string>& ids, const std::string& nodeID) const {
    const PlaylistNode* n = node(nodeID);
    if (n == nullptr || n->kind != PlaylistNode::Kind::playlist) return false;
    std::unordered_set<std::string> present(n->trackIDs.begin(), n->trackIDs.end());
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return present.count(id) != 0; });
}

void LibraryStore::removeTracks(const std::set<std::string>& ids, const std::string& nodeID) {
    update(nodeID, [&](PlaylistNode& n) {
        std::erase_if(n.trackIDs, [&](const std::string& t) { return ids.count(t) != 0; });
    });
}

namespace {

// Moves the entries at the offsets (ascending) as one run so that they land before the entry
// that stood at the destination. Offsets outside the list are ignored.
template <class T>
void moveRun(std::vector<T>& list, const std::set<int64_t>& offsets, int64_t destination) {
    std::vector<T> moving;
    std::vector<T> staying;
    int64_t below = 0;
    const int64_t count = int64_t(list.size());
    std::vector<bool> take(list.size(), false);
    for (const int64_t o : offsets) {
        if (o < 0 || o >= count) continue;
        take[size_t(o)] = true;
        if (o < destination) ++below;
    }
    for (size_t i = 0; i < list.size(); ++i) (take[i] ? moving : staying).push_back(std::move(list[i]));
    if (moving.empty()) {
        list = std::move(staying);
        return;
    }
    const int64_t at = std::clamp<int64_t>(destination - below, 0, int64_t(staying.size()));
    staying.insert(staying.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(moving.begin()),
                   std::make_move_iterator(moving.end()));
    list = std::move(staying);
}

}  // namespace

void LibraryStore::moveTracks(const std::string& nodeID, const std::set<int64_t>& offsets, int64_t destination) {
    update(nodeID, [&](PlaylistNode& n) { moveRun(n.trackIDs, offsets, destination); });
}

void LibraryStore::moveInTagList(const std::set<int64_t>& from, int64_t to) {
    unreadValues.erase("tagList");
    moveRun(tagList, from, to);
}

}  // namespace sorvane
