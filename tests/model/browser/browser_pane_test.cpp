#include <gtest/gtest.h>

#include "model/browser/browser_pane.h"
#include "model/model_harness.h"

namespace sorvane {
namespace browser_pane_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

std::vector<std::string> ids(const std::vector<BrowserRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Counts a signal's emissions.
template <class Signal>
std::shared_ptr<int> count(BrowserPane* object, Signal signal) {
    auto n = std::make_shared<int>(0);
    QObject::connect(object, signal, object, [n] { ++*n; });
    return n;
}

std::vector<int64_t> positions(const std::vector<BrowserRow>& rows) {
    std::vector<int64_t> out;
    for (const auto& r : rows) out.push_back(r.position);
    return out;
}

StoredTrack stored(const std::string& id, const std::string& path) {
    StoredTrack s;
    s.id = id;
    s.path = path;
    s.inCollection = true;
    return s;
}

LibraryTrack track(const std::string& path, const std::string& title = {}, const std::string& genre = {}) {
    LibraryTrack t;
    t.url = path;
    if (!title.empty()) t.tagTitle = title;
    if (!genre.empty()) t.genre = genre;
    return t;
}

TEST(BrowserRowsTest, HistoryDaysRepeatATrackUnderTheirEntryIndexes) {
    LibraryStore store;
    store.tracks["k"] = stored("k", "/m/k.mp3");
    History day{"2024-01-05", {{"k", 1}, {"gone", 2}, {"gone", 3}, {"k", 4}}};
    store.histories.push_back(day);
    auto in = BrowserRowInputs::of({track("/m/k.mp3")}, store);
    in.source = BrowserSource::history("2024-01-05");
    const auto rows = BrowserRows::build(in);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{std::string("0\x01/m/k.mp3"), std::string("3\x01/m/k.mp3")}));
    EXPECT_EQ(positions(rows), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(rows[0].record().id, "/m/k.mp3");

    // The year folder lists its days newest first.
    store.histories.push_back({"2024-02-01", {{"k", 9}}});
    store.histories.push_back({"2023-12-31", {{"k", 9}}});
    in = BrowserRowInputs::of({track("/m/k.mp3")}, store);
    in.source = BrowserSource::treeFolder("h:y2024");
    EXPECT_EQ(positions(BrowserRows::build(in)), (std::vector<int64_t>{1, 2, 5}));
}

TEST(BrowserRowsTest, ListingsBySource) {
    LibraryStore store;
    store.tracks["a"] = stored("a", "/Music/Lib/a.mp3");
    store.tracks["b"] = stored("b", "/Music/Library/b.mp3");
    store.tracks["x"] = stored("x", "/elsewhere/x.mp3");  // stored, not among the tracks
    store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"x", "a", "x"}, std::nullopt, "p"));
    const std::vector<LibraryTrack> tracks = {track("/Music/Lib/a.mp3", "A", "House"),
                                              track("/Music/Library/b.mp3", "B", "house"),
                                              track("/Music/c.mp3", "C", "House")};
    auto make = [&](BrowserSource source, std::set<std::string> missing = {}) {
        auto in = BrowserRowInputs::of(tracks, store, std::move(missing));
        in.source = std::move(source);
        in.folderPrefix = "/Music/Lib/";
        return in;
    };
    EXPECT_EQ(ids(BrowserRows::build(make(BrowserSource::folder()))), (std::vector<std::string>{"/Music/Lib/a.mp3"}));
    // Letter case counts in a category value; kept rows keep their places.
    const auto house = BrowserRows::build(
        make(BrowserSource::collectionFilter(BrowserSource::CategoryKind::genre, "House")));
    EXPECT_EQ(positions(house), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(positions(BrowserRows::build(make(BrowserSource::missing(), {"/Music/c.mp3"}))),
              (std::vector<int64_t>{3}));
    // A playlist names a file twice: one row. A stored file outside the tracks gets a bare track.
    const auto list = BrowserRows::build(make(BrowserSource::playlist("p")));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"/elsewhere/x.mp3", "/Music/Lib/a.mp3"}));
    EXPECT_FALSE(list[0].track().tagTitle);
    EXPECT_EQ(list[1].track().tagTitle, "A");
    EXPECT_TRUE(BrowserRows::build(make(BrowserSource::playlist("nope"))).empty());
    // Reversal only without a sort column.
    auto reversed = make(BrowserSource::collection());
    reversed.reversed = true;
    EXPECT_EQ(positions(BrowserRows::build(reversed)), (std::vector<int64_t>{3, 2, 1}));
    reversed.query.sortColumn = LibraryColumn::title;
    EXPECT_EQ(positions(BrowserRows::build(reversed)), (std::vector<int64_t>{1, 2, 3}));
    // An unknown tree folder lists every track.
    EXPECT_EQ(BrowserRows::build(make(BrowserSource::treeFolder("cf"))).size(), 3u);
}

