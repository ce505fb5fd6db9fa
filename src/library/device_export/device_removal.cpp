// A medium's contents from its manifest, removal of playlists and tracks, the medium's name and
// its colour names.
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "library/device_export/device_exporter.h"
#include "library/device_export/device_pdb.h"
#include "platform/atomic_file.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using RemovalKind = DeviceExporter::ExportError::Kind;

std::span<const uint8_t> removalView(const std::string& bytes) {
    return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// An old database that exists but cannot be read would lose the players' histories: refused.
::sorvane::Result<std::optional<std::string>, DeviceExporter::ExportError> removalOldDatabase(const fs::path& root) {
    const fs::path path = root / DeviceExporter::databasePath;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::optional<std::string>{};
    auto bytes = readFile(path);
    if (!bytes) return fail(DeviceExporter::ExportError::of(RemovalKind::unwritable, path.string()));
    return std::optional<std::string>(std::move(*bytes));
}

// The manifest of an operation that rewrites the medium, refused as the export refuses.
::sorvane::Result<DeviceExporter::Manifest, DeviceExporter::ExportError> removalOpen(const fs::path& root) {
    auto read = DeviceExporter::readManifest(root);
    if (read.state == DeviceExporter::ManifestState::newer)
        return fail(DeviceExporter::ExportError::of(RemovalKind::newerManifest));
    if (!read.manifest) return fail(DeviceExporter::ExportError::of(RemovalKind::foreignLibrary));
    if (auto refused = DeviceExporter::refusal(root, read.manifest)) return fail(*refused);
    return std::move(*read.manifest);
}

::sorvane::Result<Ok, DeviceExporter::ExportError> removalRebuild(const fs::path& root, const DeviceExporter::Manifest& m,
                                                                 const std::optional<std::string>& old,
                                                                 const std::string& date, bool keepOldDate) {
    const auto history = old ? DevicePDB::history(removalView(*old)) : DeviceHistory{};
    std::string exportDate = date;
    if (keepOldDate && old)
        if (auto kept = DevicePDB::propertyDate(removalView(*old)); kept && !kept->empty()) exportDate = *kept;
    const auto report = DevicePDB::build(DeviceExporter::library(m, exportDate), history);
    const fs::path path = root / DeviceExporter::databasePath;
    if (!DeviceExporter::replace(path, report.data))
        return fail(DeviceExporter::ExportError::of(RemovalKind::unwritable, path.string()));
    return Ok{};
}

}  // namespace

bool DeviceExporter::isSorvaneDrive(const Path& root) {
    std::error_code ec;
    return fs::exists(root / manifestPath, ec);
}

std::optional<DeviceExporter::Contents> DeviceExporter::contents(const Path& root) {
    const auto read = readManifest(root);
    if (!read.manifest) return std::nullopt;
    const auto& m = *read.manifest;
    Contents c;
    std::vector<bool> reached(m.playlists.size(), false);
    std::function<void(uint32_t, int)> walk = [&](uint32_t parent, int depth) {
        if (depth >= 64) return;
        std::vector<size_t> level;
        for (size_t i = 0; i < m.playlists.size(); ++i)
            if (m.playlists[i].playlist.parentID == parent && !reached[i]) level.push_back(i);
        std::stable_sort(level.begin(), level.end(), [&](size_t a, size_t b) {
            return m.playlists[a].playlist.sortOrder < m.playlists[b].playlist.sortOrder;
        });
        for (size_t i : level) {
            if (reached[i]) continue;
            reached[i] = true;
            c.playlists.push_back(m.playlists[i].playlist);
            if (m.playlists[i].playlist.isFolder) walk(m.playlists[i].playlist.id, depth + 1);
        }
    };
    walk(0, 0);
    for (size_t i = 0; i < m.playlists.size(); ++i)
        if (!reached[i]) c.playlists.push_back(m.playlists[i].playlist);
    for (const auto& [key, t] : m.tracks) c.tracks.push_back(t.track);
    Collator collator("", Collator::Strength::secondary);
    std::stable_sort(c.tracks.begin(), c.tracks.end(),
                     [&](const DeviceTrack& a, const DeviceTrack& b) { return collator.compare(a.title, b.title) < 0; });
    return c;
}

