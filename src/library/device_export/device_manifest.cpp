// The manifest ".sorvane/device-library.json": JSON form, identifiers, reading and writing; the
// refusal test and the room estimate that start from it.
#include <sys/stat.h>

#include <algorithm>

#include "library/device_export/device_audio_info.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "library/device_export/device_pdb.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::optional<uint32_t> manifestTakeID(const std::set<uint32_t>& used, uint32_t& next) {
    uint64_t n = next <= 1 ? 1 : next;
    while (n <= 0xFFFFFFFFull && used.contains(uint32_t(n))) ++n;
    if (n >= 0xFFFFFFFFull) return std::nullopt;
    next = uint32_t(n + 1);
    return uint32_t(n);
}

std::optional<uint32_t> manifestU32(const Json& o, const char* key) {
    auto v = jsonInt(o, key);
    if (!v || *v < 0 || *v > 0xFFFFFFFFll) return std::nullopt;
    return uint32_t(*v);
}

std::optional<std::vector<std::string>> manifestStrings(const Json& o, const char* key, bool& bad) {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (!it->is_array()) {
        bad = true;
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string()) {
            bad = true;
            return std::nullopt;
        }
        out.push_back(v.get<std::string>());
    }
    return out;
}

bool manifestMarkerPresent(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return true;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    return !ec && it != fs::directory_iterator();
}

}  // namespace

std::optional<uint32_t> DeviceExporter::Manifest::takeTrackID() {
    std::set<uint32_t> used;
    for (const auto& [key, t] : tracks) used.insert(t.track.id);
    return manifestTakeID(used, nextTrackID);
}

std::optional<uint32_t> DeviceExporter::Manifest::takePlaylistID() {
    std::set<uint32_t> used;
    for (const auto& p : playlists) used.insert(p.playlist.id);
    return manifestTakeID(used, nextPlaylistID);
}

Json DeviceExporter::toJson(const Manifest& m) {
    Json tracks = Json::object();
    for (const auto& [key, t] : m.tracks) {
        Json o = {{"track", ::sorvane::toJson(t.track)},
                  {"sourceSize", t.sourceSize},
                  {"sourceModified", t.sourceModified},
                  {"analysisHash", t.analysisHash}};
        putOptional(o, "inPlace", t.inPlace);
        putOptional(o, "myTags", t.myTags);
        putOptional(o, "mp3SampleCount", t.mp3SampleCount);
        tracks[key] = std::move(o);
    }
    Json playlists = Json::array();
    for (const auto& p : m.playlists)
        playlists.push_back(Json{{"sourceID", p.sourceID}, {"playlist", ::sorvane::toJson(p.playlist)}});
    Json o = {{"version", m.version},
              {"tracks", std::move(tracks)},
              {"playlists", std::move(playlists)},
              {"nextTrackID", m.nextTrackID},
              {"nextPlaylistID", m.nextPlaylistID}};
    if (m.mySettings && !m.mySettings->empty()) o["mySettings"] = *m.mySettings;
    putOptional(o, "deviceName", m.deviceName);
    if (m.myTagColumns) {
        Json columns = Json::array();
        for (const auto& c : *m.myTagColumns) columns.push_back(::sorvane::toJson(c));
        o["myTagColumns"] = std::move(columns);
    }
    putOptional(o, "exportExtHashes", m.exportExtHashes);
    putOptional(o, "colorNames", m.colorNames);
    return o;
}

