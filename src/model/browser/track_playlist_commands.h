#pragma once
// The menu bar's Track and Playlist menus: their entries, when each is enabled and what it does,
// worked out afresh each time a menu opens from the model and the main browser list. A track
// entry acts on the main list's selected rows (or the browser's selected track); a playlist entry
// on the playlist the main list shows. Each entry reaches the same library action as the
// context menus. Also the keyboard's palette and bold-text functions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app/menu_item.h"

namespace sorvane {

class AppModel;
class BrowserPane;
struct PlaylistNode;

struct TrackPlaylistCommands {
    static constexpr int64_t addToPlaylistID = 16640;  // what the lock is asked about an add

    static std::vector<MenuItem> trackMenu(AppModel& model, BrowserPane* main);
    static std::vector<MenuItem> playlistMenu(AppModel& model, BrowserPane* main);
    // By our command name; an unknown or absent one is disabled and does nothing.
    static bool enabled(AppModel& model, BrowserPane* main, std::string_view command);
    static void run(AppModel& model, BrowserPane* main, std::string_view command);

    // The main list's selected files in list order; without any, the browser's selected track.
    static std::vector<std::filesystem::path> selectedListURLs(AppModel& model, BrowserPane* main);
    // The node the main list shows, when it shows one of the playlist tree.
    static const PlaylistNode* shownNode(AppModel& model, BrowserPane* main);
    // Stores the shown playlist's track order as the main list shows it.
    static void renumberTrackOrder(AppModel& model, BrowserPane* main);
};

// The keyboard's browser functions: the palette (show, bank, open a slot's playlist, add to it)
// and bold browser text. True for every one of its names, on key down and up.
struct KeyboardBrowser {
    static bool handle(AppModel& model, BrowserPane* main, std::string_view function, bool down);
};

}  // namespace sorvane
