// The crateline XML library on the model: reading with a status line, the merge into the track
// list, the export document, and a whole library written and read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "library/interchange/crateline_xml_export.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace sorvane {
namespace crateline_library_test {
namespace {

namespace fs = std::filesystem;
using Export = CratelineXMLExport;

fs::path touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "audio";
    return p;
}

Export::Track xmlTrack(const fs::path& url, const std::string& title) {
    Export::Track t;
    t.record.url = url;
    t.record.title = title;
    return t;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class CratelineModel : public ::testing::Test {
protected:
    CratelineModel() {
        h.readTrack = [](const fs::path&) { return TrackReaders::All{}; };  // files unreadable: tags stay
    }
    // Background work and queued calls, without running analyses of the fixture files.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            bool worked = false;
            while (h.loads.runOne()) worked = true;
            h.events();
            if (!worked && !h.loads.pending()) break;
        }
    }
    fs::path xml() const { return h.home.path() / "export" / "crateline.xml"; }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& t : h.model->tracks()) out.push_back(t.title());
        return out;
    }

    test::Harness h;
};

TEST_F(CratelineModel, StatusCountsTracksWhoseFilesExistAndPlaylistsNotFolders) {
    const fs::path dir = h.home.path() / "Outside";
    std::vector<Export::Track> tracks;
    for (int i = 1; i <= 8; ++i) tracks.push_back(xmlTrack(touch(dir / ("t" + std::to_string(i) + ".mp3")), "T"));
    tracks.push_back(xmlTrack(dir / "gone.mp3", "Gone"));
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    tracks.push_back(xmlTrack(dir / "pipe.mp3", "Pipe"));  // a FIFO never becomes a track
    const std::vector<Export::Node> tree = {
        Export::Node::folder("A", {Export::Node::playlist("1", {0}), Export::Node::folder("Deep", {Export::Node::playlist("2", {})})}),
        Export::Node::folder("B", {Export::Node::playlist("3", {1})})};
    write(xml(), Export::data(tracks, tree, "p", "v", "c", Export::BeatGridMode::no));

    AppModel& m = h.start();
    settle();
    m.loadCratelineXML(xml());
    EXPECT_EQ(m.cratelineStatus(), ui("crateline.loading"));
    settle();
    EXPECT_EQ(m.cratelineStatus(), ui("crateline.loaded", {int64_t(8), int64_t(3)}) + QString::fromUtf8(" \u00B7 ") +
                                       ui("crateline.missing", {int64_t(2)}));
    EXPECT_EQ(m.cratelineTracks().size(), 8u);
    EXPECT_EQ(m.tracks().size(), 8u);
    EXPECT_EQ(m.cratelineTracks().count(LibraryStore::pathKey(dir / "pipe.mp3")), 0u);

    // A file that does not read keeps the earlier library and says so.
    const auto before = m.cratelineLibrary();
    m.loadCratelineXML(h.home.path() / "nothing.xml");
    settle();
    EXPECT_EQ(m.cratelineLibrary(), before);
    EXPECT_TRUE(m.cratelineStatus().isEmpty());
    EXPECT_EQ(m.notice(), ui("crateline.failed", {std::string("nothing.xml")}));
}

TEST_F(CratelineModel, MergeRulesAndTitleOrder) {
    const fs::path dir = h.musicFolder();
    const fs::path alpha = touch(dir / "alpha.mp3"), keyed = touch(dir / "keyed.mp3"), two = touch(dir / "two.mp3"),
                   ten = touch(dir / "ten.mp3"), bare = touch(dir / "bare.mp3");
    AppModel& m = h.start();
    settle();
    std::vector<LibraryTrack> list = m.tracks();
    ASSERT_EQ(list.size(), 5u);
    for (auto& t : list) {
        if (t.url == alpha) {
            t.tagTitle = "Alpha";
            t.info.bitrate = 320;
        }
        if (t.url == keyed) {
            t.tagTitle = "Keyed";
            t.cratelineKeyText = "8A";
        }
    }
    m.setTracks(list);

    std::vector<Export::Track> x = {xmlTrack(alpha, "Beta"), xmlTrack(keyed, ""), xmlTrack(two, "Track 2"),
                                    xmlTrack(ten, "Track 10"), xmlTrack(bare, "")};
    x[0].record.info.bitrate = 256;
    x[4].record.info.bitrate = 256;
    write(xml(), Export::data(x, {}, "p", "v", "c", Export::BeatGridMode::no));
    m.loadCratelineXML(xml());
    settle();
    auto find = [&](const fs::path& url) {
        for (const auto& t : m.tracks())
            if (t.url == url) return t;
        return LibraryTrack{};
    };
    EXPECT_EQ(find(alpha).tagTitle, "Beta");
    EXPECT_EQ(find(alpha).info.bitrate, 320);  // the file's own fact wins
    EXPECT_EQ(find(bare).info.bitrate, 256);
    EXPECT_EQ(find(keyed).tagTitle, "Keyed");  // an empty XML title keeps the listed one
    EXPECT_FALSE(find(keyed).cratelineKeyText);
    EXPECT_EQ(find(two).cratelineID, "3");
    EXPECT_EQ(titles(), (std::vector<std::string>{"bare", "Beta", "Keyed", "Track 2", "Track 10"}));
}

