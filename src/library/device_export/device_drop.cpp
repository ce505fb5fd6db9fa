#include "library/device_export/device_drop.h"

#include <algorithm>

#include "library/device_export/device_browse.h"
#include "library/interchange/collection_import.h"
#include "library/store/library_store.h"
#include "platform/hashing.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> dropComponents(const fs::path& p) {
    std::error_code ec;
    auto real = fs::weakly_canonical(p, ec);
    if (ec) real = p;
    std::vector<std::string> parts;
    for (const auto& c : real)
        if (c != "/" && !c.empty()) parts.push_back(toNFC(c.string()));
    return parts;
}

}  // namespace

std::string DeviceDrop::sourceKey(const fs::path& file) { return LibraryStore::pathKey(file); }

DeviceDrop::Split DeviceDrop::split(const std::vector<fs::path>& dropped) {
    Split s;
    for (const auto& url : dropped) {
        std::error_code ec;
        const auto status = fs::status(url, ec);
        if (ec || !fs::exists(status)) continue;
        if (fs::is_directory(status)) {
            if (!CollectionImport::files({url}).empty()) s.folders.push_back(url);
        } else if (CollectionImport::isAudio(url)) {
            s.files.push_back(url);
        }
    }
    return s;
}

DeviceDrop::FolderPlaylist DeviceDrop::playlist(const fs::path& folder) {
    FolderPlaylist out;
    out.files = CollectionImport::files({folder});
    out.node.sourceID = "folder:" + makeUUID();
    fs::path f = folder;
    if (f.filename().empty()) f = f.parent_path();
    out.node.name = f.filename().string();
    for (const auto& file : out.files) out.node.trackKeys.push_back(sourceKey(file));
    return out;
}

DeviceExporter::AppendResult DeviceExporter::append(const Append& a, const std::map<std::string, uint32_t>& idOf,
                                                    Manifest& manifest) {
    AppendResult r;
    auto it = std::find_if(manifest.playlists.begin(), manifest.playlists.end(), [&](const ManifestPlaylist& p) {
        return p.playlist.id == a.playlistID && !p.playlist.isFolder;
    });
    if (it == manifest.playlists.end()) {
        r.playlistMissing = true;
        return r;
    }
    auto& ids = it->playlist.trackIDs;
    for (const auto& key : a.trackKeys) {
        const auto found = idOf.find(key);
        if (found == idOf.end()) continue;
        if (a.skipDuplicates && std::find(ids.begin(), ids.end(), found->second) != ids.end()) ++r.duplicatesSkipped;
        else if (ids.size() < devicePlaylistTrackLimit) {
            ids.push_back(found->second);
            ++r.added;
        } else {
            ++r.overLimit;
        }
    }
    return r;
}

std::optional<uint32_t> DeviceExporter::topPlaylist(const std::string& name, const Path& root) {
    const auto read = readManifest(root);
    if (!read.manifest) return std::nullopt;
    const auto wanted = toNFC(name);
    for (const auto& p : read.manifest->playlists)
        if (p.playlist.parentID == 0 && !p.playlist.isFolder && toNFC(p.playlist.name) == wanted) return p.playlist.id;
    return std::nullopt;
}

int64_t DeviceExporter::duplicateCount(const Path& root, uint32_t playlistID, const std::vector<std::string>& keys) {
    const auto read = readManifest(root);
    if (!read.manifest) return 0;
    const auto& m = *read.manifest;
    auto it = std::find_if(m.playlists.begin(), m.playlists.end(),
                           [&](const ManifestPlaylist& p) { return p.playlist.id == playlistID; });
    if (it == m.playlists.end()) return 0;
    int64_t count = 0;
    for (const auto& key : keys)
        if (auto t = m.tracks.find(key); t != m.tracks.end())
            if (std::find(it->playlist.trackIDs.begin(), it->playlist.trackIDs.end(), t->second.track.id) !=
                it->playlist.trackIDs.end())
                ++count;
    return count;
}

bool DeviceAutoReExport::isChild(const Path& child, const Path& parent) {
    const auto c = dropComponents(child), p = dropComponents(parent);
    if (p.size() >= c.size()) return false;
    return std::equal(p.begin(), p.end(), c.begin());
}

bool DeviceAutoReExport::holds(const Path& root, const Path& file) {
    const auto r = dropComponents(root), f = dropComponents(file);
    if (r.size() >= f.size() || !std::equal(r.begin(), r.end(), f.begin())) return false;
    std::string onMedium;
    for (size_t i = r.size(); i < f.size(); ++i) onMedium += "/" + f[i];
    if (const auto contents = DeviceBrowse::read(root))
        for (const auto& t : contents->tracks)
            if (t.folderPath == onMedium) return true;
    const auto read = DeviceExporter::readManifest(root);
    if (!read.manifest) return false;
    return read.manifest->tracks.contains(DeviceDrop::sourceKey(file));
}

DeviceAutoReExport::Plan DeviceAutoReExport::plan(const std::vector<Path>& imported, const std::vector<Path>& drives,
                                                  const std::function<bool(const Path&, const Path&)>& holds) {
    Plan plan;
    for (const auto& drive : drives) {
        std::vector<Path> kept;
        for (const auto& file : imported)
            if (file.string().starts_with("/") && isChild(file, drive) && !holds(drive, file)) kept.push_back(file);
        if (!kept.empty()) plan.emplace_back(drive, std::move(kept));
    }
    return plan;
}

}  // namespace sorvane
