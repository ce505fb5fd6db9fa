#include "library/device_export/device_browse.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "library/device_export/device_pdb.h"
#include "platform/paths.h"
#include "platform/positioned_file.h"

namespace sorvane {

namespace {

constexpr int browseMaxDepth = 64;
constexpr uint64_t browseMaxFileBytes = uint64_t(1) << 31;

std::unordered_map<uint32_t, std::string> namesOf(std::span<const uint8_t> file, uint32_t table,
                                                  const DevicePDB::Schema& schema) {
    std::unordered_map<uint32_t, std::string> names;
    for (int64_t row : DevicePDB::rowOffsets(file, table)) {
        const auto id = DevicePDB::intColumn(file, row, schema, 0);
        if (!id) continue;
        names.try_emplace(*id, DevicePDB::textColumn(file, row, schema, 1).value_or(std::string()));
    }
    return names;
}

struct BrowseEntry {
    uint32_t number, track;
    size_t index;
};

}  // namespace

std::vector<DeviceBrowse::Track> DeviceBrowse::Contents::listed(const std::vector<uint32_t>& ids) const {
    std::unordered_map<uint32_t, const Track*> byID;
    for (const auto& t : tracks) byID.try_emplace(t.id, &t);
    std::vector<Track> out;
    for (uint32_t id : ids)
        if (auto it = byID.find(id); it != byID.end()) out.push_back(*it->second);
    return out;
}

std::optional<DeviceBrowse::Track> DeviceBrowse::Contents::track(uint32_t id) const {
    for (const auto& t : tracks)
        if (t.id == id) return t;
    return std::nullopt;
}

std::vector<DeviceBrowse::Track> DeviceBrowse::browseTracks(std::span<const uint8_t> file) {
    const auto artists = namesOf(file, 2, DevicePDB::artist());
    const auto keys = namesOf(file, 5, DevicePDB::key());
    auto lookup = [](const std::unordered_map<uint32_t, std::string>& names, uint32_t id) {
        auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    };
    const auto& s = DevicePDB::content();
    std::vector<Track> tracks;
    for (int64_t row : DevicePDB::rowOffsets(file, 0)) {
        const auto id = DevicePDB::intColumn(file, row, s, 0);
        if (!id) continue;
        Track t;
        t.id = *id;
        t.title = DevicePDB::textColumn(file, row, s, 4).value_or(std::string());
        t.artist = lookup(artists, DevicePDB::intColumn(file, row, s, 5).value_or(0));
        t.keyName = lookup(keys, DevicePDB::intColumn(file, row, s, 20).value_or(0));
        const uint32_t tempo = DevicePDB::intColumn(file, row, s, 8).value_or(0);
        if (tempo != 0) t.bpm = double(tempo) / 100.0;
        t.duration = DevicePDB::intColumn(file, row, s, 9).value_or(0);
        t.folderPath = DevicePDB::textColumn(file, row, s, 1).value_or(std::string());
        tracks.push_back(std::move(t));
    }
    std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) { return a.id < b.id; });
    return tracks;
}

