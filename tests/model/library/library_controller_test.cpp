// The library controller over a temporary library folder, with a hand-moved clock and executors
// run by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "library/store/library_store_file.h"
#include "model/decks/deck_display.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "model/model_harness.h"
#include "platform/defaults.h"

namespace sorvane {
namespace library_controller_test {
namespace {

namespace fs = std::filesystem;
using test::ManualClock;
using test::QueueExecutor;

class Library : public ::testing::Test {
protected:
    Library() {
        paths::setHomeForTesting(home.path());
        fs::create_directories(music());
    }
    ~Library() override {
        controller.reset();
        paths::setHomeForTesting({});
    }

    fs::path folder() const { return home.path() / "Library"; }
    fs::path music() const { return home.path() / "Music"; }
    fs::path file(const std::string& name, bool create = true) const {
        const fs::path p = music() / name;
        if (create) std::ofstream(p) << "audio";
        return p;
    }

    LibraryController& open() {
        LibraryController::Seams s;
        s.clock = &clock;
        s.worker = &worker;
        s.defaults = defaults.get();
        s.cratelineSettings = home.path() / "absent.settings";
        s.cueDirectory = home.path() / "Cues";
        s.editsDirectory = home.path() / "Edits";
        controller = std::make_unique<LibraryController>(folder(), s);
        QObject::connect(controller.get(), &LibraryController::noticed,
                         [this](QString t) { notices.push_back(t.toStdString()); });
        controller->setPrompter(&prompter);
        return *controller;
    }
    void events() { QCoreApplication::sendPostedEvents(); }
    void drain() {
        for (int i = 0; i < 20; ++i) {
            while (worker.runOne()) {
            }
            events();
            if (!worker.pending()) break;
        }
    }
    std::optional<LibraryStore> onDisk() const {
        if (!fs::exists(LibraryStoreFile::file(folder()))) return std::nullopt;
        return LibraryStoreFile::load(folder()).first;
    }

    test::TempDir home;
    std::unique_ptr<Defaults> defaults = Defaults::inMemory();
    ManualClock clock;
    QueueExecutor worker;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryController> controller;
    std::vector<std::string> notices;
};

void rename(LibraryStore& s, const std::string& id, const std::string& name) {
    s.update(id, [&](PlaylistNode& n) { n.name = name; });
}

// ---------------------------------------------------------------------------------------------
// Edit path and saves

TEST_F(Library, BurstOfEditsIsWrittenOnceAfterTheLast) {
    auto& c = open();
    const std::string id = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("A"), std::nullopt);
    clock.advance(0.1);
    c.mutate([&](LibraryStore& s) { rename(s, id, "B"); });
    EXPECT_EQ(c.storeRevision(), 3);  // the new library's presets, then two edits
    clock.advance(0.39);
    EXPECT_EQ(worker.pending(), 0u);  // still waiting
    clock.advance(0.01);
    EXPECT_EQ(worker.pending(), 1u);  // one write, 0.4 s after the second edit
    drain();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(*onDisk(), c.store());
    EXPECT_EQ(onDisk()->node(id)->name, "B");
    EXPECT_FALSE(c.savePending());
    EXPECT_TRUE(c.savedThisRun());
}

TEST_F(Library, AnEditThatChangesNothingPublishesAndSavesNothing) {
    auto& c = open();
    const std::string id = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("A"), std::nullopt);
    int published = 0;
    QObject::connect(&c, &LibraryController::storeChanged, [&] { ++published; });
    clock.advance(0.3);
    EXPECT_FALSE(c.mutate([&](LibraryStore& s) { rename(s, id, "A"); }));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(c.storeRevision(), 2);
    clock.advance(0.1);  // the waiting save was not restarted
    EXPECT_EQ(worker.pending(), 1u);
}

TEST_F(Library, AnOlderCopyNeverLandsAfterANewerOne) {
    auto& c = open();
    const std::string id = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("old"), std::nullopt);
    clock.advance(0.4);  // the save of "old" is queued, not yet run
    ASSERT_EQ(worker.pending(), 1u);
    c.mutate([&](LibraryStore& s) { rename(s, id, "new"); });
    clock.advance(0.4);
    ASSERT_EQ(worker.pending(), 2u);
    worker.runNewest();  // the newer store is written first
    worker.runOne();     // then the older one comes too late
    events();
    EXPECT_EQ(onDisk()->node(id)->name, "new");
}

