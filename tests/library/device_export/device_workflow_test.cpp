// The export workflow end to end on a temporary folder standing in for a medium: export, read
// back, re-export, the players' histories imported, removal and renaming, with the library and
// the medium agreeing at each step; a crafted manifest that touches nothing outside the root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "library/device_export/device_history_import.h"
#include "library/device_export/device_pdb.h"
#include "library/store/library_store.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace device_workflow_test {
namespace {

namespace fs = std::filesystem;
using X = DeviceExporter;
using Kind = X::ExportError::Kind;

struct Medium {
    test::TempDir music, stick;
    fs::path root() const { return stick.path(); }
    Medium() { DeviceExportNaming::setTypeOverride(stick.path(), "vfat"); }
    ~Medium() { DeviceExportNaming::setTypeOverride({}, ""); }

    X::Item item(const std::string& name, const std::string& artist = "Artist") const {
        const fs::path file = music.path() / (name + ".wav");
        if (!fs::exists(file)) test::writeWav(file, test::toStereo(test::sine(220, 0.2, 44100), 44100));
        X::Item i(LibraryStore::pathKey(file), file, name, 0.2);
        i.artist = artist;
        i.album = "Album";
        i.beats = {{1, 120, 0.1}};
        return i;
    }
    X::Request request(std::vector<X::Item> items, std::vector<X::Node> lists = {}) const {
        X::Request r;
        r.root = root();
        r.items = std::move(items);
        r.playlists = std::move(lists);
        r.date = 1781000000;
        r.volumeSpace = [](const fs::path&) { return X::Space{0, 0}; };
        return r;
    }
    X::Result run(const X::Request& r) const {
        auto result = X::exportRun(r, nullptr, nullptr);
        EXPECT_TRUE(result) << (result ? "" : result.error().description());
        return result ? *result : X::Result{};
    }
};

X::Node list(const std::string& id, std::vector<const X::Item*> items) {
    X::Node n{id, "List " + id, false, {}, {}};
    for (auto* i : items) n.trackKeys.push_back(i->sourceKey);
    return n;
}

TEST(DeviceWorkflow, ExportBrowseHistoryRemoveRename) {
    Medium m;
    const auto a = m.item("a"), b = m.item("b"), c = m.item("c", "AC/DC");
    auto first = m.run(m.request({a, b, c}, {list("P1", {&a, &b}), list("P2", {&b, &c})}));
    EXPECT_EQ(first.copied, 3);
    EXPECT_EQ(first.tracksOnDevice, 3);
    EXPECT_EQ(first.playlistsOnDevice, 2);
    EXPECT_TRUE(fs::exists(m.root() / "Contents/AC_DC/Album/c.wav"));

    // Read back through the browse functions.
    auto contents = DeviceBrowse::read(m.root());
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->tracks.size(), 3u);
    ASSERT_EQ(contents->playlists.size(), 2u);
    EXPECT_EQ(contents->listed(contents->playlists[0].trackIDs).size(), 2u);
    for (const auto& t : contents->tracks) EXPECT_TRUE(DeviceBrowse::audioURL(m.root(), t.folderPath)) << t.folderPath;

    // An identical second export copies nothing and keeps the identifiers.
    const auto manifestBefore = X::readManifest(m.root()).manifest;
    auto second = m.run(m.request({a, b, c}, {list("P1", {&a, &b}), list("P2", {&b, &c})}));
    EXPECT_EQ(second.copied, 0);
    EXPECT_EQ(second.copySkipped, 3);
    EXPECT_EQ(second.analysisUnchanged, 3);
    const auto manifestAfter = X::readManifest(m.root()).manifest;
    for (const auto& [key, t] : manifestBefore->tracks) EXPECT_EQ(manifestAfter->tracks.at(key).track.id, t.track.id);

    // The players record a history: b played twice, a once.
    const auto idOf = [&](const X::Item& i) { return manifestAfter->tracks.at(i.sourceKey).track.id; };
    DeviceHistory history;
    history.playlists.push_back(DevicePDB::historyListRow(1, "HISTORY 001"));
    uint16_t seq = 1;
    for (const auto* i : {&b, &a, &b}) history.entries.push_back(DevicePDB::songHistoryRow(1, seq++, idOf(*i), 1));
    const auto withHistory = DevicePDB::build(X::library(*manifestAfter, "2026-06-01"), history);
    ASSERT_TRUE(X::replace(m.root() / X::databasePath, withHistory.data));

