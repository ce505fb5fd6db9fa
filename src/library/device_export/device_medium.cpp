#include "library/device_export/device_medium.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_pdb.h"
#include "library/device_export/my_tag_sync.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> mediumBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::optional<std::vector<uint8_t>> readMediumFile(const fs::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return mediumBytes(*text);
}

void flatten(const std::vector<DeviceBrowse::Playlist>& level, std::map<std::string, std::vector<uint32_t>>& out) {
    for (const auto& p : level) {
        if (p.isFolder) flatten(p.children, out);
        else out[p.name] = p.trackIDs;
    }
}

std::string describe(const DeviceCue& c) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %u-%s \"%s\"", c.hotCue ? ("hot " + std::to_string(*c.hotCue)).c_str() : "memory",
                  DeviceAnalysisFiles::ms(c.start),
                  c.end ? std::to_string(DeviceAnalysisFiles::ms(*c.end)).c_str() : "", c.comment.c_str());
    return text;
}

}  // namespace

std::string DeviceMedium::analysisFolder(uint32_t trackID) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "/HALVORN/USBANLZ/P%03X/%08X", unsigned(trackID >> 8 & 0xFFF), unsigned(trackID));
    return folder;
}

Result<DeviceMedium::Source, std::string> DeviceMedium::fromJson(const Json& json, const std::optional<std::string>& playlist) {
    auto library = deviceLibraryFromJson(json);
    if (!library) return fail(std::string("not a device library: ") + toString(library.error()));
    Source source;
    source.library = std::move(*library);
    const Json& tracks = json.at("tracks");
    for (size_t i = 0; i < source.library.tracks.size(); ++i) {
        DeviceTrack& t = source.library.tracks[i];
        t.analysisPath = analysisFolder(t.id) + "/ANLZ0000.DAT";
        DeviceAnalysis a;
        a.devicePath = t.devicePath;
        a.duration = t.duration;
        const Json& object = tracks[i];
        if (auto it = object.find("beats"); it != object.end() && it->is_array())
            for (const auto& b : *it) {
                auto beat = deviceBeatFromJson(b);
                if (!beat) return fail("track " + std::to_string(t.id) + ": a beat that cannot be read");
                a.beats.push_back(*beat);
            }
        if (auto it = object.find("cues"); it != object.end() && it->is_array())
            for (const auto& c : *it) {
                auto cue = deviceCueFromJson(c);
                if (!cue) return fail("track " + std::to_string(t.id) + ": a cue that cannot be read");
                a.cues.push_back(*cue);
            }
        source.analyses.push_back(std::move(a));
    }
    if (playlist) {
        std::vector<DevicePlaylist> kept;
        std::set<uint32_t> ids;
        for (auto p : source.library.playlists)
            if (!p.isFolder && p.name == *playlist) {
                p.parentID = 0;
                ids.insert(p.trackIDs.begin(), p.trackIDs.end());
                kept.push_back(std::move(p));
            }
        if (kept.empty()) return fail("no playlist named \"" + *playlist + "\"");
        Source only;
        only.library = source.library;
        only.library.tracks.clear();
        only.library.playlists = std::move(kept);
        for (size_t i = 0; i < source.library.tracks.size(); ++i)
            if (ids.count(source.library.tracks[i].id)) {
                only.library.tracks.push_back(source.library.tracks[i]);
                only.analyses.push_back(source.analyses[i]);
            }
        source = std::move(only);
    }
    return source;
}

Result<Ok, std::string> DeviceMedium::write(const Source& source, const fs::path& root) {
    auto put = [&](const fs::path& relative, const std::vector<uint8_t>& bytes) -> Result<Ok, std::string> {
        const fs::path path = root / relative;
        if (!ensureDirectory(path.parent_path())) return fail("cannot make the folder of " + path.string());
        if (!writeFileAtomically(path, bytes)) return fail("cannot write " + path.string());
        return Ok{};
    };
    if (auto r = put("HALVORN/crateline/export.pdb", DevicePDB::write(source.library, {})); !r) return r;
    MyTagManifest manifest;
    for (const auto& t : source.library.tracks) manifest.tracks[std::to_string(t.id)] = {t.id, std::nullopt};
    if (auto r = put(DeviceMyTags::extDatabasePath, DeviceMyTags::extData(manifest)); !r) return r;
    for (size_t i = 0; i < source.library.tracks.size() && i < source.analyses.size(); ++i) {
        const fs::path folder = analysisFolder(source.library.tracks[i].id).substr(1);
        const DeviceAnalysis& a = source.analyses[i];
        if (auto r = put(folder / "ANLZ0000.DAT", DeviceAnalysisFiles::dat(a)); !r) return r;
        if (auto r = put(folder / "ANLZ0000.EXT", DeviceAnalysisFiles::ext(a)); !r) return r;
        if (auto r = put(folder / "ANLZ0000.2EX", DeviceAnalysisFiles::twoEx(a)); !r) return r;
    }
    return Ok{};
}

