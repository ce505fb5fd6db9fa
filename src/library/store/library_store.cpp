#include "library/store/library_store.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "library/store/json_cursor.h"
#include "platform/hashing.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

bool LibraryStore::operator==(const LibraryStore& o) const {
    return version == o.version && tracks == o.tracks && playlists == o.playlists && histories == o.histories &&
           myTagCategories == o.myTagCategories && palette == o.palette && paletteBank == o.paletteBank &&
           tagList == o.tagList && relocateFolders == o.relocateFolders && appleMusicLibrary == o.appleMusicLibrary &&
           relatedConditions == o.relatedConditions && relatedFolders == o.relatedFolders &&
           matchingPairs == o.matchingPairs && relatedPresetsMade == o.relatedPresetsMade &&
           samplerInfo == o.samplerInfo;
}

std::string LibraryStore::standardizedPath(const fs::path& file) {
    // Relative paths are taken from the current folder; the standardiser does that without
    // throwing when the current folder is gone.
    const std::string p = file.string();
    return paths::standardized(p.empty() ? std::string(".") : p);
}

std::string LibraryStore::pathKey(const fs::path& file) {
    std::string path = standardizedPath(file);
    // ASCII text is already in Normalization Form C; most paths are, so skip the normaliser.
    const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return path;
    // A Linux file name need not be UTF-8. The normaliser would turn each invalid byte into
    // U+FFFD, so files whose names differ only there would share one track: such a path is its
    // own key, byte for byte.
    return isValidUTF8(path) ? toNFC(path) : path;
}

std::string StoredTrack::pathKey() const { return LibraryStore::pathKey(fs::path(path)); }

PathIndex LibraryStore::pathIndex() const {
    PathIndex index;
    index.reserve(tracks.size());
    // When two tracks share a key the first in identifier order is kept.
    for (const auto& [id, track] : tracks) index.emplace(track.pathKey(), id);
    return index;
}

std::string LibraryStore::ensureTrack(const fs::path& file, PathIndex& index, std::optional<double> added,
                                      bool inCollection) {
    const std::string key = pathKey(file);
    if (const auto hit = index.find(key); hit != index.end()) {
        if (const auto t = tracks.find(hit->second); t != tracks.end()) {
            if (inCollection) {
                t->second.inCollection = true;
                t->second.removed = false;
            }
            return t->first;
        }
    }
    StoredTrack track;
    track.id = makeUUID();
    track.path = standardizedPath(file);
    track.inCollection = inCollection;
    track.removed = false;
    // A date the library file cannot hold (not finite) is taken as now.
    track.added = added && std::isfinite(*added) ? *added : nowReferenceSeconds();
    std::error_code ec;
    const auto size = fs::file_size(track.path, ec);
    if (!ec && size <= uint64_t(INT64_MAX)) track.size = static_cast<int64_t>(size);
    const std::string id = track.id;
    tracks[id] = std::move(track);
    index[key] = id;
    return id;
}

std::optional<std::string> LibraryStore::trackID(const fs::path& file) const {
    const std::string key = pathKey(file);
    for (const auto& [id, track] : tracks) {
        if (track.pathKey() == key) return id;
    }
    return std::nullopt;
}

void LibraryStore::relocate(const std::string& trackID, const fs::path& file) {
    const auto t = tracks.find(trackID);
    if (t == tracks.end()) return;
    // Relocation, like the relocation search, takes only UTF-8 paths (the track stays as it was);
    // tracks made from other paths are still stored byte for byte.
    std::string path = standardizedPath(file);
    if (!isValidUTF8(path)) return;
    t->second.path = std::move(path);
}

bool LibraryStore::makeRelatedPresetsOnce(const std::vector<RelatedCondition>& presets) {
    if (relatedPresetsMade) return false;
    relatedPresetsMade = true;
    for (const auto& p : presets) {
        bool present = false;
        for (const auto& c : relatedConditions) present = present || c.id == p.id;
        if (!present) relatedConditions.push_back(p);
    }
    return true;
}

}  // namespace sorvane
