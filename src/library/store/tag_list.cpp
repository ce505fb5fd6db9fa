// The tag list and the playlist palette of the library value.
#include <algorithm>
#include <unordered_set>

#include "library/store/library_store.h"
#include "platform/hashing.h"

namespace sorvane {

LibraryStore::TagListAdd LibraryStore::addToTagList(const std::vector<std::string>& ids) {
    TagListAdd r;
    std::unordered_set<std::string> present(tagList.begin(), tagList.end());
    for (const auto& id : ids) {
        if (tracks.find(id) == tracks.end()) continue;
        if (present.count(id) != 0) {
            ++r.already;
        } else if (int64_t(tagList.size()) >= tagListLimit) {
            ++r.refused;
        } else {
            tagList.push_back(id);
            present.insert(id);
            ++r.added;
            unreadValues.erase("tagList");
        }
    }
    return r;
}

void LibraryStore::removeFromTagList(const std::set<std::string>& ids) {
    unreadValues.erase("tagList");
    std::erase_if(tagList, [&](const std::string& t) { return ids.count(t) != 0; });
}

std::optional<std::string> LibraryStore::saveTagListAsPlaylist(const std::string& name) {
    if (tagList.empty()) return std::nullopt;
    PlaylistNode node(name, PlaylistNode::Kind::playlist, tagList, std::nullopt, makeUUID());
    playlists.push_back(node);
    return node.id;
}

std::optional<int64_t> LibraryStore::paletteSlot(int64_t bank, int64_t list) {
    if (bank < 0 || bank >= paletteBanks || list < 0 || list >= paletteListsPerBank) return std::nullopt;
    return bank * paletteListsPerBank + list;
}

std::array<int64_t, 4> LibraryStore::paletteSlotsShown() const {
    const int64_t b = std::clamp<int64_t>(paletteBank, 0, paletteBanks - 1);
    return {4 * b, 4 * b + 1, 4 * b + 2, 4 * b + 3};
}

void LibraryStore::selectPaletteBank(int64_t bank) {
    if (bank < 0 || bank >= paletteBanks) return;
    paletteBank = bank;
    unreadValues.erase("paletteBank");
}

void LibraryStore::movePaletteList(int64_t from, int64_t to) {
    const int64_t n = int64_t(palette.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
    if (from / 4 != to / 4) return;
    const int64_t first = (from / 4) * 4;
    if (first + 4 > n) return;
    std::vector<std::optional<std::string>> bank(palette.begin() + first, palette.begin() + first + 4);
    auto moving = bank[size_t(from - first)];
    bank.erase(bank.begin() + (from - first));
    bank.insert(bank.begin() + (to - first), std::move(moving));
    std::copy(bank.begin(), bank.end(), palette.begin() + first);
}

std::optional<std::string> LibraryStore::palettePlaylist(int64_t slot) const {
    if (slot < 1 || slot > 4) return std::nullopt;
    const int64_t index = paletteSlotsShown()[size_t(slot - 1)];
    if (index < 0 || index >= int64_t(palette.size())) return std::nullopt;
    const auto& entry = palette[size_t(index)];
    if (!entry || node(*entry) == nullptr) return std::nullopt;
    return entry;
}

}  // namespace sorvane
