#pragma once
// Default column sets of the track lists, column widths, and two small list rules.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/browse/browser_source.h"
#include "library/store/playlist_node.h"

namespace sorvane {

struct LibraryStore;

enum class ListColumnSet { collection, intelligent, ordered, appleAll, applePlaylist, xmlAll, xmlPlaylist, folder };

struct ListColumnSets {
    static constexpr std::array<ListColumnSet, 8> allCases = {
        ListColumnSet::collection, ListColumnSet::intelligent,   ListColumnSet::ordered, ListColumnSet::appleAll,
        ListColumnSet::applePlaylist, ListColumnSet::xmlAll,     ListColumnSet::xmlPlaylist, ListColumnSet::folder};
    static std::string_view name(ListColumnSet s);
    static std::optional<ListColumnSet> fromName(std::string_view name);

    using NodeKindLookup = std::function<std::optional<PlaylistNode::Kind>(const std::string& id)>;
    static ListColumnSet of(const BrowserSource& source, const NodeKindLookup& nodeKind);

    // Column number → the system's column identifier (36 entries).
    static const std::map<int64_t, std::string>& sorvaneColumn();
    // Those identifiers in code point order.
    static const std::vector<std::string>& sorvaneColumns();

    struct Entry {
        int64_t id = 0;
        int64_t flags = 0;  // bit 0: shown by default
        bool operator==(const Entry&) const = default;
    };
    static const std::vector<Entry>& table(ListColumnSet set);
    struct Column {
        int64_t id = 0;
        bool visible = false;
        bool operator==(const Column&) const = default;
    };
    // The preview cell (68) shows only in the main list.
    static std::vector<Column> columns(ListColumnSet set, bool mainList);
    static std::map<std::string, bool> sorvaneVisibility(ListColumnSet set, bool mainList);
};

struct ListColumnWidth {
    int64_t width = 0;
    int64_t minimum = 0;
    std::optional<int64_t> maximum;
    bool operator==(const ListColumnWidth&) const = default;

    static const std::map<int64_t, ListColumnWidth>& crateline();
    static std::optional<ListColumnWidth> sorvane(std::string_view identifier);
};

struct PlaylistTrackCountSetting {
    static constexpr const char* key = "showPlaylistTrackNum";
    static constexpr bool cratelineDefault = true;
    static std::string text(int64_t count, bool shown) { return shown ? std::to_string(count) : std::string(); }
};

// Renaming a MyTag to a name another tag of its own category already has is refused
// (`LibraryStore.myTagRenameRefused`).
bool myTagRenameRefused(const LibraryStore& store, const std::string& id, const std::string& name);

}  // namespace sorvane