TEST_F(CratelineModel, OnlyTheNewestReadPublishes) {
    const fs::path dir = h.home.path() / "Outside";
    write(dir / "old.xml", Export::data({xmlTrack(touch(dir / "a.mp3"), "A")}, {}, "old", "1", "", Export::BeatGridMode::no));
    write(dir / "new.xml", Export::data({xmlTrack(touch(dir / "b.mp3"), "B")}, {}, "new", "2", "", Export::BeatGridMode::no));
    AppModel& m = h.start();
    settle();
    m.loadCratelineXML(dir / "old.xml");
    m.loadCratelineXML(dir / "new.xml");
    ASSERT_TRUE(h.loads.runNewest());  // the newer read ends first
    h.events();
    settle();  // then the older one
    ASSERT_TRUE(m.cratelineLibrary());
    EXPECT_EQ(m.cratelineLibrary()->product, "new 2");
    EXPECT_EQ(titles(), (std::vector<std::string>{"B"}));
}

TEST_F(CratelineModel, StartReadsTheSavedFileAndKeepsItOverTheFolderScan) {
    const fs::path dir = h.home.path() / "Outside";
    write(xml(), Export::data({xmlTrack(touch(dir / "x.mp3"), "X")}, {Export::Node::playlist("P", {0})}, "p", "", "",
                              Export::BeatGridMode::no));
    h.addTrack("scanned.wav", 1);
    h.defaults().set("cratelineXML", xml().string());
    AppModel& m = h.start();
    settle();
    ASSERT_TRUE(m.cratelineLibrary());
    EXPECT_EQ(titles(), (std::vector<std::string>{"scanned", "X"}));
    // The tracks of its playlist come from the list.
    const auto listed = m.tracks(*m.cratelineLibrary()->playlists.at(0));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].url, dir / "x.mp3");
}

TEST_F(CratelineModel, ChoosingAFileRemembersItAndReadsIt) {
    write(xml(), Export::data({}, {}, "chosen", "3", "", Export::BeatGridMode::no));
    AppModel& m = h.start();
    settle();
    m.chooseCratelineXML();  // cancelled: nothing remembered
    EXPECT_FALSE(h.defaults().stringValue("cratelineXML"));
    h.prompter.answerFiles({xml().string()});
    m.chooseCratelineXML();
    EXPECT_EQ(h.prompter.panels().back().extensions, std::vector<std::string>{"xml"});
    EXPECT_EQ(h.defaults().stringValue("cratelineXML"), xml().string());
    settle();
    ASSERT_TRUE(m.cratelineLibrary());
    EXPECT_EQ(m.cratelineLibrary()->product, "chosen 3");
    EXPECT_EQ(m.cratelineStatus(), ui("crateline.loaded", {int64_t(0), int64_t(0)}));
}