TEST_F(Library, AFailedSaveTellsKeepsTheStoreDirtyAndRetries) {
    std::ofstream(folder()) << "a file where the folder should be";
    auto& c = open();
    c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("A"), std::nullopt);
    clock.advance(0.4);
    drain();
    EXPECT_EQ(c.saveFailures(), 1);
    EXPECT_TRUE(c.savePending());
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.back().find("could not be saved"), std::string::npos);
    // The disk comes back: the retry after its pause writes the store.
    fs::remove(folder());
    clock.advance(0.99);
    EXPECT_EQ(worker.pending(), 0u);
    clock.advance(0.01);
    drain();
    EXPECT_FALSE(c.savePending());
    EXPECT_EQ(*onDisk(), c.store());
}

TEST_F(Library, FlushWritesAPendingSaveAtOnce) {
    auto& c = open();
    c.newNode(PlaylistNode::Kind::folder, std::nullopt, std::nullopt, std::nullopt);
    c.flush();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(*onDisk(), c.store());
    EXPECT_EQ(onDisk()->playlists.front().name, L("playlist.untitledFolder"));
    clock.advance(1);  // the waiting save stands down
    EXPECT_EQ(worker.pending(), 0u);
}

TEST_F(Library, ANewerLibraryIsShownButNeverWritten) {
    fs::create_directories(folder());
    LibraryStore future;
    future.add(PlaylistNode("Future", PlaylistNode::Kind::playlist, {}, std::nullopt, "P"), std::nullopt);
    std::string text = LibraryStoreFile::encode(future).value();
    const size_t v = text.find("\"version\":1");
    ASSERT_NE(v, std::string::npos);
    text.replace(v, 11, "\"version\":2");
    std::ofstream(LibraryStoreFile::file(folder())) << text;
    auto& c = open();
    EXPECT_TRUE(c.readOnly());
    ASSERT_NE(c.store().node("P"), nullptr);
    EXPECT_EQ(c.store().node("P")->name, "Future");
    c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Here"), std::nullopt);
    EXPECT_EQ(c.store().playlists.size(), 2u);  // shown in memory
    clock.advance(5);
    c.flush();
    drain();
    std::ifstream in(LibraryStoreFile::file(folder()));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(Library, ANewLibraryGetsThePresetConditionsOnce) {
    auto& c = open();
    std::vector<std::string> ids;
    for (const auto& k : c.store().relatedConditions) ids.push_back(k.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"preset-bpm-key", "preset-genre-30", "preset-artist"}));
    EXPECT_EQ(c.store().relatedConditions[0].name, L("related.preset.bpmKey"));
    EXPECT_EQ(c.storeRevision(), 1);
    clock.advance(LibraryController::saveDelay);
    drain();
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(onDisk()->relatedPresetsMade);

    // A deleted preset stays deleted in later runs.
    c.deleteRelatedCondition("preset-artist");
    c.flush();
    controller.reset();
    auto& again = open();
    EXPECT_EQ(again.store().relatedConditions.size(), 2u);
    EXPECT_EQ(again.storeRevision(), 0);
    EXPECT_FALSE(again.savePending());
}

TEST_F(Library, ReadOnlyNoticeStaysOnTheModelsLine) {
    test::Harness h;
    fs::create_directories(LibraryStoreFile::defaultDirectory());
    std::ofstream(LibraryStoreFile::file(LibraryStoreFile::defaultDirectory())) << "{not json";
    auto& model = h.start();
    ASSERT_TRUE(model.library().readOnly());
    model.setNotice(QString("something else"));
    model.setNotice(std::nullopt);
    ASSERT_TRUE(model.notice());
    EXPECT_EQ(model.notice()->toStdString(), L("library.store.unreadable"));
}

// ---------------------------------------------------------------------------------------------
// Alerts and panel state

