#include "control/desks/crateline_menus.h"

namespace sorvane {

const std::vector<CratelineMenus::Item>& CratelineMenus::track() {
    static const std::vector<Item> items{
        {16399, "Import To Collection", "importToCollection"},
        {16384, "Analyze Track", "analyzeTrack"},
        {16402, "Analysis Lock On", "analysisLockOn"},
        {16403, "Analysis Lock Off", "analysisLockOff"},
        {0, "Add To Playlist", "addToPlaylist"},
        {16387, "Reload Tag", "reloadTag"},
        {16395, "Remove From Collection", "removeFromCollection"},
        {16397, "Show in Finder", "showInFinder"},
        {16404, "Auto Relocate", "autoRelocate"},
        {16398, "Relocate", "relocate"},
    };
    return items;
}

const std::vector<CratelineMenus::Item>& CratelineMenus::playlist() {
    static const std::vector<Item> items{
        {20489, "Import Playlist", "importPlaylist"},
        {20490, "Create New Playlist", "newPlaylist"},
        {20491, "Create New Intelligent Playlist", "newSmartPlaylist"},
        {20492, "Create New Folder", "newFolder"},
        {20484, "Delete Playlist", "deletePlaylist"},
        {20493, "Sort Items", "sortItems"},
        {20494, "Renumber Track Order", "renumberTrackOrder"},
        {20485, "Export Playlist (txt)", "exportTxt"},
        {20486, "Export Playlist (m3u8)", "exportM3u8"},
    };
    return items;
}

std::vector<CratelineMenus::Item> CratelineMenus::wired(const std::vector<Item>& items) {
    std::vector<Item> out;
    for (const auto& i : items)
        if (i.command) out.push_back(i);
    return out;
}

}  // namespace sorvane