TEST_F(CratelineModel, ExportDocumentKnownAnswers) {
    const fs::path dir = h.musicFolder();
    const fs::path a = touch(dir / "a.mp3"), b = touch(dir / "b.mp3");
    AppModel& m = h.start();
    settle();
    CueStore::TrackCues cues;
    cues.hotCues = {{1, 12.3456, 255, 0, 0, std::nullopt, "Intro"}, {2, 0.0005, {}, {}, {}, std::nullopt, {}}};
    cues.memoryCues = {30.0004, 40.0};
    cues.memoryMarks = std::vector<CueStore::MemoryMark>{{30.0, {}, {}, {}, "Drop"}, {40.001, {}, {}, {}, "Far"}};
    ASSERT_TRUE(CueStore(CueStore::defaultDirectory()).save(cues, a));
    TrackEdits edits;
    edits.grid = GridState(100, 0.5, 0.5);
    ASSERT_TRUE(TrackEditStore(TrackEditStore::defaultDirectory()).save(edits, a));
    std::vector<LibraryTrack> list = m.tracks();
    for (auto& t : list) {
        t.analysis = TrackAnalysis::make(60, 128.0, 0.1, std::nullopt, std::nullopt, -10);
    }
    m.setTracks(list);
    h.defaults().set(LibraryController::xmlBeatGridKey, int64_t(7));
    EXPECT_EQ(m.library().xmlBeatGrid(), Export::BeatGridMode::changePoints);
    h.defaults().set(LibraryController::xmlBeatGridKey, int64_t(2));
    EXPECT_EQ(m.library().xmlBeatGrid(), Export::BeatGridMode::everyBeat);

    auto job = m.library().cratelineXMLJob();
    ASSERT_TRUE(job);
    auto [bytes, count] = LibraryController::cratelineXMLData(*job);
    EXPECT_EQ(count, 2);
    auto back = CratelineLibrary::parse(bytes);
    ASSERT_TRUE(back);
    const auto* ta = back->track(a);
    ASSERT_NE(ta, nullptr);
    ASSERT_EQ(ta->cues.size(), 4u);
    EXPECT_EQ(ta->cues[0].start, 12.346);
    EXPECT_EQ(ta->cues[0].name, "Intro");
    EXPECT_EQ(ta->cues[0].color, (CratelineLibrary::Cue::Color{255, 0, 0}));
    EXPECT_EQ(ta->cues[1].start, 0.001);
    EXPECT_EQ(ta->cues[2].name, "Drop");
    EXPECT_FALSE(ta->cues[2].color);
    EXPECT_EQ(ta->cues[3].name, "");  // a mark 0.001 s away lends no comment
    ASSERT_TRUE(ta->grid);
    EXPECT_NEAR(ta->grid->bpm, 100, 1e-9);  // the edited grid wins
    const auto* tb = back->track(b);
    ASSERT_TRUE(tb && tb->grid);
    EXPECT_NEAR(tb->grid->bpm, 128, 1e-9);  // the analysis gives a constant grid
    EXPECT_NEAR(std::fmod(tb->grid->firstBeat, 60.0 / 128), 0.1, 1e-3);
}

TEST_F(CratelineModel, ExportCommandWritesAndReports) {
    touch(h.musicFolder() / "a.mp3");
    AppModel& m = h.start();
    settle();
    h.prompter.answerFiles({xml().string()});
    fs::create_directories(xml().parent_path());
    m.library().exportCratelineXML();
    ASSERT_EQ(h.prompter.panels().back().suggestedName, "crateline.xml");
    EXPECT_EQ(m.notice(), ui("clxml.export.running"));
    settle();
    EXPECT_EQ(m.notice(), ui("clxml.export.done", {int64_t(1), std::string("crateline.xml")}));
    EXPECT_TRUE(CratelineLibrary::load(xml()));

    h.prompter.answerFiles({(h.home.path() / "no such folder" / "x.xml").string()});
    m.library().exportCratelineXML();
    settle();
    EXPECT_EQ(m.notice(), ui("playlist.export.failed", {std::string("x.xml")}));
}