TEST_F(Library, QuestionsTrimAndRefuse) {
    auto& c = open();
    std::vector<std::optional<std::string>> answers;
    prompter.answerText(true, "   ");
    prompter.answerText(true, "  Name \n");
    prompter.answerText(false, "ignored");
    for (int i = 0; i < 3; ++i) c.ask("m", "v", [&](std::optional<std::string> a) { answers.push_back(a); });
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt, "Name", std::nullopt}));

    bool replaced = true;
    c.askReplaceSameName(LibraryStore::SameNameAction::importItems, false, [&](bool ok) { replaced = ok; });
    EXPECT_FALSE(replaced);  // Escape: the cancel button
    EXPECT_EQ(prompter.asked().back().title, L("r21ak.sameName.title.import"));
    EXPECT_EQ(prompter.asked().back().message, L("r21ak.sameName.list"));
}

TEST_F(Library, PlayedTimeAndPanelFlagsPersist) {
    struct Case {
        std::optional<DefaultsValue> stored;
        int64_t seconds;
    };
    for (const Case& k : {Case{int64_t(0), 60}, Case{int64_t(61), 60}, Case{std::string("30"), 60},
                          Case{int64_t(30), 30}, Case{std::nullopt, 60}}) {
        defaults = Defaults::inMemory();
        if (k.stored) defaults->set("playedTime", *k.stored);
        auto& c = open();
        EXPECT_EQ(c.playedTime(), k.seconds);
        EXPECT_EQ(c.recorder().seconds, double(k.seconds));
        EXPECT_TRUE(c.showPreviewCue());
        EXPECT_FALSE(c.myTagToComments());
    }
    auto& c = open();
    std::vector<int64_t> seen;
    QObject::connect(&c, &LibraryController::panelStateChanged, [&] { seen.push_back(c.playedTime()); });
    c.setPlayedTime(0);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 60}));
    EXPECT_EQ(defaults->intValue("playedTime"), 60);
    c.setPlayedTime(45);
    EXPECT_EQ(c.recorder().seconds, 45.0);
    c.setPanelShown(LibraryController::Panel::palette, true);
    EXPECT_EQ(defaults->boolValue("browser.palette"), true);
    open();
    EXPECT_TRUE(controller->panelShown(LibraryController::Panel::palette));
    EXPECT_EQ(controller->playedTime(), 45);
}

TEST_F(Library, CategoryValuesComeFromTheNewestList) {
    auto& c = open();
    clock.advance(LibraryController::saveDelay);  // the new library's first save is out of the way
    drain();
    auto track = [](const std::string& genre) {
        LibraryTrack t;
        t.url = "/m/" + genre + ".mp3";
        t.genre = genre;
        return t;
    };
    c.refreshCategories({track("House")});
    clock.advance(0.1);
    c.refreshCategories({track("Techno")});
    clock.advance(0.3);
    EXPECT_EQ(worker.pending(), 1u);  // one computation
    drain();
    EXPECT_EQ(c.categories().genres, (std::vector<std::string>{"Techno"}));

    // A computation overtaken after its wait never publishes over a newer one.
    c.refreshCategories({track("Disco")});
    clock.advance(0.3);
    c.refreshCategories({track("Jazz")});
    clock.advance(0.3);
    worker.runNewest();
    events();
    worker.runOne();
    events();
    EXPECT_EQ(c.categories().genres, (std::vector<std::string>{"Jazz"}));
}

// ---------------------------------------------------------------------------------------------
// Records, identifiers and the track list

TEST_F(Library, EnsureIDsCreatesOnceAndCommitsOnlyNews) {
    auto& c = open();
    const fs::path a = file("a.mp3");
    const auto first = c.ensureIDs({a, music() / "." / "a.mp3"}, false);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_EQ(c.storeRevision(), 2);  // after the presets
    EXPECT_EQ(c.ensureIDs({a}, false), std::vector<std::string>{first[0]});
    EXPECT_EQ(c.storeRevision(), 2);  // nothing new: no commit
    EXPECT_FALSE(c.store().tracks.at(first[0]).inCollection);
    EXPECT_EQ(c.store().tracks.at(first[0]).size, 5);

    // Decomposed and precomposed accents name one track.
    const auto composed = c.ensureIDs({"/m/Caf\xC3\xA9.mp3"}, false);
    EXPECT_EQ(c.ensureIDs({"/m/Cafe\xCC\x81.mp3"}, false), composed);
}

