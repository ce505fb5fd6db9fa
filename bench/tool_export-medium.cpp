// sorvane-export-medium LIBRARY_JSON ROOT [--playlist NAME]
// sorvane-export-medium --files ROOT FILE_OR_FOLDER... [--playlist NAME] [--library LIBRARY_FOLDER]
// sorvane-export-medium --play ROOT TITLE...
// sorvane-export-medium --check ROOT [LIBRARY_JSON]
// sorvane-export-medium --remove ROOT PLAYLIST [--keep-tracks]
// sorvane-export-medium --import-history ROOT LIBRARY_FOLDER [--keep-on-medium] [--force]
// sorvane-export-medium --rename ROOT NAME
//
// Works on a medium for stand-alone players through the application's own export workflow; ROOT
// is the medium's root folder (a mounted stick, or any folder standing in for one).
//
// LIBRARY_JSON is a device library (the JSON form of a device library, whose track objects may
// carry "beats", "cues" and "source", the audio file; without "source" the file is looked for at
// the track's "devicePath" below the JSON file's folder). Its tracks and playlists are exported
// with the export run, then read back with the system's own readers and compared. --playlist
// exports only the playlists of that name and their tracks.
// --files exports audio files (by their tags) and folders: each folder becomes a playlist, loose
// files go to the playlist NAME ("Sorvane" by default). With --library the files are first added to
// the library in LIBRARY_FOLDER (its library.json), as the application exports library tracks.
// --play records a play history on the medium as a player would: the tracks of those titles, in
// that order, in a new history list of the medium's database (for trying the history import).
// --check reads a medium back (comparing with LIBRARY_JSON when given, its tracks found through
// the medium's manifest).
// --remove removes every playlist of that name, with the tracks no other playlist lists unless
// --keep-tracks.
// --import-history takes the players' histories into the library in LIBRARY_FOLDER (its
// library.json), then deletes them from the medium's database, or with --keep-on-medium records
// them in the medium's ".sorvane/ImportedHistory.xml"; --force imports recorded ones again.
// --rename sets the medium's name.
// SORVANE_MEDIUM_FS names the medium's file-system type ("vfat", "hfsplus"...) for a folder.
// Exit status 0 when the operation succeeded (and everything reads back).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_drop.h"
#include "library/device_export/device_export_items.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "library/device_export/device_history_import.h"
#include "library/device_export/device_medium.h"
#include "library/device_export/device_pdb.h"
#include "library/interchange/collection_import.h"
#include "library/store/library_store_file.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: sorvane-export-medium LIBRARY_JSON ROOT [--playlist NAME]\n"
                 "       sorvane-export-medium --files ROOT FILE_OR_FOLDER... [--playlist NAME] [--library FOLDER]\n"
                 "       sorvane-export-medium --play ROOT TITLE...\n"
                 "       sorvane-export-medium --check ROOT [LIBRARY_JSON]\n"
                 "       sorvane-export-medium --remove ROOT PLAYLIST [--keep-tracks]\n"
                 "       sorvane-export-medium --import-history ROOT LIBRARY_FOLDER [--keep-on-medium] [--force]\n"
                 "       sorvane-export-medium --rename ROOT NAME\n");
    return 2;
}

struct Loaded {
    DeviceMedium::Source source;
    Json json;
};

std::optional<Loaded> load(const std::string& file, const std::optional<std::string>& playlist) {
    auto text = readFile(file);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return std::nullopt;
    }
    auto json = parseJson(*text);
    if (!json) {
        std::fprintf(stderr, "%s is not JSON\n", file.c_str());
        return std::nullopt;
    }
    auto source = DeviceMedium::fromJson(*json, playlist);
    if (!source) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), source.error().c_str());
        return std::nullopt;
    }
    return Loaded{std::move(*source), std::move(*json)};
}

void printResult(const DeviceExporter::Result& r) {
    std::printf("copied %lld, copy skipped %lld, analysis written %lld, unchanged %lld\n", (long long)r.copied,
                (long long)r.copySkipped, (long long)r.analysisWritten, (long long)r.analysisUnchanged);
    std::printf("%lld tracks and %lld playlists on the medium\n", (long long)r.tracksOnDevice,
                (long long)r.playlistsOnDevice);
    for (const auto& f : r.failures) std::printf("left out (%s): %s\n", DeviceExporter::reasonName(f.reason), f.path.c_str());
}

std::optional<DeviceExporter::Result> run(const DeviceExporter::Request& request) {
    auto result = DeviceExporter::exportRun(request, nullptr, nullptr);
    if (!result) {
        std::fprintf(stderr, "export refused: %s\n", result.error().description().c_str());
        return std::nullopt;
    }
    printResult(*result);
    return *result;
}

