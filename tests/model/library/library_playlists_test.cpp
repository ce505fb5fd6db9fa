// Playlist files and folders brought in as playlists, and lists written out, through the library
// controller with a scripted prompter and executors run by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <fstream>

#include "library/interchange/playlist_file.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "model/model_harness.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {
namespace library_playlists_test {
namespace {

namespace fs = std::filesystem;

class PlaylistFiles : public ::testing::Test {
protected:
    PlaylistFiles() {
        paths::setHomeForTesting(home.path());
        fs::create_directories(music());
        LibraryController::Seams s;
        s.clock = &clock;
        s.worker = &worker;
        s.defaults = defaults.get();
        s.cratelineSettings = home.path() / "absent.settings";
        s.cueDirectory = home.path() / "Cues";
        s.editsDirectory = home.path() / "Edits";
        controller = std::make_unique<LibraryController>(home.path() / "Library", s);
        QObject::connect(controller.get(), &LibraryController::noticed,
                         [this](QString t) { notices.push_back(t.toStdString()); });
        controller->setPrompter(&prompter);
    }
    ~PlaylistFiles() override {
        controller.reset();
        paths::setHomeForTesting({});
    }

    fs::path music() const { return home.path() / "Music"; }
    fs::path file(const fs::path& p, const std::string& bytes = "audio") const {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    void drain() {
        for (int i = 0; i < 20; ++i) {
            while (worker.runOne()) {
            }
            QCoreApplication::sendPostedEvents();
            if (!worker.pending()) break;
        }
    }
    const LibraryStore& store() const { return controller->store(); }
    std::vector<std::string> topNames() const {
        std::vector<std::string> out;
        for (const auto& n : store().playlists) out.push_back(n.name);
        return out;
    }
    // The files of a playlist, by name relative to the music folder, in list order.
    std::vector<std::string> entries(const PlaylistNode& node) const {
        std::vector<std::string> out;
        for (const auto& id : node.trackIDs) {
            const auto it = store().tracks.find(id);
            out.push_back(it == store().tracks.end() ? "?" : fs::path(it->second.path).lexically_relative(music()).string());
        }
        return out;
    }

    test::TempDir home;
    std::unique_ptr<Defaults> defaults = Defaults::inMemory();
    test::ManualClock clock;
    test::QueueExecutor worker;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryController> controller;
    std::vector<std::string> notices;
};

TEST_F(PlaylistFiles, EachChosenFileBecomesATopLevelPlaylistOfItsPlayableEntries) {
    auto& c = *controller;
    const std::string first = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Old"), std::nullopt);
    file(music() / "a.mp3");
    file(music() / "b.flac");
    file(music() / "notes.txt");
    fs::create_directories(music() / "folder.mp3");
    ASSERT_EQ(::mkfifo((music() / "pipe.mp3").c_str(), 0600), 0);
    fs::create_symlink(music() / "a.mp3", music() / "link.mp3");
    const fs::path lists = home.path() / "Lists";
    file(lists / "set1.m3u", "#EXTM3U\n../Music/a.mp3\n../Music/pipe.mp3\n/dev/null\n../Music/gone.mp3\n"
                             "../Music/notes.txt\n../Music/folder.mp3\n../Music/b.flac\n../Music/a.mp3\n"
                             "../Music/link.mp3\n");
    file(lists / "set2.pls", "[playlist]\nFile2=" + (music() / "a.mp3").string() + "\nFile1=" +
                                 (music() / "b.flac").string() + "\n");
    file(lists / "empty.m3u8", "#EXTM3U\n");
    prompter.answerFiles({(lists / "set1.m3u").string(), (lists / "unreadable.m3u").string(),
                          (lists / "set2.pls").string(), (lists / "empty.m3u8").string(), (lists / "set1.m3u").string()});
    c.importPlaylistFile();

    ASSERT_EQ(prompter.panels().size(), 1u);
    EXPECT_EQ(prompter.panels()[0].extensions, (std::vector<std::string>{"m3u", "m3u8", "pls"}));
    EXPECT_TRUE(prompter.panels()[0].multiple);
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Old", "set1", "set2", "empty", "set1"}));
    EXPECT_EQ(store().playlists[0].id, first);
    // Only existing regular audio files (links followed); repeats kept in the file's order.
    const std::vector<std::string> set1 = {"a.mp3", "b.flac", "a.mp3", "link.mp3"};
    EXPECT_EQ(entries(store().playlists[1]), set1);
    EXPECT_EQ(entries(store().playlists[4]), set1);
    EXPECT_EQ(entries(store().playlists[2]), (std::vector<std::string>{"b.flac", "a.mp3"}));
    EXPECT_TRUE(store().playlists[3].trackIDs.empty());
    EXPECT_NE(store().playlists[1].id, store().playlists[4].id);
    EXPECT_EQ(notices, std::vector<std::string>{L("playlist.import.failed", {std::string("unreadable.m3u")})});
    for (const auto& [id, t] : store().tracks) {
        const std::string name = fs::path(t.path).filename().string();
        EXPECT_TRUE(name == "a.mp3" || name == "b.flac" || name == "link.mp3") << name;
    }
}

TEST_F(PlaylistFiles, CancelledPanelChangesNothing) {
    const auto before = controller->storeRevision();  // a new library starts with its presets
    controller->importPlaylistFile();
    controller->chooseFolderAsPlaylist();
    EXPECT_EQ(controller->storeRevision(), before);
    EXPECT_EQ(prompter.panels().at(1).mode, FilePanel::Mode::OpenFolder);
    EXPECT_EQ(prompter.panels().at(1).title, L("library.import.confirm"));
}

TEST_F(PlaylistFiles, FolderImportOrdersByNameAndCountsEveryFileFound) {
    auto& c = *controller;
    const fs::path crate = music() / "Crate";
    file(crate / "Track 10.mp3");
    file(crate / "Track 2.mp3");
    file(crate / "sub" / "Track 1.wav");
    file(crate / ".hidden.mp3");
    file(crate / "cover.jpg");
    // Already in the collection: counted in the notice, but not new to it.
    c.importIntoCollection({crate / "Track 2.mp3"});
    drain();
    notices.clear();
    // Only a top-level playlist of that name asks: a folder or a nested playlist does not.
    const std::string folder = c.newNode(PlaylistNode::Kind::folder, std::nullopt, std::string("Crate"), std::nullopt);
    c.newNode(PlaylistNode::Kind::playlist, folder, std::string("Crate"), std::nullopt);
    prompter.answerFiles({crate.string()});
    c.chooseFolderAsPlaylist();
    drain();
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Crate", "Crate"}));
    const PlaylistNode& made = store().playlists[1];
    EXPECT_EQ(made.kind, PlaylistNode::Kind::playlist);
    EXPECT_EQ(entries(made), (std::vector<std::string>{"Crate/sub/Track 1.wav", "Crate/Track 2.mp3", "Crate/Track 10.mp3"}));
    EXPECT_EQ(notices, std::vector<std::string>{L("playlist.folderImport.done", {int64_t(3), std::string("Crate")})});
}

TEST_F(PlaylistFiles, ReplacingATopLevelPlaylistAsksFirst) {
    auto& c = *controller;
    const fs::path crate = music() / "Set";
    file(crate / "x.mp3");
    const std::string old = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Set"), std::nullopt);
    c.setPalette(0, old);
    const int64_t before = c.storeRevision();

    // Cancelled: nothing changes and the folder is not read.
    prompter.answerButton(1);
    c.importFolderAsPlaylist(crate);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, L("playlist.folderImport.replace.title", {std::string("Set")}));
    EXPECT_EQ(prompter.asked()[0].buttons,
              (std::vector<std::string>{L("playlist.folderImport.replace"), L("common.cancel")}));
    EXPECT_EQ(worker.pending(), 0u);
    EXPECT_EQ(c.storeRevision(), before);