::sorvane::Result<DeviceExporter::Manifest, JsonError> DeviceExporter::manifestFromJson(const Json& json) {
    if (!json.is_object()) return fail(JsonError::wrongType);
    Manifest m;
    for (const char* key : {"version", "tracks", "playlists", "nextTrackID", "nextPlaylistID"})
        if (!json.contains(key)) return fail(JsonError::missingKey);
    const auto version = jsonInt(json, "version");
    const auto nextTrack = manifestU32(json, "nextTrackID");
    const auto nextPlaylist = manifestU32(json, "nextPlaylistID");
    if (!version || !nextTrack || !nextPlaylist || !json["tracks"].is_object() || !json["playlists"].is_array())
        return fail(JsonError::wrongType);
    m.version = *version;
    m.nextTrackID = *nextTrack;
    m.nextPlaylistID = *nextPlaylist;
    for (const auto& [key, o] : json["tracks"].items()) {
        if (!o.is_object()) return fail(JsonError::wrongType);
        ManifestTrack t;
        auto track = o.find("track");
        if (track == o.end()) return fail(JsonError::missingKey);
        auto row = deviceTrackFromJson(*track);
        if (!row) return fail(row.error());
        t.track = std::move(*row);
        auto size = jsonInt(o, "sourceSize");
        auto modified = jsonDouble(o, "sourceModified");
        auto hash = jsonString(o, "analysisHash");
        if (!size || *size < 0 || !modified || !hash) return fail(JsonError::missingKey);
        t.sourceSize = uint64_t(*size);
        t.sourceModified = *modified;
        t.analysisHash = *hash;
        if (o.contains("inPlace")) {
            auto inPlace = jsonBool(o, "inPlace");
            if (!inPlace) return fail(JsonError::wrongType);
            t.inPlace = *inPlace;
        }
        bool bad = false;
        t.myTags = manifestStrings(o, "myTags", bad);
        if (bad) return fail(JsonError::wrongType);
        if (auto count = manifestU32(o, "mp3SampleCount")) t.mp3SampleCount = *count;
        m.tracks.emplace(key, std::move(t));
    }
    for (const auto& o : json["playlists"]) {
        if (!o.is_object()) return fail(JsonError::wrongType);
        auto id = jsonString(o, "sourceID");
        auto list = o.find("playlist");
        if (!id || list == o.end()) return fail(JsonError::missingKey);
        auto p = devicePlaylistFromJson(*list);
        if (!p) return fail(p.error());
        m.playlists.push_back({*id, std::move(*p)});
    }
    if (auto it = json.find("mySettings"); it != json.end()) {
        if (!it->is_object()) return fail(JsonError::wrongType);
        std::map<std::string, std::string> digests;
        for (const auto& [name, v] : it->items()) {
            if (!v.is_string()) return fail(JsonError::wrongType);
            digests[name] = v.get<std::string>();
        }
        m.mySettings = std::move(digests);
    }
    if (json.contains("deviceName")) {
        auto name = jsonString(json, "deviceName");
        if (!name) return fail(JsonError::wrongType);
        m.deviceName = *name;
    }
    if (auto it = json.find("myTagColumns"); it != json.end()) {
        if (!it->is_array()) return fail(JsonError::wrongType);
        std::vector<MyTagSync::Column> columns;
        for (const auto& c : *it) {
            auto column = myTagColumnFromJson(c);
            if (!column) return fail(column.error());
            columns.push_back(std::move(*column));
        }
        m.myTagColumns = std::move(columns);
    }
    bool bad = false;
    m.exportExtHashes = manifestStrings(json, "exportExtHashes", bad);
    m.colorNames = manifestStrings(json, "colorNames", bad);
    if (bad) return fail(JsonError::wrongType);
    return m;
}

DeviceExporter::ReadManifest DeviceExporter::readManifest(const Path& root) {
    const auto text = readFile(root / manifestPath);
    if (!text) return {};
    const auto json = parseJson(*text);
    if (!json) return {};
    // A later format may mean something this one cannot keep: it is never rewritten here.
    if (json->is_object())
        if (auto version = jsonInt(*json, "version"); version && *version > manifestVersion)
            return {ManifestState::newer, std::nullopt};
    auto manifest = manifestFromJson(*json);
    if (!manifest) return {};
    return {ManifestState::present, std::move(*manifest)};
}

Status<DeviceExporter::ExportError> DeviceExporter::writeManifest(const Path& root, const Manifest& manifest) {
    const auto text = writeJson(toJson(manifest));
    const Path target = root / manifestPath;
    if (!text) return fail(ExportError::of(ExportError::Kind::unwritable, target.string()));
    if (!replace(target, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size())))
        return fail(ExportError::of(ExportError::Kind::unwritable, target.string()));
    return Ok{};
}

MyTagManifest DeviceExporter::myTagPart(const Manifest& manifest) {
    MyTagManifest part;
    part.myTagColumns = manifest.myTagColumns;
    part.exportExtHashes = manifest.exportExtHashes;
    for (const auto& [key, t] : manifest.tracks) part.tracks[key] = {t.track.id, t.myTags};
    return part;
}

void DeviceExporter::takeMyTagPart(const MyTagManifest& part, Manifest& manifest) {
    manifest.myTagColumns = part.myTagColumns;
    manifest.exportExtHashes = part.exportExtHashes;
    for (auto& [key, t] : manifest.tracks)
        if (auto it = part.tracks.find(key); it != part.tracks.end()) t.myTags = it->second.myTags;
}

DeviceLibrary DeviceExporter::library(const Manifest& manifest, const std::string& exportDate) {
    DeviceLibrary lib;
    for (const auto& [key, t] : manifest.tracks) lib.tracks.push_back(t.track);
    for (const auto& p : manifest.playlists) lib.playlists.push_back(p.playlist);
    lib.exportDate = exportDate;
    lib.deviceName = manifest.deviceName.value_or("");
    lib.colorNames = manifest.colorNames;
    return lib;
}