    LibraryStore store;
    auto index = store.pathIndex();
    for (const auto* i : {&a, &b, &c}) store.ensureTrack(i->source, index, 0.0, true);
    const auto candidates = DeviceHistoryImport::candidates(m.root(), store.pathIndex(), {}, 0);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_FALSE(DeviceHistoryImport::preflight(m.root(), true));
    DeviceHistoryImport::Ledger ledger;
    const auto applied = DeviceHistoryImport::apply(candidates, store, 800000000, TimeZone::utc(), &ledger);
    EXPECT_EQ(applied.tracksAdded, 3);
    const auto bID = *store.trackID(b.source);
    EXPECT_EQ(store.tracks.at(bID).playCount, 2);
    // The same candidates again (a failure before the medium was told) import nothing twice.
    EXPECT_EQ(DeviceHistoryImport::apply(candidates, store, 800000000, TimeZone::utc(), &ledger).tracksAdded, 0);
    const auto finished = DeviceHistoryImport::finishOnDevice(candidates, m.root(), false, true, 1781000000);
    EXPECT_EQ(finished.deleted, 1);
    EXPECT_FALSE(finished.refused);
    EXPECT_TRUE(DeviceHistoryImport::candidates(m.root(), store.pathIndex(), {}, 0).empty());
    EXPECT_EQ(X::readManifest(m.root()).manifest->tracks.at(b.sourceKey).track.playCount, 2);

    // Remove P2 with its orphaned tracks: c goes with its files; b stays (P1 lists it).
    const auto p2 = std::find_if(manifestAfter->playlists.begin(), manifestAfter->playlists.end(),
                                 [](const auto& p) { return p.sourceID == "P2"; })->playlist.id;
    const auto cFile = m.root() / "Contents/AC_DC/Album/c.wav";
    auto removal = X::remove(m.root(), {p2}, {}, true, 1781000000);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->playlistsRemoved, 1);
    EXPECT_EQ(removal->tracksRemoved, 1);
    EXPECT_EQ(removal->filesRemoved, 4);
    EXPECT_FALSE(fs::exists(cFile));
    contents = DeviceBrowse::read(m.root());
    EXPECT_EQ(contents->tracks.size(), 2u);
    EXPECT_EQ(contents->playlists.size(), 1u);

    // Rename: the medium passes the refusal test throughout.
    auto renamed = X::rename(m.root(), "MY STICK", 1781000000);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(X::deviceName(m.root()), "MY STICK");
    const auto pdb = readFile(m.root() / X::databasePath);
    EXPECT_EQ(DevicePDB::deviceName(std::span(reinterpret_cast<const uint8_t*>(pdb->data()), pdb->size())), "MY STICK");
    EXPECT_FALSE(X::refusal(m.root(), X::readManifest(m.root()).manifest));
    auto colors = X::renameColor(m.root(), 3, "Warm", 1781000000);
    ASSERT_TRUE(colors);
    EXPECT_EQ((*colors)[2], "Warm");
    EXPECT_EQ((*colors)[0], "Pink");
}

TEST(DeviceWorkflow, ReexportCopiesOnlyWhatChanged) {
    Medium m;
    const auto a = m.item("a"), b = m.item("b");
    m.run(m.request({a, b}));
    // Touching a file re-copies it; deleting one analysis file rewrites all three.
    fs::last_write_time(a.source, fs::last_write_time(a.source) + std::chrono::seconds(5));
    const auto mb = X::readManifest(m.root()).manifest->tracks.at(b.sourceKey);
    fs::remove(m.root() / X::withExtension(mb.track.analysisPath, "EXT").substr(1));
    auto again = m.run(m.request({a, b}));
    EXPECT_EQ(again.copied, 1);
    EXPECT_EQ(again.analysisWritten, 1);
    EXPECT_EQ(again.analysisUnchanged, 1);
    EXPECT_TRUE(fs::exists(m.root() / X::withExtension(mb.track.analysisPath, "EXT").substr(1)));
}