// A whole library written out and read into an empty one: the same tracks, cues and playlists.
TEST_F(CratelineModel, ThousandTracksRoundTrip) {
    const fs::path dir = h.home.path() / "Big";
    std::vector<LibraryTrack> list;
    const CueStore cueStore(CueStore::defaultDirectory());
    for (int i = 0; i < 1000; ++i) {
        LibraryTrack t;
        t.url = touch(dir / ("Track " + std::to_string(i) + " é.mp3"));
        t.tagTitle = "Title " + std::to_string(i) + " <&>";
        t.artist = "Artist " + std::to_string(i % 37);
        t.cratelineKeyText = std::to_string(i % 12 + 1) + "A";
        list.push_back(t);
        CueStore::TrackCues c;
        c.hotCues = {{i % 8, 1.5 + i, 10, 20, 30, std::nullopt, "Hot " + std::to_string(i)}};
        c.memoryCues = {100.25};
        c.memoryLoopEnds = std::vector<double>{104.25};
        ASSERT_TRUE(cueStore.save(c, t.url));
    }
    AppModel& m = h.start();
    settle();
    m.setTracks(list);
    std::vector<std::string> folderIDs;
    m.library().mutate([&](LibraryStore& s) {
        PlaylistNode folder("Crates", PlaylistNode::Kind::folder, {}, std::nullopt, "F");
        s.add(folder, std::nullopt);
        for (int p = 0; p < 3; ++p) {
            PlaylistNode n("List " + std::to_string(p), PlaylistNode::Kind::playlist, {}, std::nullopt, "P" + std::to_string(p));
            s.add(n, std::optional<std::string>("F"));
        }
    });
    for (int p = 0; p < 3; ++p) {
        std::vector<fs::path> files;
        for (int i = p; i < 1000; i += 7) files.push_back(list[size_t(i)].url);
        m.library().add(files, "P" + std::to_string(p));
    }
    auto job = m.library().cratelineXMLJob();
    ASSERT_TRUE(job);
    write(xml(), LibraryController::cratelineXMLData(*job).first);

    // An empty library in a home of its own reads it back.
    std::vector<std::vector<std::string>> expected(3);
    for (int p = 0; p < 3; ++p)
        for (const auto& u : m.library().urls("P" + std::to_string(p))) expected[size_t(p)].push_back(LibraryStore::pathKey(u));
    {
        test::Harness fresh;
        fresh.readTrack = h.readTrack;
        AppModel& other = fresh.start();
        other.loadCratelineXML(xml());
        for (int i = 0; i < 50 && fresh.loads.pending(); ++i) {
            while (fresh.loads.runOne()) {
            }
            fresh.events();
        }
        fresh.events();
        ASSERT_TRUE(other.cratelineLibrary());
        const CratelineLibrary& lib = *other.cratelineLibrary();
        ASSERT_EQ(other.tracks().size(), 1000u);
        std::map<std::string, LibraryTrack> byKey;
        for (const auto& t : other.tracks()) byKey[LibraryStore::pathKey(t.url)] = t;
        for (const auto& t : list) {
            const auto& got = byKey.at(LibraryStore::pathKey(t.url));
            EXPECT_EQ(got.tagTitle, t.tagTitle);
            EXPECT_EQ(got.artist, t.artist);
            EXPECT_EQ(got.cratelineKeyText, t.cratelineKeyText);
            const auto* x = lib.track(t.url);
            ASSERT_NE(x, nullptr);
            const auto c = *cueStore.load(t.url);
            ASSERT_EQ(x->cues.size(), 2u);
            EXPECT_EQ(x->cues[0].hotCueSlot, c.hotCues[0].slot);
            EXPECT_EQ(x->cues[0].start, c.hotCues[0].seconds);
            EXPECT_EQ(x->cues[0].name, *c.hotCues[0].comment);
            EXPECT_EQ(x->cues[0].color, (CratelineLibrary::Cue::Color{10, 20, 30}));
            EXPECT_EQ(x->cues[1].start, 100.25);
            EXPECT_EQ(x->cues[1].end, 104.25);
        }
        ASSERT_EQ(lib.playlists.size(), 1u);
        const auto& folder = *lib.playlists[0];
        EXPECT_EQ(folder.name, "Crates");
        ASSERT_EQ(folder.children->size(), 3u);
        for (int p = 0; p < 3; ++p) {
            const auto& pl = *(*folder.children)[size_t(p)];
            EXPECT_EQ(pl.name, "List " + std::to_string(p));
            std::vector<std::string> got;
            for (const auto& id : pl.trackIDs) got.push_back(LibraryStore::pathKey(*lib.tracks.at(id).url));
            EXPECT_EQ(got, expected[size_t(p)]);
        }
    }
    paths::setHomeForTesting(h.home.path());  // the first model's home again
}

}  // namespace
}  // namespace crateline_library_test
}  // namespace sorvane
