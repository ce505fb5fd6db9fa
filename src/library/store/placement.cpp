// Where new items go in the playlist tree, same-name handling, automix lists and renumbering.
#include <algorithm>

#include "library/store/automix_list_save.h"
#include "library/store/library_store.h"
#include "platform/hashing.h"

namespace sorvane {

namespace {

bool locate(const std::vector<PlaylistNode>& level, std::string_view id, const std::optional<std::string>& parent,
            LibraryStore::NewItemPlace& out) {
    for (size_t i = 0; i < level.size(); ++i) {
        const auto& n = level[i];
        if (n.id == id) {
            out = {parent, int64_t(i)};
            return true;
        }
        if (n.children && locate(*n.children, id, n.id, out)) return true;
    }
    return false;
}

bool isFolderOutside(const LibraryStore& s, const std::string& id, const std::string& target) {
    const PlaylistNode* t = s.node(target);
    if (t == nullptr || t->kind != PlaylistNode::Kind::folder) return false;
    const PlaylistNode* n = s.node(id);
    const auto below = n->allIDs();
    return std::find(below.begin(), below.end(), target) == below.end();
}

}  // namespace

const char* LibraryStore::sameNameActionText(SameNameAction a) {
    switch (a) {
        case SameNameAction::move: return "move";
        case SameNameAction::copy: return "copy";
        case SameNameAction::exportItems: return "export";
        case SameNameAction::importItems: return "import";
    }
    return "move";
}

std::optional<LibraryStore::NewItemPlace> LibraryStore::location(std::string_view id) const {
    NewItemPlace place;
    if (locate(playlists, id, std::nullopt, place)) return place;
    return std::nullopt;
}

LibraryStore::NewItemPlace LibraryStore::newItemPlace(const std::optional<std::string>& selected) const {
    if (!selected) return {std::nullopt, 0};
    const PlaylistNode* n = node(*selected);
    if (n == nullptr) return {std::nullopt, 0};
    if (n->kind == PlaylistNode::Kind::folder) return {n->id, 0};
    const auto place = location(*selected);
    if (!place) return {std::nullopt, 0};
    return {place->parent, place->index + 1};
}

std::string LibraryStore::add(const PlaylistNode& n, const NewItemPlace& place) {
    if (place.parent) {
        const PlaylistNode* parent = node(*place.parent);
        if (parent != nullptr && parent->kind == PlaylistNode::Kind::folder) {
            bool done = false;
            update(*place.parent, [&](PlaylistNode& folder) {
                if (done) return;  // identifiers are unique; insert once all the same
                if (!folder.children) folder.children.emplace();
                const int64_t at = std::clamp<int64_t>(place.index, 0, int64_t(folder.children->size()));
                folder.children->insert(folder.children->begin() + at, n);
                done = true;
            });
            return n.id;
        }
        playlists.push_back(n);
        return n.id;
    }
    const int64_t at = std::clamp<int64_t>(place.index, 0, int64_t(playlists.size()));
    playlists.insert(playlists.begin() + at, n);
    return n.id;
}

std::optional<std::string> LibraryStore::sameNameList(const std::string& name, const std::optional<std::string>& parent,
                                                      const std::optional<std::string>& excluding) const {
    const std::vector<PlaylistNode>* list = &playlists;
    static const std::vector<PlaylistNode> none;
    if (parent) {
        const PlaylistNode* p = node(*parent);
        list = (p != nullptr && p->children) ? &*p->children : &none;
    }
    for (const auto& n : *list) {
        if (n.name == name && (!excluding || n.id != *excluding)) return n.id;
    }
    return std::nullopt;
}

bool LibraryStore::canMove(const std::string& id, const std::optional<std::string>& into) const {
    if (node(id) == nullptr) return false;
    if (!into) return true;
    return isFolderOutside(*this, id, *into);
}

bool LibraryStore::moveReplacing(const std::string& id, const std::optional<std::string>& into) {
    if (!canMove(id, into)) return false;
    const std::string name = node(id)->name;
    if (auto other = sameNameList(name, into, id)) {
        // A same-named folder that holds the moved node (playlist "House" in folder "House",
        // moved to the top level) cannot be replaced: deleting it would delete the node too.
        const auto below = node(*other)->allIDs();
        if (std::find(below.begin(), below.end(), id) != below.end()) return false;
        deleteNode(*other);
    }
    move(id, into, std::nullopt);
    return true;
}

std::optional<std::string> LibraryStore::copyHistoryReplacing(const std::string& day, const std::string& name) {
    const bool known = std::any_of(histories.begin(), histories.end(), [&](const History& h) { return h.day == day; });
    if (!known) return std::nullopt;
    const auto existing = std::find_if(playlists.begin(), playlists.end(),
                                       [&](const PlaylistNode& n) { return n.name == name; });
    if (existing != playlists.end()) deleteNode(std::string(existing->id));
    return copyHistoryToPlaylist(day, name);
}

std::string AutomixListSave::name(const std::string& base, const std::vector<std::string>& taken) {
    auto isTaken = [&](const std::string& s) { return std::find(taken.begin(), taken.end(), s) != taken.end(); };
    if (!isTaken(base)) return base;
    for (int64_t k = 1;; ++k) {
        std::string candidate = base + " (" + std::to_string(k) + ")";
        if (!isTaken(candidate)) return candidate;
    }
}

std::string LibraryStore::saveAutomixList(const std::vector<std::filesystem::path>& files, const std::string& base) {
    std::vector<std::string> taken;
    for (const auto& n : playlists) taken.push_back(n.name);
    const std::string name = AutomixListSave::name(base, taken);
    PathIndex index = pathIndex();
    std::vector<std::string> ids;
    ids.reserve(files.size());
    for (const auto& f : files) ids.push_back(ensureTrack(f, index, std::nullopt, true));
    PlaylistNode n(name, PlaylistNode::Kind::playlist, std::move(ids), std::nullopt, makeUUID());
    playlists.push_back(n);
    return n.id;
}

std::vector<std::string> LibraryStore::renumberedTrackOrder(const std::vector<std::string>& stored,
                                                            const std::vector<std::string>& shown) {
    std::vector<std::string> out = shown;
    const std::set<std::string> seen(shown.begin(), shown.end());
    for (const auto& id : stored) {
        if (seen.count(id) == 0) out.push_back(id);
    }
    return out;
}

void LibraryStore::renumberTrackOrder(const std::string& id, const std::vector<std::string>& shown) {
    const PlaylistNode* n = node(id);
    if (n == nullptr || n->kind != PlaylistNode::Kind::playlist) return;
    auto order = renumberedTrackOrder(n->trackIDs, shown);
    if (order.size() < 2) return;
    update(id, [&](PlaylistNode& p) { p.trackIDs = order; });
}

int64_t LibraryStore::intelligentPlaylistCount() const {
    int64_t count = 0;
    for (const auto& n : playlists) count += int64_t(n.smartNodes().size());
    return count;
}

}  // namespace sorvane