TEST(BrowserRowsTest, RecordsAreTheLibrarysWithTheStoredEntryLaidOver) {
    LibraryTrack t = track("/m/./a.mp3", "Tag Title");
    t.trackNumber = 4;
    t.added = 100;
    t.info.bitrate = 320;
    t.info.fileSize = 1000;
    t.analysis = TrackAnalysis::make(0, 124, 0.1, std::nullopt, std::nullopt, -8);  // no duration known
    LibraryStore store;
    store.tracks["a"] = stored("a", "/m/a.mp3");
    store.tracks["a"].edit.title = "Edited";
    store.tracks["a"].edit.rating = 3;
    store.tracks["a"].added = 700;
    store.tracks["a"].size = 2000;
    store.tracks["x"] = stored("x", "/m/x.mp3");  // a file outside the tracks
    store.tracks["x"].edit.artist = "Edited Artist";
    store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"a", "x"}, std::nullopt, "p"));

    auto in = BrowserRowInputs::of({t}, store, {"/m/a.mp3"});
    const auto listed = BrowserRows::build(in);
    ASSERT_EQ(listed.size(), 1u);
    const TrackRecord& r = listed[0].record();
    const TrackRecord library = makeRecord(t, &store.tracks["a"], true);
    EXPECT_EQ(r.id, library.id);
    EXPECT_EQ(r.id, "/m/a.mp3");
    EXPECT_EQ(r.bpm, 124);
    EXPECT_FALSE(r.duration);
    EXPECT_EQ(r.rating, 3);
    EXPECT_TRUE(r.missing);
    // The file's facts and track number stay; the library's title, added date and size win.
    EXPECT_EQ(r.info.bitrate, 320);
    EXPECT_EQ(r.trackNumber, 4);
    EXPECT_EQ(r.title, "Edited");
    EXPECT_EQ(r.added, 700);
    EXPECT_EQ(r.info.fileSize, 2000);

    in.source = BrowserSource::playlist("p");
    const auto rows = BrowserRows::build(in);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].record().artist, "Edited Artist");
    EXPECT_EQ(rows[1].record().title, "x");
    EXPECT_FALSE(rows[1].record().missing);
}

TEST(BrowserRowsTest, OneRowPerIdEvenWhenTheTracksRepeatAFile) {
    auto in = BrowserRowInputs::of({track("/m/a.mp3", "A"), track("/m/b.mp3", "B"), track("/m/./a.mp3", "A")}, {});
    in.query.search.text = "a";
    EXPECT_EQ(ids(BrowserRows::build(in)), (std::vector<std::string>{"/m/a.mp3"}));
    in.query.search.text.clear();
    EXPECT_EQ(positions(BrowserRows::build(in)), (std::vector<int64_t>{1, 2}));
}