TEST(DeviceWorkflow, NoRoomCancelAndFailedManifest) {
    Medium m;
    const auto a = m.item("a"), b = m.item("b"), c = m.item("c"), d = m.item("d");
    auto r = m.request({a, b, c, d});
    int asked = 0;
    r.volumeSpace = [&](const fs::path&) { return ++asked == 3 ? X::Space{100, 10} : X::Space{0, 0}; };
    auto result = m.run(r);
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.leftOutAfterNoRoom, 1);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].reason, X::Reason::notEnoughSpace);
    EXPECT_TRUE(fs::exists(m.root() / X::databasePath));

    Medium fresh;
    auto cancelled = X::exportRun(fresh.request({fresh.item("a")}), nullptr, [] { return true; });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, Kind::cancelled);
    EXPECT_TRUE(X::readManifest(fresh.root()).manifest->tracks.empty());
    EXPECT_TRUE(fs::is_empty(fresh.root() / "Contents"));

    // A manifest that cannot be written at the end takes the files the run created with it.
    Medium locked;
    const auto x = locked.item("x");
    locked.run(locked.request({}));
    fs::create_directories(locked.root() / ".sorvane/.device-library.json.svtmp");  // staging cannot be made
    auto failed = X::exportRun(locked.request({x}), nullptr, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Kind::unwritable);
    EXPECT_FALSE(fs::exists(locked.root() / "Contents/Artist/Album/x.wav"));
    EXPECT_TRUE(X::readManifest(locked.root()).manifest->tracks.empty());
}

TEST(DeviceWorkflow, NewerManifestAndUnreadableDatabaseAreRefused) {
    Medium m;
    const auto a = m.item("a");
    m.run(m.request({a}, {list("P", {&a})}));
    const auto manifestFile = m.root() / X::manifestPath;
    auto text = *readFile(manifestFile);
    auto json = *parseJson(text);
    json["version"] = 2;
    ASSERT_TRUE(writeFileAtomically(manifestFile, *writeJson(json)));
    auto refused = X::exportRun(m.request({a}), nullptr, nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::newerManifest);
    EXPECT_EQ(*readFile(manifestFile), *writeJson(json));  // never rewritten in the older form
    ASSERT_TRUE(writeFileAtomically(manifestFile, text));

    // An old database that cannot be read is not replaced by one without the players' histories.
    const auto pdb = m.root() / X::databasePath;
    const auto pdbBytes = *readFile(pdb);
    fs::remove(pdb);
    fs::create_directories(pdb / "unreadable");
    for (auto refused : {X::rename(m.root(), "N", 0).ok(), X::remove(m.root(), {}, {}, false, 0).ok()})
        EXPECT_FALSE(refused);
    EXPECT_FALSE(X::readManifest(m.root()).manifest->deviceName);
    fs::remove_all(pdb);
    ASSERT_TRUE(writeFileAtomically(pdb, pdbBytes));

    // The database is written before the manifest on removal: a database that could not be
    // replaced leaves a medium that still passes the refusal test.
    const auto pdbFolder = m.root() / "HALVORN/crateline";
    fs::create_directories(pdbFolder / ".export.pdb.svtmp");  // the staging file cannot be made
    auto failedRemoval = X::remove(m.root(), {}, {X::readManifest(m.root()).manifest->tracks.begin()->second.track.id},
                                   false, 0);
    fs::remove(pdbFolder / ".export.pdb.svtmp");
    ASSERT_FALSE(failedRemoval);
    EXPECT_FALSE(X::refusal(m.root(), X::readManifest(m.root()).manifest));
}

