#pragma once
// The playlist tree of an imported crateline XML library.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct CratelineLibrary {
    struct Playlist {
        std::string id;  // the node's path: the parent's path + "/" + name
        std::string name;
        bool isFolder = false;
        std::vector<std::string> trackIDs;
        std::optional<std::vector<std::shared_ptr<Playlist>>> children;  // present exactly for folders
    };
};

}  // namespace sorvane