::sorvane::Result<DeviceExporter::Removal, DeviceExporter::ExportError> DeviceExporter::remove(
    const Path& root, const std::set<uint32_t>& playlistIDs, const std::set<uint32_t>& trackIDs, bool orphanedTracks,
    double date) {
    MediumLock lock(root);
    auto opened = removalOpen(root);
    if (!opened) return fail(opened.error());
    Manifest m = std::move(*opened);
    auto old = removalOldDatabase(root);
    if (!old) return fail(old.error());

    std::set<uint32_t> seen;
    std::deque<uint32_t> work(playlistIDs.begin(), playlistIDs.end());
    while (!work.empty()) {
        const uint32_t id = work.front();
        work.pop_front();
        if (!seen.insert(id).second) continue;
        for (const auto& p : m.playlists)
            if (p.playlist.parentID == id) work.push_back(p.playlist.id);
    }
    std::set<uint32_t> candidates;
    for (const auto& p : m.playlists)
        if (seen.contains(p.playlist.id)) candidates.insert(p.playlist.trackIDs.begin(), p.playlist.trackIDs.end());
    const size_t playlistsBefore = m.playlists.size();
    std::erase_if(m.playlists, [&](const ManifestPlaylist& p) { return seen.contains(p.playlist.id); });
    std::set<uint32_t> gone = trackIDs;
    if (orphanedTracks) {
        std::set<uint32_t> listed;
        for (const auto& p : m.playlists) listed.insert(p.playlist.trackIDs.begin(), p.playlist.trackIDs.end());
        for (uint32_t id : candidates)
            if (!listed.contains(id)) gone.insert(id);
    }
    for (auto& p : m.playlists) std::erase_if(p.playlist.trackIDs, [&](uint32_t id) { return gone.contains(id); });
    std::vector<ManifestTrack> removed;
    for (auto it = m.tracks.begin(); it != m.tracks.end();) {
        if (gone.contains(it->second.track.id)) {
            removed.push_back(std::move(it->second));
            it = m.tracks.erase(it);
        } else {
            ++it;
        }
    }
    std::optional<Bytes> extBytes;
    if (m.exportExtHashes) {
        auto part = myTagPart(m);
        extBytes = DeviceMyTags::extData(part);
        DeviceMyTags::noteExt(*extBytes, part);
        takeMyTagPart(part, m);
    }

    // The database goes first: one with fewer tracks than the manifest still passes the refusal
    // test, while a manifest with fewer tracks than the database would lock the medium out.
    if (auto r = removalRebuild(root, m, *old, dayString(date), false); !r) return fail(r.error());
    if (auto w = writeManifest(root, m); !w) return fail(w.error());
    if (extBytes && !replace(root / extDatabasePath, *extBytes))
        return fail(ExportError::of(ExportError::Kind::unwritable, (root / extDatabasePath).string()));

    std::set<std::string> artworkInUse;
    for (const auto& [key, t] : m.tracks)
        if (t.track.artworkPath) artworkInUse.insert(*t.track.artworkPath);
    std::vector<std::string> doomed;
    for (const auto& t : removed) {
        if (!t.inPlace.value_or(false)) doomed.push_back(t.track.devicePath);
        for (const char* ext : {"DAT", "EXT", "2EX"}) doomed.push_back(withExtension(t.track.analysisPath, ext));
        if (t.track.artworkPath && !artworkInUse.contains(*t.track.artworkPath)) {
            const auto& a = *t.track.artworkPath;
            doomed.push_back(a);
            doomed.push_back(a.substr(0, a.rfind('.')) + "_m.jpg");
        }
    }
    Removal r;
    for (const auto& path : doomed)
        if (const auto file = onMedium(root, path))  // never outside the root
            if (::unlink(file->c_str()) == 0) ++r.filesRemoved;
    syncMedium(root);
    r.playlistsRemoved = int64_t(playlistsBefore - m.playlists.size());
    r.tracksRemoved = int64_t(removed.size());
    r.tracksOnDevice = int64_t(m.tracks.size());
    r.playlistsOnDevice = int64_t(m.playlists.size());
    return r;
}

std::string DeviceExporter::fittedName(const std::string& name) {
    const auto units = toUTF16(name);
    std::u16string out;
    size_t scalars = 0;
    for (size_t i = 0; i < units.size() && scalars < 1024; ++i, ++scalars) {
        out.push_back(units[i]);
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size()) out.push_back(units[++i]);
    }
    return fromUTF16(out);
}

std::optional<std::string> DeviceExporter::deviceName(const Path& root) {
    const auto read = readManifest(root);
    if (!read.manifest) return std::nullopt;
    return read.manifest->deviceName.value_or("");
}

::sorvane::Result<std::string, DeviceExporter::ExportError> DeviceExporter::rename(const Path& root,
                                                                                   const std::string& name, double date) {
    MediumLock lock(root);
    auto opened = removalOpen(root);
    if (!opened) return fail(opened.error());
    Manifest m = std::move(*opened);
    auto old = removalOldDatabase(root);
    if (!old) return fail(old.error());
    m.deviceName = fittedName(name);
    if (auto w = writeManifest(root, m); !w) return fail(w.error());
    if (auto r = removalRebuild(root, m, *old, dayString(date), true); !r) return fail(r.error());
    syncMedium(root);
    return *m.deviceName;
}

std::vector<std::string> DeviceExporter::colorNames(const std::optional<std::vector<std::string>>& names) {
    if (names && names->size() == 8) return *names;
    return DevicePDB::colorNames();
}

std::optional<std::vector<std::string>> DeviceExporter::colorNames(const Path& root) {
    const auto read = readManifest(root);
    if (!read.manifest) return std::nullopt;
    return colorNames(read.manifest->colorNames);
}

std::optional<std::string> DeviceExporter::colorNameToWrite(const std::string& typed, const std::string& stored) {
    if (typed.empty()) return std::nullopt;
    auto fitted = fittedName(typed);
    if (fitted == stored) return std::nullopt;
    return fitted;
}

::sorvane::Result<std::vector<std::string>, DeviceExporter::ExportError> DeviceExporter::renameColor(
    const Path& root, int64_t id, const std::string& name, double date) {
    MediumLock lock(root);
    auto opened = removalOpen(root);
    if (!opened) return fail(opened.error());
    Manifest m = std::move(*opened);
    auto names = colorNames(m.colorNames);
    if (name.empty()) return names;
    const size_t entry = size_t(std::clamp<int64_t>(id, 1, 8) - 1);
    const auto fitted = fittedName(name);
    if (fitted == names[entry]) return names;
    auto old = removalOldDatabase(root);
    if (!old) return fail(old.error());
    names[entry] = fitted;
    m.colorNames = names;
    if (auto w = writeManifest(root, m); !w) return fail(w.error());
    if (auto r = removalRebuild(root, m, *old, dayString(date), true); !r) return fail(r.error());
    syncMedium(root);
    return names;
}

}  // namespace sorvane