TEST(BrowserRowsTest, TheBuilderGivesBackItsRowsOnlyForAnEqualSnapshot) {
    LibraryStore store;
    store.tracks["a"] = stored("a", "/m/a.mp3");
    store.tracks["b"] = stored("b", "/m/b.mp3");
    const std::vector<LibraryTrack> tracks = {track("/m/a.mp3", "A"), track("/m/b.mp3", "B")};
    BrowserRowBuilder builder;
    auto build = [&](std::vector<LibraryTrack> t, LibraryStore s, std::set<std::string> missing = {}) {
        auto in = BrowserRowInputs::of(std::move(t), std::move(s), std::move(missing));
        return builder.build(in);
    };
    const auto first = build(tracks, store);
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ(build(tracks, store), first);  // copies of the same state: the same rows
    // A pane hands its copy again with another request: the copy is known to be equal.
    auto copy = BrowserRowInputs::of(tracks, store);
    const BrowserRowInputs given = copy;
    EXPECT_EQ(builder.build(copy), first);
    copy = given;
    copy.query.search.text = "B";
    EXPECT_EQ(ids(*builder.build(copy)), (std::vector<std::string>{"/m/b.mp3"}));

    // Each change in a new snapshot lists anew, with the new value.
    auto retitled = tracks;
    retitled[1].tagTitle = "B2";
    EXPECT_EQ(build(retitled, store)->at(1).record().title, "B2");
    auto reanalysed = retitled;
    reanalysed[0].analysis = TrackAnalysis::make(200, 128, 1, std::nullopt, std::nullopt, -8);
    EXPECT_EQ(build(reanalysed, store)->at(0).record().bpm, 128);
    auto rated = store;
    rated.tracks["a"].edit.rating = 4;
    EXPECT_EQ(build(reanalysed, rated)->at(0).record().rating, 4);
    EXPECT_TRUE(build(reanalysed, rated, {"/m/b.mp3"})->at(1).record().missing);
    auto sorted = BrowserRowInputs::of(reanalysed, rated, {"/m/b.mp3"});
    sorted.query.sortColumn = LibraryColumn::title;
    sorted.query.ascending = false;
    const auto descending = builder.build(sorted);
    EXPECT_EQ(descending->at(0).record().title, "B2");
    EXPECT_EQ(builder.build(sorted), descending);
    sorted.reversed = true;  // no effect under a sort column, but another request
    EXPECT_EQ(*builder.build(sorted), *descending);

    // The related list follows the suggestions over an unchanged snapshot.
    auto related = BrowserRowInputs::of(tracks, store);
    related.source.kind = BrowserSource::Kind::related;
    related.relatedURLs = std::vector<std::filesystem::path>{"/m/a.mp3"};
    EXPECT_EQ(ids(*builder.build(related)), (std::vector<std::string>{"/m/a.mp3"}));
    related.relatedURLs = std::vector<std::filesystem::path>{"/m/b.mp3"};
    EXPECT_EQ(ids(*builder.build(related)), (std::vector<std::string>{"/m/b.mp3"}));
}

// A pane over the harness's model, builds run by hand.
struct PaneFixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPane> pane;

    explicit PaneFixture(bool isMain = true) {
        model = &h.start();
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        for (int i = 0; i < 5; ++i) {
            const std::string path = "/m/t" + std::to_string(i) + ".mp3";
            store.tracks["t" + std::to_string(i)] = stored("t" + std::to_string(i), path);
            tracks.push_back(track(path, "Track " + std::to_string(i)));
        }
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"t3", "t1"}, std::nullopt, "p"));
        model->library().setStore(store);
        model->setTracks(tracks);
        pane = std::make_unique<BrowserPane>(isMain, BrowserPane::Seams{&h.clock, &builds});
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
};

TEST(BrowserPaneTest, BurstsOfChangesBuildOnceAfterTheWait) {
    PaneFixture f;
    EXPECT_EQ(f.builds.pending(), 0u);  // not attached: nothing listed
    f.pane->recompute();
    EXPECT_EQ(f.builds.pending(), 0u);
    f.pane->attach(f.model);
    EXPECT_EQ(f.builds.pending(), 1u);  // the first listing at once
    f.settle();
    EXPECT_EQ(f.pane->rows().size(), 5u);

    for (const char* text : {"t", "tr", "tra"}) {
        BrowserQuery q = f.pane->query();
        q.search.text = text;
        f.pane->setQuery(q);
        f.h.clock.advance(0.03);
    }
    f.h.clock.advance(0.119 - 0.03);
    EXPECT_EQ(f.builds.pending(), 0u);
    f.h.clock.advance(0.002);  // 120 ms after the last write
    EXPECT_EQ(f.builds.pending(), 1u);
}

