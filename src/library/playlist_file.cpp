#include "library/playlist_file.h"

#include <algorithm>
#include <optional>

namespace sorvane {

std::vector<int64_t> PlaylistFile::txtColumnIDs(const std::vector<int64_t>& ids) {
    std::vector<int64_t> kept;
    std::optional<size_t> marker;  // entries kept when the last 63 was seen
    for (const int64_t id : ids) {
        switch (id) {
            case 20: case 58: case 61: case 65: case 66: case 68: case 73: case 74: case 75: continue;
            case 63: marker = kept.size(); continue;
            default: kept.push_back(id);
        }
    }
    if (marker) {
        size_t at = *marker;
        for (const int64_t id : {21, 22, 29, 34}) {
            const auto it = std::find(kept.begin(), kept.end(), id);
            if (it == kept.end()) continue;
            if (size_t(it - kept.begin()) < at) --at;
            kept.erase(it);
        }
        at = std::min(at, kept.size());
        kept.insert(kept.begin() + std::ptrdiff_t(at), {21, 22, 29, 34});
    }
    return kept;
}

std::vector<LibraryColumn> PlaylistFile::txtColumns(const std::vector<LibraryColumn>& columns) {
    std::vector<int64_t> ids;
    for (const auto c : columns) ids.push_back(cratelineID(c));
    std::vector<LibraryColumn> out;
    for (const int64_t id : txtColumnIDs(ids)) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](LibraryColumn c) { return cratelineID(c) == id; });
        if (it != columns.end()) out.push_back(*it);
    }
    return out;
}

}  // namespace sorvane