TEST_F(Library, RecordsTakeStoredDataButNotTitleOverrides) {
    auto& c = open();
    const fs::path a = file("Intro Mix.flac");
    c.edit({a}, [](TrackEdit& e) {
        e.rating = 4;
        e.color = 0;
        e.title = "Edited";
    });
    LibraryTrack t;
    t.url = a;
    const TrackRecord r = c.record(t);
    EXPECT_EQ(r.title, "Intro Mix");
    EXPECT_EQ(r.rating, 4);
    EXPECT_FALSE(r.color);
    EXPECT_EQ(r.id, LibraryStore::pathKey(a));
    LibraryTrack laid = t;
    c.applyEdit(laid);
    EXPECT_EQ(laid.title(), "Edited");
}

TEST_F(Library, UrlsAndHistoryKeys) {
    auto& c = open();
    const fs::path a = file("a.mp3"), b = file("b.mp3");
    const std::string p = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("P"), std::nullopt);
    c.add({a, b, a}, p);  // no duplicates yet: no question
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(c.urls(p), (std::vector<fs::path>{a, b}));
    EXPECT_TRUE(c.urls("nope").empty());
    const auto ids = c.ensureIDs({a, b}, false);
    c.mutate([&](LibraryStore& s) {
        s.recordPlay(ids[0], 100, TimeZone::utc());
        s.recordPlay(ids[0], 200, TimeZone::utc());
        s.recordPlay(ids[1], 90000, TimeZone::utc());
    });
    c.mutate([&](LibraryStore& s) { s.tracks.erase(ids[1]); });
    const auto keys = c.historyPathKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::vector<std::string>{LibraryStore::pathKey(a), LibraryStore::pathKey(a)}));
    EXPECT_TRUE(keys[1].empty());
}

TEST_F(Library, ApplyLaysTheStoreOntoTheTrackList) {
    auto& c = open();
    const fs::path kept = file("b kept.mp3"), removed = file("gone.mp3"), stored = file("A stored.mp3");
    const auto ids = c.ensureIDs({removed, stored}, true);
    c.mutate([&](LibraryStore& s) {
        s.tracks.at(ids[0]).removed = true;
        s.tracks.at(ids[1]).edit.artist = "Edited Artist";
    });
    LibraryTrack t1, t2;
    t1.url = kept;
    t2.url = removed;
    auto list = c.apply(std::vector<LibraryTrack>{t1, t2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].url, stored);  // added from the store, then the list sorted by title
    EXPECT_EQ(list[0].artist, "Edited Artist");
    EXPECT_EQ(list[1].url, kept);
    EXPECT_EQ(c.injected().count(LibraryStore::pathKey(stored)), 1u);

    // Nothing added: the given order stays. A track that left the collection leaves the list.
    c.mutate([&](LibraryStore& s) { s.tracks.at(ids[1]).inCollection = false; });
    LibraryTrack z, y;
    z.url = "/z.mp3";
    y.url = "/y.mp3";
    auto again = c.apply(std::vector<LibraryTrack>{z, list[0], y});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].url, z.url);
    EXPECT_EQ(again[1].url, y.url);
}

// ---------------------------------------------------------------------------------------------
// Playlists, palette, tag list, history, related data

TEST_F(Library, PlaylistTreeEdits) {
    auto& c = open();
    const fs::path a = file("a.mp3"), b = file("b.mp3");
    const std::string folderID = c.newNode(PlaylistNode::Kind::folder, std::nullopt, std::string("F"), std::nullopt);
    const std::string p = c.newNode(PlaylistNode::Kind::playlist, folderID, std::string("P"), std::nullopt);
    const std::string q = c.newNode(PlaylistNode::Kind::playlist, p, std::nullopt, std::nullopt);  // under a playlist
    EXPECT_EQ(c.store().playlists.back().id, q);
    EXPECT_EQ(c.store().playlists.back().name, L("playlist.untitled"));

    // The completion runs once the tracks are in: at once, or after the duplicates question.
    std::vector<size_t> done;
    auto counted = [&] { done.push_back(c.store().node(p)->trackIDs.size()); };
    c.add({a}, p, counted);
    EXPECT_EQ(done, (std::vector<size_t>{1}));
    prompter.answerButton(1);  // skip duplicates
    c.add({a, b, b}, p, counted);
    EXPECT_EQ(c.store().node(p)->trackIDs.size(), 2u);
    prompter.answerButton(0);  // add them
    c.add({a, b}, p, counted);
    EXPECT_EQ(c.store().node(p)->trackIDs.size(), 4u);
    EXPECT_EQ(done, (std::vector<size_t>{1, 2, 4}));
    const size_t before = c.store().tracks.size();
    c.add({file("c.mp3")}, folderID, counted);  // not a playlist: nothing, not even track entries
    EXPECT_EQ(c.store().tracks.size(), before);
    EXPECT_EQ(done.size(), 3u);

    // Renaming to a sibling's name is refused visibly.
    prompter.answerText(true, "F");
    c.rename(q);
    EXPECT_EQ(c.store().node(q)->name, L("playlist.untitled"));
    EXPECT_EQ(prompter.asked().back().title, L("playlist.rename.refused.title"));

    // Deleting a folder clears the palette slot of a list inside it.
    c.setPalette(5, p);
    prompter.answerButton(0);
    c.deleteNode(folderID);
    EXPECT_EQ(c.store().node(p), nullptr);
    EXPECT_FALSE(c.store().palette[5]);
}

