#pragma once
// What the sidebar's rows do: the playlist and history rows' menus, drops on a playlist or the
// collection row, the playlists header's menu, the playlist exports and the tree's root rows as
// the keyboard and controllers walk them. Main thread.
//
// Every tree edit asks the library-protection rules first; with the model gone it is refused,
// never let through unchecked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/browser_drop.h"
#include "library/browse/library_tree_rows.h"
#include "library/browse/track_record.h"
#include "library/store/library_column.h"
#include "library/store/playlist_node.h"
#include "model/app/menu_item.h"

namespace sorvane {

class AppModel;
class BrowserPane;

struct PlaylistExport {
    // The columns a text export carries: the columns the user shows in the track table (those
    // never chosen as the collection shows them by default), in catalogue order, without the
    // hot-cue column.
    static std::vector<LibraryColumn> visibleExportColumns();
    // A playlist's rows in its own order, as a pane lists it with no search, filter or sort.
    static std::vector<TrackRecord> records(AppModel& model, const std::string& nodeID);
    // The text export of these records over these columns (keys as the display choices show
    // them, MyTag names sorted and joined with ", ", localised sizes, dates and times).
    static std::string text(AppModel& model, const std::vector<TrackRecord>& records,
                            const std::vector<LibraryColumn>& columns);
    // Asks where to save and writes, through the library's export. An M3U8 of a smart playlist
    // that the main pane shows takes that pane's rows in the order shown there.
    static void run(AppModel& model, const PlaylistNode& node, bool m3u8, const BrowserPane* mainPane,
                    const std::vector<LibraryColumn>& columns = visibleExportColumns());
};

struct SidebarActions {
    // The context menu of a playlist, smart playlist or folder row.
    static std::vector<MenuItem> playlistMenu(AppModel& model, const PlaylistNode& node, const BrowserPane* mainPane);
    // The context menu of a history day.
    static std::vector<MenuItem> historyMenu(AppModel& model, const std::string& day);
    // The playlists header's "+" menu: new playlist (then shown in `mainPane`), new folder, new
    // smart playlist, import of a playlist file.
    static std::vector<MenuItem> newMenu(AppModel& model, BrowserPane& mainPane);

    // The browser toolbar's import menu (tracks, a folder, a folder as a playlist, a playlist
    // file, a crateline XML library, the Apple Music library, the library folder) and library
    // menu (backup, restore, the crateline XML export and its beat grids, missing files, the
    // relocation folders, played-track marks). `showRelocateFolders` shows the relocation-folders
    // sheet, which the browser panel owns.
    static std::vector<MenuItem> importMenu(AppModel& model);
    static std::vector<MenuItem> libraryMenu(AppModel& model, BrowserPane& mainPane,
                                             std::function<void()> showRelocateFolders = {});

    // Files dropped on a playlist row: added to a plain playlist; a protected library refuses
    // without a word. True when taken.
    static bool dropOnPlaylist(AppModel& model, const PlaylistNode& node, const std::vector<DropLocation>& urls);
    // Files or folders dropped on the collection row are imported; refused while protected.
    static bool dropOnCollection(AppModel& model, const std::vector<DropLocation>& urls);

    // The context menu of an Apple Music or crateline XML row: its playlist (a folder: the
    // playlists below it) into a new playlist of the library. None for other sources.
    static std::vector<MenuItem> outsideMenu(AppModel& model, const BrowserSource& source);
    // A crateline XML playlist into a new top-level playlist of its name; duplicates are asked
    // about as any addition. The new playlist's identity, or none when the XML has no such list.
    static std::optional<std::string> importCratelinePlaylist(AppModel& model, const std::string& id);

    // The sidebar's root rows, as the tree shows them.
    static std::vector<LibraryTreeRow> roots(AppModel& model);
    // The source `steps` visible rows (open folders included) away from `cursor`; none when
    // no row is there.
    static std::optional<BrowserSource> moved(AppModel& model, const BrowserSource& cursor, int steps);
};

}  // namespace sorvane