// The medium's view of the expected library: the ids and paths the run gave each track.
void renumber(DeviceMedium::Source& source, const std::vector<std::string>& keys, const fs::path& root) {
    const auto manifest = DeviceExporter::readManifest(root).manifest;
    if (!manifest) return;
    std::map<uint32_t, uint32_t> idOf;
    for (size_t i = 0; i < source.library.tracks.size(); ++i) {
        auto& t = source.library.tracks[i];
        const auto it = manifest->tracks.find(keys[i]);
        if (it == manifest->tracks.end()) continue;
        idOf[t.id] = it->second.track.id;
        t.id = it->second.track.id;
        t.devicePath = it->second.track.devicePath;
        source.analyses[i].devicePath = t.devicePath;
    }
    for (auto& p : source.library.playlists)
        for (auto& id : p.trackIDs)
            if (auto it = idOf.find(id); it != idOf.end()) id = it->second;
}

int report(const fs::path& root, const DeviceMedium::Source* expected) {
    const auto findings = DeviceMedium::check(root, expected);
    const auto contents = DeviceBrowse::read(root);
    if (contents)
        std::printf("%zu tracks, %zu top-level playlists, %zu histories\n", contents->tracks.size(),
                    contents->playlists.size(), contents->histories.size());
    for (const auto& f : findings) std::printf("%s\n", f.c_str());
    if (findings.empty()) std::printf("everything reads back\n");
    return findings.empty() ? 0 : 1;
}

// The audio file of each track: its "source", else its device path below the JSON file's folder.
std::vector<fs::path> audioFiles(const Loaded& loaded, const std::string& file) {
    const fs::path base = fs::absolute(file).parent_path();
    std::vector<fs::path> out;
    for (const auto& t : loaded.source.library.tracks) {
        fs::path audio;
        for (const auto& o : loaded.json.at("tracks"))
            if (jsonInt(o, "id") == int64_t(t.id)) {
                if (auto s = jsonString(o, "source")) audio = *s;
                break;
            }
        if (audio.empty()) {
            std::string relative = t.devicePath;
            while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
            audio = base / relative;
        }
        out.push_back(audio);
    }
    return out;
}

std::vector<std::string> keysOf(const std::vector<fs::path>& files) {
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(DeviceDrop::sourceKey(f));
    return keys;
}

int exportLibrary(const std::string& file, const fs::path& root, const std::optional<std::string>& playlist) {
    auto loaded = load(file, playlist);
    if (!loaded) return 1;
    auto& source = loaded->source;
    DeviceExporter::Request request;
    request.root = root;
    request.date = nowUnixSeconds();
    const auto files = audioFiles(*loaded, file);
    std::vector<std::string> keys;
    std::map<uint32_t, std::string> keyOf;
    for (size_t i = 0; i < source.library.tracks.size(); ++i) {
        const DeviceTrack& t = source.library.tracks[i];
        const fs::path& audio = files[i];
        DeviceExporter::Item item(DeviceDrop::sourceKey(audio), audio, t.title, t.duration);
        item.artist = t.artist;
        item.album = t.album;
        item.genre = t.genre;
        item.keyName = t.keyName;
        item.comment = t.comment;
        item.bpm = t.bpm;
        item.beats = source.analyses[i].beats;
        item.cues = source.analyses[i].cues;
        keys.push_back(item.sourceKey);
        keyOf[t.id] = item.sourceKey;
        request.items.push_back(std::move(item));
    }
    // The playlist tree, each playlist known across runs by its id in the file.
    std::map<uint32_t, std::vector<const DevicePlaylist*>> children;
    for (const auto& p : source.library.playlists) children[p.parentID].push_back(&p);
    std::function<DeviceExporter::Node(const DevicePlaylist&, int)> node = [&](const DevicePlaylist& p, int depth) {
        DeviceExporter::Node n{"library-json:" + std::to_string(p.id), p.name, p.isFolder, {}, {}};
        for (uint32_t id : p.trackIDs)
            if (auto it = keyOf.find(id); it != keyOf.end()) n.trackKeys.push_back(it->second);
        if (p.isFolder && depth < 64)
            for (const auto* c : children[p.id]) n.children.push_back(node(*c, depth + 1));
        return n;
    };
    for (const auto* p : children[0]) request.playlists.push_back(node(*p, 0));
    if (!run(request)) return 1;
    renumber(source, keys, root);
    return report(root, &source);
}

