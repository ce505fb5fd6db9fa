#pragma once
// What the sub-browser's header shows: its source menu and its title, from the library's playlist
// tree and histories. The sub pane holds the source; choosing an item only sets it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/browser_source.h"

namespace sorvane {

struct LibraryStore;

struct SubBrowserItem {
    enum class Kind { item, section };
    Kind kind = Kind::item;
    std::string label;      // shown as is (already localised)
    BrowserSource source;   // items only
    bool operator==(const SubBrowserItem&) const = default;
};

struct SubBrowserMenuItems {
    // The collection (with the library's track count), a playlists section with every node of the
    // tree indented four spaces per level, a histories section (newest day first) when there is
    // a day, and the Apple Music library when one is read and shown.
    static std::vector<SubBrowserItem> build(const LibraryStore& store, int64_t trackCount, bool hasAppleMusic,
                                             bool appleMusicShown);
    // The header's title for the sub pane's source: a playlist's name (empty once it is gone), a
    // history day's name, the Apple Music title, else the collection with its track count.
    static std::string title(const BrowserSource& source, const LibraryStore& store, int64_t trackCount);
};

}  // namespace sorvane
