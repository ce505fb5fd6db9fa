// Small edits of the library value offered from menus: rename refusal, folder sorting, play counts,
// hot-cue auto-load and copies of related-track conditions.
#include <algorithm>

#include "library/store/icu_collator.h"
#include "library/store/library_store.h"
#include "platform/hashing.h"

namespace sorvane {

namespace {

// Names of the other nodes at the level that holds the identifier (depth first).
std::optional<std::vector<std::string>> siblingNames(const std::vector<PlaylistNode>& level, const std::string& id) {
    for (const auto& n : level) {
        if (n.id != id) continue;
        std::vector<std::string> names;
        for (const auto& m : level) {
            if (&m != &n) names.push_back(m.name);
        }
        return names;
    }
    for (const auto& n : level) {
        if (!n.children) continue;
        if (auto r = siblingNames(*n.children, id)) return r;
    }
    return std::nullopt;
}

}  // namespace

bool LibraryStore::renameRefused(const std::string& id, const std::string& name) const {
    const auto names = siblingNames(playlists, id);
    if (!names) return false;
    return std::find(names->begin(), names->end(), name) != names->end();
}

void LibraryStore::sortItems(const std::string& folderID, const ICUCollator& collator) {
    update(folderID, [&](PlaylistNode& n) {
        if (n.kind != PlaylistNode::Kind::folder || !n.children || n.children->size() < 2) return;
        std::vector<std::pair<std::string, PlaylistNode>> keyed;
        keyed.reserve(n.children->size());
        for (auto& c : *n.children) keyed.emplace_back(collator.sortKey(c.name), std::move(c));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return ICUCollator::compare(a.first, b.first) < 0;
        });
        n.children->clear();
        for (auto& [key, c] : keyed) n.children->push_back(std::move(c));
    });
}

void LibraryStore::resetPlayCount(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        if (const auto t = tracks.find(id); t != tracks.end()) t->second.playCount = 0;
    }
}

void LibraryStore::setHotCueAutoLoad(const std::vector<std::string>& ids, bool on) {
    for (const auto& id : ids) {
        const auto t = tracks.find(id);
        if (t == tracks.end()) continue;
        if (on) t->second.edit.hotCueAutoLoad = true;
        else t->second.edit.hotCueAutoLoad.reset();
    }
}

std::string LibraryStore::copyName(const std::string& name, const std::string& copyWord,
                                   const std::vector<std::string>& taken) {
    const std::string base = name + " " + copyWord;
    auto isTaken = [&](const std::string& s) { return std::find(taken.begin(), taken.end(), s) != taken.end(); };
    if (!isTaken(base)) return base;
    for (int64_t k = 1;; ++k) {
        std::string candidate = base + " (" + std::to_string(k) + ")";
        if (!isTaken(candidate)) return candidate;
    }
}

std::optional<std::string> LibraryStore::copyRelatedCondition(const std::string& id, const std::string& copyWord) {
    const auto source = std::find_if(relatedConditions.begin(), relatedConditions.end(),
                                     [&](const RelatedCondition& c) { return c.id == id; });
    if (source == relatedConditions.end()) return std::nullopt;
    std::vector<std::string> taken;
    for (const auto& c : relatedConditions) {
        if (c.folder == source->folder) taken.push_back(c.name);
    }
    for (const auto& f : relatedFolders) {
        if (f.parent == source->folder) taken.push_back(f.name);
    }
    RelatedCondition copy = *source;
    copy.id = makeUUID();
    copy.name = copyName(source->name, copyWord, taken);
    const std::string newID = copy.id;
    relatedConditions.insert(source + 1, std::move(copy));
    return newID;
}

}  // namespace sorvane