TEST(BrowserPaneTest, AnOvertakenBuildNeverPublishes) {
    PaneFixture f;
    f.pane->attach(f.model);
    f.settle();
    const auto rowsChanged = count(f.pane.get(), &BrowserPane::rowsChanged);
    f.pane->setSource(BrowserSource::playlist("p"));
    f.pane->recompute();
    f.pane->setSource(BrowserSource::collection());
    f.pane->recompute();
    ASSERT_EQ(f.builds.pending(), 2u);
    f.builds.runNewest();  // the newer build ends first
    f.h.events();
    f.builds.runOne();  // the older one ends last (or finds itself overtaken)
    f.h.events();
    EXPECT_EQ(f.pane->rows().size(), 5u);
    EXPECT_EQ(*rowsChanged, 0);  // equal rows are not published again

    // A build that finished but whose result waits for the main thread while a newer build starts.
    f.pane->setSource(BrowserSource::playlist("p"));
    f.pane->recompute();
    f.builds.runOne();
    f.pane->setSource(BrowserSource::collection());
    f.pane->recompute();
    f.h.events();
    EXPECT_EQ(f.pane->rows().size(), 5u);
    EXPECT_EQ(*rowsChanged, 0);
}

TEST(BrowserPaneTest, SelectionKeepsTheSurvivingRowsAndFollowsTheApplication) {
    PaneFixture f;
    f.pane->attach(f.model);
    f.settle();
    f.pane->setSelection({"/m/t1.mp3", "/m/t2.mp3"});
    EXPECT_EQ(f.model->browser().selection(), fs::path("/m/t1.mp3"));
    EXPECT_EQ(f.model->browser().selectedURLs().size(), 2u);
    EXPECT_EQ(f.pane->status().text.empty(), false);  // two selected: the summary

    const auto selectionChanged = count(f.pane.get(), &BrowserPane::selectionChanged);
    f.pane->setSource(BrowserSource::playlist("p"));
    f.settle();
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{"/m/t1.mp3"}));
    EXPECT_EQ(*selectionChanged, 1);
    const std::string listStatus = f.pane->status().text;
    EXPECT_NE(listStatus.find("2"), std::string::npos);  // the playlist's two tracks

    // All selected rows survive a search: no selection change; the status line stays.
    BrowserQuery q;
    q.search.text = "track";
    f.pane->setQuery(q);
    f.settle();
    EXPECT_EQ(*selectionChanged, 1);

    // The application selects a file from elsewhere: its row, unless already selected.
    f.model->browser().setSelection(fs::path("/m/t3.mp3"));
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{"/m/t3.mp3"}));
    f.model->browser().setSelection(fs::path("/m/t4.mp3"));  // not listed: kept as it is
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{"/m/t3.mp3"}));
    EXPECT_EQ(f.model->browser().browseOrder().size(), 2u);
}

TEST(BrowserPaneTest, EditsPublishNewSnapshotsAndLeaveTheHeldOnesAlone) {
    // Panes and their builds hold the application's track list and library store without a copy;
    // an edit changing them in place would change what a build is reading.
    PaneFixture f;
    f.pane->attach(f.model);
    f.settle();
    const auto heldTracks = f.model->tracksSnapshot();
    const auto heldStore = f.model->library().storeSnapshot();
    const LibraryStore& shown = f.model->library().store();  // a reference kept over the edits

    ASSERT_TRUE(f.model->library().mutateTracks({"t1"}, [](StoredTrack& s) { s.edit.rating = 4; }));
    std::vector<LibraryTrack> tracks = f.model->tracks();
    tracks[2].tagTitle = "Renamed";
    f.model->setTracks(tracks);

    EXPECT_FALSE(heldStore->tracks.at("t1").edit.rating);
    EXPECT_FALSE(shown.tracks.at("t1").edit.rating);  // still alive until this turn ends
    EXPECT_EQ(*(*heldTracks)[2].tagTitle, "Track 2");
    EXPECT_NE(f.model->library().storeSnapshot(), heldStore);
    EXPECT_EQ(f.model->library().store().tracks.at("t1").edit.rating, 4);
    EXPECT_EQ(*f.model->tracks()[2].tagTitle, "Renamed");

    const auto rowsChanged = count(f.pane.get(), &BrowserPane::rowsChanged);
    f.settle();
    EXPECT_EQ(*rowsChanged, 1);
    std::vector<fs::path> files;
    for (const auto& r : f.pane->rows()) files.push_back(r.track().url);
    EXPECT_EQ(f.model->browser().browseOrder(), files);  // the new rows' files, in their order
    std::map<std::string, TrackRecord> byID;
    for (const auto& r : f.pane->rows()) byID.emplace(r.id, r.record());
    EXPECT_EQ(byID.at("/m/t1.mp3").rating, 4);
    EXPECT_EQ(byID.at("/m/t2.mp3").title, "Renamed");
    EXPECT_EQ(byID.at("/m/t3.mp3").title, "Track 3");
}