    // Confirmed: the old playlist (and its palette slot) goes before the folder is read.
    prompter.answerButton(0);
    c.importFolderAsPlaylist(crate);
    EXPECT_EQ(store().node(old), nullptr);
    EXPECT_FALSE(store().palette[0]);
    drain();
    ASSERT_EQ(topNames(), std::vector<std::string>{"Set"});
    EXPECT_EQ(entries(store().playlists[0]), std::vector<std::string>{"Set/x.mp3"});

    // Confirmed over a folder without audio: the old playlist stays deleted.
    fs::remove(crate / "x.mp3");
    prompter.answerButton(0);
    c.importFolderAsPlaylist(crate);
    drain();
    EXPECT_TRUE(store().playlists.empty());
    EXPECT_EQ(notices.back(), L("library.import.none"));
}

TEST_F(PlaylistFiles, ExportWritesTheChosenFileOrSaysItCouldNot) {
    auto& c = *controller;
    const std::string id = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Warmup"), std::nullopt);
    TrackRecord r;
    r.artist = "Ana";
    r.title = "Intro";
    r.url = "/m/a.mp3";
    r.duration = 61;
    const fs::path out = home.path() / "out";
    fs::create_directories(out);

    prompter.answerFiles({(out / "w.m3u8").string()});
    c.exportList(id, {r}, true);
    prompter.answerFiles({(out / "w.txt").string()});
    c.exportList(id, {r}, false);
    prompter.answerFiles({(out / "t.txt").string()});
    c.exportText(id, "hi");
    ASSERT_EQ(prompter.panels().size(), 3u);
    EXPECT_EQ(prompter.panels()[0].mode, FilePanel::Mode::Save);
    EXPECT_EQ(prompter.panels()[0].suggestedName, "Warmup.m3u8");
    EXPECT_EQ(prompter.panels()[1].suggestedName, "Warmup.txt");
    EXPECT_EQ(prompter.panels()[2].suggestedName, "Warmup.txt");
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(slurp(out / "w.m3u8"), "#EXTM3U\r\n#EXTINF:61,Ana - Intro\r\n/m/a.mp3\r\n");
    EXPECT_EQ(slurp(out / "w.txt"), PlaylistFile::txt({r}));
    EXPECT_EQ(slurp(out / "t.txt"), std::string("\xFF\xFEh\0i\0", 6));
    EXPECT_TRUE(notices.empty());

    // A folder that is not there: the failure notice names the chosen file; nothing is left.
    prompter.answerFiles({(out / "gone" / "w.m3u8").string()});
    c.exportList(id, {r}, true);
    EXPECT_EQ(notices, std::vector<std::string>{L("playlist.export.failed", {std::string("w.m3u8")})});
    EXPECT_FALSE(fs::exists(out / "gone"));

    // An unknown node or a cancelled panel writes nothing.
    c.exportList("nope", {r}, true);
    EXPECT_EQ(prompter.panels().size(), 4u);
    c.exportText(id, "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace library_playlists_test
}  // namespace sorvane