TEST(DeviceWorkflow, CraftedManifestTouchesNothingOutsideTheRoot) {
    Medium m;
    const auto a = m.item("a");
    m.run(m.request({a}, {list("P", {&a})}));
    test::TempDir outside;
    const auto victim = outside.path() / "victim.DAT";
    std::ofstream(victim) << "keep";
    std::ofstream(outside.path() / "victim.EXT") << "keep";
    fs::create_symlink(outside.path(), m.root() / "Contents/out");

    auto manifest = *X::readManifest(m.root()).manifest;
    const std::vector<std::string> crafted = {"/../" + outside.path().filename().string() + "/victim.DAT",
                                              outside.path().string() + "/victim.DAT", "/Contents/out/victim.DAT",
                                              "/Contents/./x/../../../victim.DAT"};
    uint32_t id = 100;
    for (const auto& path : crafted) {
        X::ManifestTrack t = manifest.tracks.begin()->second;
        t.track.id = ++id;
        t.track.devicePath = path;
        t.track.analysisPath = path;
        t.track.artworkPath = path;
        manifest.tracks["crafted" + std::to_string(id)] = t;
    }
    ASSERT_TRUE(X::writeManifest(m.root(), manifest));
    // A re-export of the crafted entries, then their removal.
    X::Request r = m.request({});
    for (const auto& [key, t] : manifest.tracks)
        if (key.starts_with("crafted")) {
            X::Item i = a;
            i.sourceKey = key;
            i.artwork = std::vector<uint8_t>{1};
            r.items.push_back(i);
        }
    m.run(r);  // an absolute path is taken as one beneath the root, where it may be written
    std::set<uint32_t> ids;
    for (uint32_t k = 101; k <= id; ++k) ids.insert(k);
    auto removal = X::remove(m.root(), {}, ids, false, 0);
    ASSERT_TRUE(removal);
    for (const char* ext : {"DAT", "EXT"}) {
        std::ifstream in(outside.path() / (std::string("victim.") + ext));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep") << ext;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 2);
}

TEST(DeviceWorkflow, OneLockPerMediumKeepsConcurrentChanges) {
    Medium m;
    const auto a = m.item("a");
    m.run(m.request({a}));
    // A rename and a colour rename from two threads: both changes survive.
    std::thread t1([&] { EXPECT_TRUE(X::rename(m.root(), "NAME", 0)); });
    std::thread t2([&] { EXPECT_TRUE(X::renameColor(m.root(), 2, "Hot", 0)); });
    t1.join();
    t2.join();
    const auto manifest = *X::readManifest(m.root()).manifest;
    EXPECT_EQ(manifest.deviceName, "NAME");
    ASSERT_TRUE(manifest.colorNames);
    EXPECT_EQ((*manifest.colorNames)[1], "Hot");
}

TEST(DeviceWorkflow, PlayerSettingsOnTheMedium) {
    Medium m;
    auto r = m.request({});
    r.mySettings = X::MySettingsRequest::withWaveformColor(DJSystemSettings{}, 3);
    auto first = m.run(r);
    EXPECT_EQ(first.mySettingsWritten,
              (std::vector<std::string>{"MYSETTING.DAT", "MYSETTING2.DAT", "KMXMYSETTING.DAT", "DEVSETTING.DAT"}));
    auto second = m.run(r);
    EXPECT_TRUE(second.mySettingsWritten.empty());
    // A player's change is left alone and reported.
    std::ofstream(m.root() / "HALVORN/MYSETTING.DAT", std::ios::binary) << "player";
    r.mySettings->settings->lcdBrightness = 5;
    auto third = m.run(r);
    EXPECT_EQ(third.mySettingsLeft, (std::vector<std::string>{"MYSETTING.DAT"}));
    EXPECT_EQ(std::count(third.mySettingsWritten.begin(), third.mySettingsWritten.end(), "MYSETTING.DAT"), 0);
    std::ifstream in(m.root() / "HALVORN/MYSETTING.DAT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "player");

    Medium hfs;
    DeviceExportNaming::setTypeOverride(hfs.root(), "hfsplus");
    auto onHFS = hfs.run([&] { auto q = hfs.request({}); q.mySettings = r.mySettings; return q; }());
    EXPECT_TRUE(fs::exists(hfs.root() / ".HALVORN/DEVSETTING.DAT"));
    EXPECT_FALSE(X::refusal(hfs.root(), X::readManifest(hfs.root()).manifest));
}

}  // namespace
}  // namespace device_workflow_test
}  // namespace sorvane