std::vector<std::string> DeviceMedium::check(const fs::path& root, const Source* expected) {
    std::vector<std::string> findings;
    const auto pdb = readMediumFile(root / "HALVORN" / "crateline" / "export.pdb");
    if (!pdb) return {"export.pdb cannot be read"};
    const auto contents = DeviceBrowse::contents(*pdb);
    const auto ext = readMediumFile(root / DeviceMyTags::extDatabasePath);
    if (!ext || DevicePDB::extMyTagMasterDBID(*ext) != DevicePDB::sorvaneMyTagMasterDBID)
        findings.push_back("exportExt.pdb cannot be read or was not written by this system");

    // Each track's analysis files, found through its row's analysis path beneath the root.
    std::unordered_map<uint32_t, std::pair<std::vector<DeviceBeat>, std::vector<DeviceCue>>> analyses;
    for (int64_t row : DevicePDB::rowOffsets(*pdb, 0)) {
        const auto id = DevicePDB::intColumn(*pdb, row, DevicePDB::content(), 0);
        const auto datPath = DevicePDB::textColumn(*pdb, row, DevicePDB::content(), 27);
        const auto folderPath = DevicePDB::textColumn(*pdb, row, DevicePDB::content(), 1);
        if (!id || !datPath) {
            findings.push_back("a track row without id or analysis path");
            continue;
        }
        const auto datFile = DeviceBrowse::audioURL(root, *datPath);
        if (!datFile) {
            findings.push_back("track " + std::to_string(*id) + ": analysis path outside the medium");
            continue;
        }
        const auto dat = readMediumFile(*datFile);
        auto extFile = *datFile;
        const auto extBytes = readMediumFile(extFile.replace_extension(".EXT"));
        if (!dat || !extBytes) {
            findings.push_back("track " + std::to_string(*id) + ": analysis files cannot be read");
            continue;
        }
        if (DeviceAnalysisFiles::readPath(*dat) != folderPath)
            findings.push_back("track " + std::to_string(*id) + ": analysis file names another path");
        analyses[*id] = {DeviceAnalysisFiles::readBeats(*dat), DeviceAnalysisFiles::readCues(*extBytes)};
    }
    if (!expected) return findings;

    const auto& lib = expected->library;
    if (contents.tracks.size() != lib.tracks.size())
        findings.push_back("tracks: " + std::to_string(contents.tracks.size()) + " read, " +
                           std::to_string(lib.tracks.size()) + " written");
    for (size_t i = 0; i < lib.tracks.size(); ++i) {
        const DeviceTrack& t = lib.tracks[i];
        const std::string name = "track " + std::to_string(t.id);
        const auto read = contents.track(t.id);
        if (!read) {
            findings.push_back(name + ": missing");
            continue;
        }
        if (read->title != t.title || read->artist != t.artist || read->folderPath != t.devicePath ||
            read->keyName != t.keyName)
            findings.push_back(name + ": title, artist, key or path differ");
        const auto found = analyses.find(t.id);
        if (found == analyses.end() || i >= expected->analyses.size()) continue;
        const DeviceAnalysis& a = expected->analyses[i];
        const auto& beats = found->second.first;
        bool gridSame = beats.size() == a.beats.size();
        for (size_t b = 0; gridSame && b < beats.size(); ++b)
            gridSame = beats[b].number == std::clamp<int64_t>(a.beats[b].number, 1, 4) &&
                       DeviceAnalysisFiles::ms(beats[b].time) == DeviceAnalysisFiles::ms(a.beats[b].time) &&
                       std::lround(beats[b].bpm * 100) == std::lround(a.beats[b].bpm * 100);
        if (!gridSame) findings.push_back(name + ": beat grid differs");
        std::vector<DeviceCue> want = DeviceAnalysisFiles::ordered(a.cues, true, 0, 16);
        const auto memories = DeviceAnalysisFiles::ordered(a.cues, false, 0, 16);
        want.insert(want.end(), memories.begin(), memories.end());
        std::vector<std::string> wanted, got;
        for (const auto& c : want) {
            DeviceCue plain = c;
            if (plain.end && !(plain.start < *plain.end)) plain.end.reset();
            wanted.push_back(describe(plain));
        }
        for (const auto& c : found->second.second) got.push_back(describe(c));
        if (wanted != got) findings.push_back(name + ": cues differ");
    }
    std::map<std::string, std::vector<uint32_t>> readLists, wantLists;
    flatten(contents.playlists, readLists);
    std::set<uint32_t> kept;
    for (const auto& t : lib.tracks) kept.insert(t.id);
    for (const auto& p : lib.playlists) {
        if (p.isFolder) continue;
        auto& ids = wantLists[p.name];
        for (uint32_t id : p.trackIDs)
            if (kept.count(id)) ids.push_back(id);
    }
    if (readLists != wantLists) findings.push_back("playlists differ");
    return findings;
}

}  // namespace sorvane