TEST_F(Library, PaletteMovesWithinABank) {
    auto& c = open();
    c.mutate([](LibraryStore& s) {
        for (int i = 0; i < 4; ++i) s.palette[size_t(i)] = std::string(1, char('A' + i));
    });
    auto bank = [&] {
        std::string out;
        for (int i = 0; i < 4; ++i) out += c.store().palette[size_t(i)].value_or("-");
        return out;
    };
    c.movePaletteList(0, 2);
    EXPECT_EQ(bank(), "BCAD");
    c.mutate([](LibraryStore& s) {
        for (int i = 0; i < 4; ++i) s.palette[size_t(i)] = std::string(1, char('A' + i));
    });
    c.movePaletteList(3, 0);
    EXPECT_EQ(bank(), "DABC");
    const int64_t revision = c.storeRevision();
    c.movePaletteList(2, 5);  // another bank
    c.selectPaletteBank(3);
    c.selectPaletteBank(-1);
    EXPECT_EQ(c.storeRevision(), revision);
    c.selectPaletteBank(2);
    EXPECT_EQ(c.store().paletteSlotsShown(), (std::array<int64_t, 4>{8, 9, 10, 11}));

    // A drop on an empty slot makes its playlist.
    c.addToPaletteSlot(9, {file("x.mp3")});
    ASSERT_TRUE(c.store().palette[9]);
    EXPECT_EQ(c.urls(*c.store().palette[9]).size(), 1u);
}

TEST_F(Library, TagListKeepsAHundred) {
    auto& c = open();
    std::vector<fs::path> first, more;
    for (int i = 0; i < 95; ++i) first.push_back(file("t" + std::to_string(i) + ".mp3"));
    for (int i = 0; i < 10; ++i) more.push_back(file("n" + std::to_string(i) + ".mp3"));
    c.addToTagList(first);
    EXPECT_TRUE(notices.empty());
    c.addToTagList(more);
    ASSERT_EQ(c.store().tagList.size(), 100u);
    const auto urls = c.tagListURLs();
    EXPECT_EQ(std::vector<fs::path>(urls.end() - 5, urls.end()), std::vector<fs::path>(more.begin(), more.begin() + 5));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], L("taglist.full", {int64_t(100)}));

    // Clearing asks; removing on load follows the setting.
    defaults->set(TagListOptions::removeOnLoadKey, true);
    c.tagListTrackLoaded(first[0]);
    EXPECT_EQ(c.store().tagList.size(), 99u);
    c.clearTagList();  // Escape: cancelled
    EXPECT_EQ(c.store().tagList.size(), 99u);

    // Clear at quit writes the library at once.
    defaults->set(TagListOptions::clearOnQuitKey, true);
    c.quittingTagList();
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(onDisk()->tagList.empty());
}