int exportFiles(const fs::path& root, const std::vector<fs::path>& places, const std::string& listName,
                const std::optional<fs::path>& libraryFolder) {
    const auto split = DeviceDrop::split(places);
    if (libraryFolder) {
        auto [store, outcome] = LibraryStoreFile::load(*libraryFolder);
        if (outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable) {
            std::fprintf(stderr, "the library in %s cannot be read\n", libraryFolder->c_str());
            return 1;
        }
        std::vector<fs::path> all = split.files;
        for (const auto& folder : split.folders)
            for (const auto& f : CollectionImport::files({folder})) all.push_back(f);
        const auto added = CollectionImport::add(all, store, nowReferenceSeconds());
        if (!LibraryStoreFile::save(store, *libraryFolder, true)) {
            std::fprintf(stderr, "the library cannot be saved\n");
            return 1;
        }
        std::printf("%zu files added to the library\n", added.added.size());
    }
    DeviceExporter::Request request;
    request.root = root;
    request.date = nowUnixSeconds();
    for (const auto& folder : split.folders) {
        auto made = DeviceDrop::playlist(folder);
        std::vector<DeviceExporter::Item> items;
        for (const auto& f : made.files) items.push_back(DeviceExportItems::fromFile(f));
        // Known across runs by the folder's path, so a second run updates the same playlist.
        request.playlists.push_back(DeviceExportItems::playlist("folder-path:" + DeviceDrop::sourceKey(folder),
                                                                made.node.name, items));
        request.items.insert(request.items.end(), items.begin(), items.end());
    }
    std::vector<DeviceExporter::Item> loose;
    for (const auto& f : split.files) loose.push_back(DeviceExportItems::fromFile(f));
    if (!loose.empty()) request.playlists.push_back(DeviceExportItems::playlist("files:" + listName, listName, loose));
    request.items.insert(request.items.end(), loose.begin(), loose.end());
    if (request.items.empty()) {
        std::fprintf(stderr, "no audio files among the places given\n");
        return 1;
    }
    if (!run(request)) return 1;
    return report(root, nullptr);
}

int play(const fs::path& root, const std::vector<std::string>& titles) {
    DeviceExporter::MediumLock lock(root);
    const auto manifest = DeviceExporter::readManifest(root).manifest;
    const auto old = readFile(root / DeviceExporter::databasePath);
    if (!manifest || !old) {
        std::fprintf(stderr, "no library of this system on %s\n", root.c_str());
        return 1;
    }
    const auto view = std::span(reinterpret_cast<const uint8_t*>(old->data()), old->size());
    DeviceHistory history = DevicePDB::history(view);
    uint32_t id = 1;
    for (const auto& h : DevicePDB::historyRows(view)) id = std::max(id, h.id + 1);
    history.playlists.push_back(DevicePDB::historyListRow(id, "HISTORY " + std::to_string(id)));
    uint16_t seq = 1;
    for (const auto& title : titles) {
        bool found = false;
        for (const auto& [key, t] : manifest->tracks)
            if (t.track.title == title) {
                history.entries.push_back(DevicePDB::songHistoryRow(id, seq++, t.track.id, 1));
                found = true;
                break;
            }
        if (!found) std::fprintf(stderr, "no track titled \"%s\"\n", title.c_str());
    }
    const auto date = DevicePDB::propertyDate(view).value_or(DeviceExporter::dayString(nowUnixSeconds()));
    const auto report = DevicePDB::build(DeviceExporter::library(*manifest, date), history);
    if (!DeviceExporter::replace(root / DeviceExporter::databasePath, report.data)) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    std::printf("history %u recorded with %u plays\n", id, unsigned(seq - 1));
    return 0;
}

int removePlaylist(const fs::path& root, const std::string& name, bool orphans) {
    const auto contents = DeviceExporter::contents(root);
    if (!contents) {
        std::fprintf(stderr, "no library of this system on %s\n", root.c_str());
        return 1;
    }
    std::set<uint32_t> ids;
    for (const auto& p : contents->playlists)
        if (p.name == name) ids.insert(p.id);
    if (ids.empty()) {
        std::fprintf(stderr, "no playlist named \"%s\"\n", name.c_str());
        return 1;
    }
    auto removed = DeviceExporter::remove(root, ids, {}, orphans, nowUnixSeconds());
    if (!removed) {
        std::fprintf(stderr, "removal refused: %s\n", removed.error().description().c_str());
        return 1;
    }
    std::printf("removed %lld playlists, %lld tracks, %lld files; %lld tracks and %lld playlists left\n",
                (long long)removed->playlistsRemoved, (long long)removed->tracksRemoved,
                (long long)removed->filesRemoved, (long long)removed->tracksOnDevice,
                (long long)removed->playlistsOnDevice);
    return report(root, nullptr);
}