std::vector<DeviceBrowse::PlaylistRow> DeviceBrowse::playlistRows(std::span<const uint8_t> file) {
    const auto& s = DevicePDB::playlist();
    std::vector<PlaylistRow> rows;
    int64_t place = 0;
    for (int64_t row : DevicePDB::rowOffsets(file, 7)) {
        const int64_t index = place++;
        const auto id = DevicePDB::intColumn(file, row, s, 0);
        if (!id) continue;
        PlaylistRow r;
        r.id = *id;
        r.seq = DevicePDB::intColumn(file, row, s, 1).value_or(0);
        r.name = DevicePDB::textColumn(file, row, s, 2).value_or(std::string());
        r.attribute = DevicePDB::intColumn(file, row, s, 4).value_or(0);
        r.parentID = DevicePDB::intColumn(file, row, s, 5).value_or(0);
        r.place = index;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<DeviceBrowse::PlaylistRow> DeviceBrowse::playlistChildren(const std::vector<PlaylistRow>& rows, uint32_t parent) {
    std::vector<PlaylistRow> children;
    for (const auto& r : rows)
        if (r.parentID == parent) children.push_back(r);
    std::stable_sort(children.begin(), children.end(), [](const PlaylistRow& a, const PlaylistRow& b) {
        return a.seq != b.seq ? a.seq < b.seq : a.place < b.place;
    });
    return children;
}

std::vector<DeviceBrowse::Playlist> DeviceBrowse::playlistTree(std::span<const uint8_t> file) {
    const auto rows = playlistRows(file);
    std::unordered_map<uint32_t, std::vector<PlaylistRow>> byParent;
    for (const auto& r : rows) byParent[r.parentID].push_back(r);
    for (auto& [parent, list] : byParent)
        std::stable_sort(list.begin(), list.end(), [](const PlaylistRow& a, const PlaylistRow& b) {
            return a.seq != b.seq ? a.seq < b.seq : a.place < b.place;
        });
    // Entries of every playlist, read once.
    std::unordered_map<uint32_t, std::vector<BrowseEntry>> entries;
    size_t index = 0;
    const auto& sp = DevicePDB::songPlaylist();
    for (int64_t row : DevicePDB::rowOffsets(file, 8)) {
        const size_t i = index++;
        const auto list = DevicePDB::intColumn(file, row, sp, 0);
        const auto track = DevicePDB::intColumn(file, row, sp, 1);
        const auto number = DevicePDB::intColumn(file, row, sp, 2);
        if (!list || !track || !number) continue;
        entries[*list].push_back({*number, *track, i});
    }
    std::unordered_set<uint32_t> placed;
    auto level = [&](auto&& self, uint32_t parent, int depth) -> std::vector<Playlist> {
        std::vector<Playlist> out;
        if (depth >= browseMaxDepth) return out;
        auto it = byParent.find(parent);
        if (it == byParent.end()) return out;
        for (const auto& child : it->second) {
            if (!placed.insert(child.id).second) continue;
            Playlist p;
            p.id = child.id;
            p.name = child.name;
            if (child.attribute == 1) {
                p.isFolder = true;
                p.children = self(self, child.id, depth + 1);
            } else if (auto e = entries.find(child.id); e != entries.end()) {
                auto list = e->second;
                std::stable_sort(list.begin(), list.end(), [](const BrowseEntry& a, const BrowseEntry& b) {
                    return a.number != b.number ? a.number < b.number : a.index < b.index;
                });
                for (const auto& entry : list) p.trackIDs.push_back(entry.track);
            }
            out.push_back(std::move(p));
        }
        return out;
    };
    return level(level, 0, 0);
}

DeviceBrowse::Contents DeviceBrowse::contents(std::span<const uint8_t> file) {
    Contents c;
    c.tracks = browseTracks(file);
    c.playlists = playlistTree(file);
    for (const auto& h : DevicePDB::historyRows(file))
        c.histories.push_back({h.id, h.name, DevicePDB::historyTrackIDs(file, h.id)});
    return c;
}

std::optional<DeviceBrowse::Contents> DeviceBrowse::read(const std::filesystem::path& root) {
    auto file = PositionedFile::open(root / "HALVORN" / "crateline" / "export.pdb");
    if (!file || file->size() > browseMaxFileBytes) return std::nullopt;
    auto bytes = file->read(0, size_t(file->size()));
    if (!bytes) return std::nullopt;
    return contents(*bytes);
}

std::optional<std::filesystem::path> DeviceBrowse::audioURL(const std::filesystem::path& root, const std::string& folderPath) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= folderPath.size()) {
        size_t slash = folderPath.find('/', start);
        if (slash == std::string::npos) slash = folderPath.size();
        if (slash > start) parts.push_back(folderPath.substr(start, slash - start));
        start = slash + 1;
    }
    if (parts.empty()) return std::nullopt;
    for (const auto& p : parts)
        if (p == "." || p == ".." || p.find('\0') != std::string::npos) return std::nullopt;
    std::filesystem::path result = root;
    for (const auto& p : parts) result /= p;
    if (!paths::isInside(root, result) || paths::standardized(result.string()) == paths::standardized(root.string()))
        return std::nullopt;
    // A symbolic link on the way must not lead out of the medium.
    std::error_code ec;
    const auto realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const auto realResult = std::filesystem::weakly_canonical(result, ec);
    if (ec || !paths::isInside(realRoot, realResult) || realResult == realRoot) return std::nullopt;
    return result;
}

}  // namespace sorvane