TEST_F(Library, HistoryCopyAsksBeforeReplacing) {
    auto& c = open();
    const auto ids = c.ensureIDs({file("a.mp3")}, false);
    c.mutate([&](LibraryStore& s) {
        for (int i = 0; i < 3; ++i) s.recordPlay(ids[0], 100 + i, TimeZone::utc());
    });
    const std::string day = c.store().histories.front().day;
    c.copyHistory(day);
    ASSERT_EQ(c.store().playlists.size(), 1u);
    EXPECT_EQ(c.store().playlists[0].trackIDs.size(), 3u);
    EXPECT_EQ(c.store().playlists[0].name, "HISTORY " + day);
    c.copyHistory(day);  // cancelled
    EXPECT_EQ(c.store().playlists.size(), 1u);
    prompter.answerButton(0);
    c.deleteHistory(day);
    EXPECT_TRUE(c.store().histories.empty());
}

TEST_F(Library, RelatedConditionsFoldersAndPairs) {
    auto& c = open();
    RelatedCondition w;
    w.id = "W";
    w.name = "Warm-up";
    c.saveRelatedCondition(w);
    c.copyRelatedCondition("W");
    c.copyRelatedCondition("W");
    std::vector<std::string> names;
    for (const auto& k : c.store().relatedConditions)
        if (!k.id.starts_with("preset-")) names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Warm-up", "Warm-up copy (1)", "Warm-up copy"}));

    const std::string top = c.addRelatedFolder(std::nullopt);
    const std::string sub = c.addRelatedFolder(top);
    c.moveRelatedCondition("W", sub);
    // A parent cycle from a damaged file still ends.
    c.mutate([&](LibraryStore& s) { s.relatedFolders[0].parent = sub; });
    EXPECT_EQ(c.deleteRelatedFolder(top), std::set<std::string>{"W"});
    EXPECT_TRUE(c.store().relatedFolders.empty());

    const fs::path a = file("a.mp3"), b = file("b.mp3");
    c.setMatching(b, a, true);
    EXPECT_TRUE(c.isMatching(a, b));
    EXPECT_EQ(c.matchingPathKeys(a), std::set<std::string>{LibraryStore::pathKey(b)});
    c.setMatching(a, b, false);
    EXPECT_FALSE(c.isMatching(b, a));
}

// ---------------------------------------------------------------------------------------------
// Track edits and MyTags

TEST_F(Library, TypedCellsAreStoredOrRefusedVisibly) {
    auto& c = open();
    const fs::path a = file("a.mp3");
    EXPECT_EQ(c.inlineEdit(a, LibraryColumn::playCount, "300"), LibraryController::InlineOutcome::stored);
    const int64_t revision = c.storeRevision();
    EXPECT_EQ(c.inlineEdit(a, LibraryColumn::bpm, "128.5"), LibraryController::InlineOutcome::refused);
    EXPECT_EQ(c.inlineEdit(a, LibraryColumn::year, "19x9"), LibraryController::InlineOutcome::refused);
    EXPECT_EQ(c.storeRevision(), revision);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(c.inlineEdit(a, LibraryColumn::title, std::string(300, 'x')), LibraryController::InlineOutcome::stored);
    const StoredTrack* s = c.stored(a);
    EXPECT_EQ(s->playCount, 300);
    EXPECT_EQ(s->edit.title->size(), 256u);
}

TEST_F(Library, MyTagCommentsAskBeforeCuttingUserText) {
    auto& c = open();
    defaults->set("library.myTagToComments", true);
    open();
    auto& k = *controller;
    ASSERT_TRUE(k.myTagToComments());
    const fs::path a = file("a.mp3"), b = file("b.mp3");
    k.edit({a}, [](TrackEdit& e) { e.comment = "Great"; });
    k.edit({b}, [](TrackEdit& e) { e.comment = "Mine /* keep this"; });
    const auto& cat = k.store().myTagCategories.front();
    ASSERT_GE(cat.tags.size(), 2u);
    const std::string house = cat.tags[0].id, deep = cat.tags[1].id;
    const std::string houseName = cat.tags[0].name, deepName = cat.tags[1].name;
    k.toggleMyTag(house, {a});
    k.toggleMyTag(deep, {a});
    EXPECT_EQ(k.stored(a)->edit.comment, "Great /* " + houseName + " / " + deepName + " */");
    k.toggleMyTag(house, {a});
    k.toggleMyTag(deep, {a});
    EXPECT_EQ(k.stored(a)->edit.comment, "Great");

    // Text after " /* " that is no block of ours is cut only after a yes.
    k.toggleMyTag(house, {b});
    EXPECT_EQ(prompter.asked().back().title, L("mytag.comments.cut.confirm", {int64_t(1)}));
    EXPECT_EQ(k.stored(b)->edit.comment, "Mine /* keep this");
    EXPECT_TRUE(k.stored(b)->myTags.empty());
    prompter.answerButton(0);
    k.toggleMyTag(house, {b});
    EXPECT_EQ(k.stored(b)->edit.comment, "Mine /* " + houseName + " */");
    (void)c;
}