int importHistory(const fs::path& root, const fs::path& libraryFolder, bool keepOnMedium, bool force) {
    auto [store, outcome] = LibraryStoreFile::load(libraryFolder);
    if (outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable) {
        std::fprintf(stderr, "the library in %s cannot be read: %s\n", libraryFolder.c_str(), outcome.message.c_str());
        return 1;
    }
    std::set<std::string> removed;
    for (const auto& [id, t] : store.tracks)
        if (t.removed) removed.insert(id);
    const auto all = DeviceHistoryImport::candidates(root, store.pathIndex(), removed, 0);
    const auto selection = DeviceHistoryImport::toImport(all, DeviceHistoryImport::record(root), force);
    std::printf("%zu histories found, %lld already imported\n", all.size(), (long long)selection.skipped);
    if (selection.take.empty()) return 0;
    // The medium is asked first, so a medium that would refuse leaves the library as it was.
    if (auto refused = DeviceHistoryImport::preflight(root, !keepOnMedium)) {
        std::fprintf(stderr, "the medium refuses: %s\n", refused->description().c_str());
        return 1;
    }
    auto ledger = DeviceHistoryImport::Ledger::load(libraryFolder);
    const auto applied = DeviceHistoryImport::apply(selection.take, store, nowReferenceSeconds(), TimeZone::current(),
                                                    &ledger, force);
    if (!applied.histories.empty()) {
        if (auto saved = LibraryStoreFile::save(store, libraryFolder, true); !saved) {
            std::fprintf(stderr, "the library cannot be saved: %s\n", saved.error().message.c_str());
            return 1;
        }
    }
    if (!ledger.save(libraryFolder)) std::fprintf(stderr, "the imported-history ledger cannot be saved\n");
    for (const auto& h : applied.histories) std::printf("added history %s\n", h.c_str());
    std::printf("%lld plays added\n", (long long)applied.tracksAdded);
    const auto finished = DeviceHistoryImport::finishOnDevice(selection.take, root, force, !keepOnMedium, nowUnixSeconds());
    if (finished.refused) {
        std::fprintf(stderr, "the medium was left as it was: %s\n", finished.refused->description().c_str());
        return 1;
    }
    std::printf("medium: %lld histories deleted, %lld recorded\n", (long long)finished.deleted,
                (long long)finished.recorded);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const char* fsType = std::getenv("SORVANE_MEDIUM_FS"); fsType && *fsType && args.size() >= 2)
        DeviceExportNaming::setTypeOverride(args[1], fsType);
    auto flag = [&](const std::string& name) {
        auto it = std::find(args.begin(), args.end(), name);
        if (it == args.end()) return false;
        args.erase(it);
        return true;
    };
    auto option = [&](const std::string& name) -> std::optional<std::string> {
        auto it = std::find(args.begin(), args.end(), name);
        if (it == args.end() || it + 1 == args.end()) return std::nullopt;
        std::string value = *(it + 1);
        args.erase(it, it + 2);
        return value;
    };
    if (args.empty()) return usage();
    const std::string mode = args[0];
    if (mode == "--check") {
        if (args.size() < 2 || args.size() > 3) return usage();
        if (args.size() == 3) {
            auto expected = load(args[2], std::nullopt);
            if (!expected) return 1;
            renumber(expected->source, keysOf(audioFiles(*expected, args[2])), args[1]);
            return report(args[1], &expected->source);
        }
        return report(args[1], nullptr);
    }
    if (mode == "--files") {
        const auto name = option("--playlist").value_or("Sorvane");
        const auto library = option("--library");
        if (args.size() < 3) return usage();
        return exportFiles(args[1], std::vector<fs::path>(args.begin() + 2, args.end()), name,
                           library ? std::optional<fs::path>(*library) : std::nullopt);
    }
    if (mode == "--play") {
        if (args.size() < 3) return usage();
        return play(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (mode == "--remove") {
        const bool keep = flag("--keep-tracks");
        if (args.size() != 3) return usage();
        return removePlaylist(args[1], args[2], !keep);
    }
    if (mode == "--import-history") {
        const bool keep = flag("--keep-on-medium"), force = flag("--force");
        if (args.size() != 3) return usage();
        return importHistory(args[1], args[2], keep, force);
    }
    if (mode == "--rename") {
        if (args.size() != 3) return usage();
        auto renamed = DeviceExporter::rename(args[1], args[2], nowUnixSeconds());
        if (!renamed) {
            std::fprintf(stderr, "rename refused: %s\n", renamed.error().description().c_str());
            return 1;
        }
        std::printf("the medium is named \"%s\"\n", renamed->c_str());
        return 0;
    }
    const auto playlist = option("--playlist");
    if (args.size() != 2 || mode.starts_with("--")) return usage();
    return exportLibrary(args[0], args[1], playlist);
}