// ------------------------------------------------------------ refusal

std::vector<std::string> DeviceExporter::othersInDatabaseFolder(const Path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root / "HALVORN" / "crateline", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "export.pdb" || name == ".export.pdb.svtmp" || name == ".export.pdb.svold" || name == ".DS_Store" ||
            name.starts_with("._"))
            continue;
        names.push_back(name);
    }
    return names;
}

std::optional<DeviceExporter::ExportError> DeviceExporter::refusal(const Path& root,
                                                                   const std::optional<Manifest>& manifest) {
    using Kind = ExportError::Kind;
    auto list = othersInDatabaseFolder(root);
    struct stat st {};
    if (!manifest) {
        if (::lstat((root / databasePath).c_str(), &st) == 0) return ExportError::of(Kind::foreignLibrary);
        if (!list.empty()) return ExportError::of(Kind::foreignLibrary);
        for (const auto& marker : foreignMarkers())
            if (manifestMarkerPresent(root / marker)) return ExportError::of(Kind::foreignLibrary);
        return std::nullopt;
    }
    if (const auto ext = readFile(root / extDatabasePath)) {
        const auto digest = sha(std::span(reinterpret_cast<const uint8_t*>(ext->data()), ext->size()));
        const auto hashes = manifest->exportExtHashes.value_or(std::vector<std::string>{});
        if (std::find(hashes.begin(), hashes.end(), digest) != hashes.end())
            std::erase(list, std::string("exportExt.pdb"));
    }
    std::erase(list, std::string(".exportExt.pdb.svtmp"));
    std::erase(list, std::string(".exportExt.pdb.svold"));
    if (!list.empty()) return ExportError::of(Kind::changedByAnotherApplication);
    if (manifestMarkerPresent(root / ".HALVORN") && !hiddenFolderIsOurs(root, *manifest))
        return ExportError::of(Kind::changedByAnotherApplication);
    if (const auto pdb = readFile(root / databasePath)) {
        const auto rows = DevicePDB::rowOffsets(
            std::span(reinterpret_cast<const uint8_t*>(pdb->data()), pdb->size()), 0);
        if (manifest->tracks.size() < rows.size()) return ExportError::of(Kind::changedByAnotherApplication);
    }
    return std::nullopt;
}

// ------------------------------------------------------------ room

int64_t DeviceExporter::spaceNeeded(const std::vector<Item>& items, const Path& root) {
    const auto read = readManifest(root);
    return spaceNeeded(items, read.manifest, root);
}

int64_t DeviceExporter::spaceNeeded(const std::vector<Item>& items, const std::optional<Manifest>& manifest,
                                    const Path& root) {
    int64_t total = spaceReserve;
    for (const auto& item : items) {
        const auto stamp = fileStamp(item.source);
        if (!stamp) continue;
        const ManifestTrack* known = nullptr;
        if (manifest)
            if (auto it = manifest->tracks.find(item.sourceKey); it != manifest->tracks.end()) known = &it->second;
        bool copyNeeded = true;
        if (known && known->inPlace.value_or(false)) copyNeeded = false;
        else if (!known && DeviceExportNaming::inPlacePath(item.source, root)) copyNeeded = false;
        else if (known && known->sourceSize == stamp->size && known->sourceModified == stamp->modified) {
            if (const auto device = onMedium(root, known->track.devicePath))
                if (const auto onDevice = fileStamp(*device); onDevice && onDevice->size == stamp->size)
                    copyNeeded = false;
        }
        if (copyNeeded) total += int64_t(std::min<uint64_t>(stamp->size, uint64_t(INT64_MAX / 4)));
        const std::string written = known ? known->track.devicePath : "/Contents/" + item.source.filename().string();
        DeviceAnalysis a{written, item.duration, item.beats, item.cues, item.waveform, item.waveformShift, 0,
                         item.cratelineSections, item.vocal};
        auto files = DeviceAnalysisFiles::dat(a);
        const auto ext = DeviceAnalysisFiles::ext(a), two = DeviceAnalysisFiles::twoEx(a);
        const int64_t analysisBytes = int64_t(files.size() + ext.size() + two.size());
        files.insert(files.end(), ext.begin(), ext.end());
        files.insert(files.end(), two.begin(), two.end());
        if (!(known && known->analysisHash == sha(files))) total += analysisBytes;
        if (item.artwork && !(known && known->track.artworkPath)) total += artworkAllowance;
    }
    return total;
}

}  // namespace sorvane