TEST(BrowserPaneTest, TheLibrarysMissingFilesReachTheRows) {
    // The fixture's files are nowhere on disk: once the library has looked, every row is marked and
    // the missing source lists them all.
    PaneFixture f;
    f.pane->attach(f.model);
    f.pane->setSource(BrowserSource::missing());
    f.settle();
    EXPECT_TRUE(f.pane->rows().empty());
    f.model->library().refreshMissing();
    f.h.drain();
    ASSERT_EQ(f.model->library().missing().size(), 5u);
    f.settle();
    ASSERT_EQ(f.pane->rows().size(), 5u);
    for (const auto& r : f.pane->rows()) EXPECT_TRUE(r.record().missing) << r.id;
}

TEST(BrowserPaneTest, ASubPaneLeavesTheApplicationAlone) {
    PaneFixture f(false);
    f.pane->attach(f.model);
    f.settle();
    f.pane->setSelection({"/m/t1.mp3"});
    EXPECT_FALSE(f.model->browser().selection());
    EXPECT_TRUE(f.model->browser().browseOrder().empty());
    EXPECT_TRUE(f.pane->urls({"nope"}).empty());
}

TEST(BrowserPaneTest, RevealSelectsAFileOnceAListingHasIt) {
    PaneFixture f;
    f.pane->attach(f.model);
    f.settle();
    f.pane->reveal("/m/new.mp3");
    auto tracks = f.model->tracks();
    tracks.push_back(track("/m/new.mp3", "New"));
    f.model->setTracks(tracks);
    f.settle();
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{"/m/new.mp3"}));
}

TEST(BrowserStatusWordsTest, ListKindsAndLocalisedWords) {
    LibraryStore store;
    PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
    folder.children->push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {}, std::nullopt, "p"));
    folder.children->push_back(PlaylistNode("S", PlaylistNode::Kind::smart, {}, std::nullopt, "s"));
    store.playlists.push_back(folder);
    using K = BrowserStatusLine::ListKind;
    const std::pair<BrowserSource, K> kinds[] = {{BrowserSource::playlist("f"), K::folder},
                                                 {BrowserSource::playlist("p"), K::playlist},
                                                 {BrowserSource::playlist("s"), K::playlist},
                                                 {BrowserSource::playlist("gone"), K::other},
                                                 {BrowserSource::collection(), K::other}};
    for (const auto& [source, kind] : kinds) EXPECT_EQ(BrowserStatusWords::kind(source, store), kind) << source.payload;

    // Every word comes from the string tables (a missing key would show the key itself).
    const auto w = BrowserStatusWords::current();
    for (const std::string& word : {w.tracks, w.list, w.lists, w.selected, w.minutes, w.hours, w.size.byte,
                                    w.size.bytes, w.size.kb, w.size.mb, w.size.gb}) {
        EXPECT_FALSE(word.empty());
        EXPECT_EQ(word.find('.'), std::string::npos) << word;
    }
    EXPECT_FALSE(w.locale.empty());
}

TEST(BrowserProtectionTest, RefusalsShowTheirNoticeAndAGoneModelRefuses) {
    Harness h;
    AppModel& model = h.start();
    model.setNotice(std::nullopt);  // the start's word on the missing sound card
    EXPECT_FALSE(model.browser().refusal(std::nullopt));
    EXPECT_FALSE(model.notice());
    EXPECT_TRUE(model.browser().refusal(LibraryProtection21BB::Refusal::importTracks));
    EXPECT_EQ(model.notice()->toStdString(), L("r21bb.protected.import"));
    EXPECT_TRUE(model.browser().refusal(LibraryProtection21BB::Refusal::editOrDelete));
    EXPECT_EQ(model.notice()->toStdString(), L("r21bb.protected.edit"));
    EXPECT_TRUE(BrowserLinks::refuses(nullptr, std::nullopt));
}

}  // namespace
}  // namespace browser_pane_test
}  // namespace sorvane
