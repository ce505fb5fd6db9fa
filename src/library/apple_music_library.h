#pragma once
// The Apple Music library as the browser reads it: its playlists and their folder structure.
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct AppleMusicLibrary {
    struct Playlist {
        std::string id;  // "Playlist Persistent ID"
        std::string name;
        bool isFolder = false;
        std::optional<std::string> parentID;  // "Parent Persistent ID"; absent at the top level
        std::vector<std::string> trackIDs;
        bool isSmart = false;
        bool operator==(const Playlist&) const = default;
    };
    std::vector<Playlist> playlists;

    bool operator==(const AppleMusicLibrary&) const = default;
    // The playlists whose parent is the given one (absent: the top level), in library order.
    std::vector<const Playlist*> children(const std::optional<std::string>& parent) const {
        std::vector<const Playlist*> out;
        for (const auto& p : playlists) {
            if (p.parentID == parent) out.push_back(&p);
        }
        return out;
    }
};

}  // namespace sorvane
