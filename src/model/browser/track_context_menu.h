#pragma once
// The context menu of a track list: what it holds for the chosen rows of a pane, and what each
// item does. Protected edits ask the library-protection rules first and only show the refusal.
// The items hold the model weakly: once it is gone they refuse instead of acting unchecked.
#include <set>
#include <string>
#include <vector>

#include "library/store/playlist_node.h"
#include "model/app/menu_item.h"

namespace sorvane {

class AppModel;
class BrowserPane;

struct TrackContextMenu {
    // Empty when no row of the pane has one of the ids.
    static std::vector<MenuItem> build(AppModel& model, BrowserPane& pane, const std::set<std::string>& ids);
    // Every plain playlist of a tree level and the folders below it, depth first.
    static std::vector<const PlaylistNode*> playlists(const std::vector<PlaylistNode>& nodes);
};

}  // namespace sorvane