TEST_F(Library, HistoryStepRecordsOnePlayPerLoad) {
    auto& c = open();
    std::vector<DeckDisplay> decks(4);
    const fs::path a = file("a.mp3");
    LibraryTrack t;
    t.url = a;
    decks[2].track = t;
    DeckSnapshot playing;
    playing.playing = true;
    decks[2].snapshot = playing;
    std::vector<fs::path> marked;
    c.onHistoryAdded = [&](const fs::path& f) { marked.push_back(f); };
    c.setPlayedTime(5);
    c.trackLoaded(3);
    c.trackLoaded(0);   // out of range: ignored
    c.trackLoaded(99);
    EXPECT_EQ(c.loadSerial(3), 1);
    EXPECT_EQ(c.loadSerial(99), 0);
    for (int s = 0; s < 12; ++s) c.recordHistory(decks, 1000 + s);
    ASSERT_EQ(c.store().histories.size(), 1u);
    EXPECT_EQ(c.store().histories[0].entries.size(), 1u);
    EXPECT_FALSE(c.stored(a)->inCollection);
    EXPECT_EQ(marked, std::vector<fs::path>{a});
    c.trackLoaded(3);  // loaded again and played past the threshold again
    for (int s = 12; s < 24; ++s) c.recordHistory(decks, 1000 + s);
    EXPECT_EQ(c.store().histories[0].entries.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Missing files and relocation

TEST_F(Library, RelocationGivesEachFileToOneTrackAndCarriesCuesAndEdits) {
    auto& c = open();
    fs::create_directories(music() / "old1");
    fs::create_directories(music() / "old2");
    const fs::path gone1 = file("old1/song.mp3"), gone2 = file("old2/song.mp3");
    c.ensureIDs({gone1, gone2}, true);
    fs::remove(gone1);
    fs::remove(gone2);
    c.refreshMissing();
    drain();
    ASSERT_EQ(c.missing().size(), 2u);

    const CueStore cues(home.path() / "Cues");
    CueStore::TrackCues tc;
    tc.hotCues.push_back({});
    ASSERT_TRUE(cues.save(tc, gone1));
    const TrackEditStore edits(home.path() / "Edits");
    TrackEdits te;
    te.analysisLocked = true;
    ASSERT_TRUE(edits.save(te, gone1));

    fs::create_directories(music() / "new");
    const fs::path found = file("new/song.mp3");
    std::map<std::string, fs::path> moves;
    for (const auto& [id, t] : c.store().tracks) moves[id] = found;  // both name the same file
    c.apply(moves);
    drain();
    int onFound = 0;
    for (const auto& [id, t] : c.store().tracks) onFound += LibraryStore::pathKey(t.path) == LibraryStore::pathKey(found);
    EXPECT_EQ(onFound, 1);
    EXPECT_EQ(c.missing().size(), 1u);
    const bool firstMoved = c.stored(found) && c.stored(gone1) == nullptr;
    if (firstMoved) {
        EXPECT_TRUE(cues.load(found));
        EXPECT_TRUE(edits.load(found).isLocked());
    }
}

TEST_F(Library, AutoRelocateFindsAMovedFileBesideItsFormerPlace) {
    auto& c = open();
    c.standardFolders = [] { return std::vector<fs::path>{}; };
    const fs::path gone = file("track.mp3");
    c.ensureIDs({gone}, true);
    fs::create_directories(music() / "sub");
    fs::rename(gone, music() / "sub" / "track.mp3");
    c.refreshMissing();
    drain();
    c.autoRelocate({});
    drain();
    EXPECT_NE(c.stored(music() / "sub" / "track.mp3"), nullptr);
    EXPECT_EQ(notices.back(), L("relocate.done", {int64_t(1), int64_t(0)}));
    EXPECT_TRUE(c.missing().empty());
}

}  // namespace
}  // namespace library_controller_test
}  // namespace sorvane
