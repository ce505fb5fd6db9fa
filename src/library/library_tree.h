#pragma once
// Inputs of the sidebar tree; the browsing model adds its fields here.
namespace sorvane {

struct LibraryTree {
    struct Inputs {
        bool playlistsAllTracks = true;  // the "showPlaylistAllTracks" choice
        bool operator==(const Inputs&) const = default;
    };
};

}  // namespace sorvane
