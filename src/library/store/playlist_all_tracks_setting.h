#pragma once
// The setting that shows every track of a playlist folder.
#include "library/store/library_tree.h"

namespace sorvane {

class Defaults;

struct PlaylistAllTracksSetting {
    static constexpr const char* key = "showPlaylistAllTracks";
    static constexpr bool cratelineDefault = true;

    // The stored boolean, or true when the key is missing or holds something else.
    static bool load(const Defaults& defaults);
    static LibraryTree::Inputs applied(bool value, LibraryTree::Inputs inputs) {
        inputs.playlistsAllTracks = value;
        return inputs;
    }
};

}  // namespace sorvane
