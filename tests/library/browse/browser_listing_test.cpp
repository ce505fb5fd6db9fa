#include <gtest/gtest.h>

#include "library/browse/browser_drop.h"
#include "library/browse/browser_listing.h"
#include "library/browse/browser_status.h"
#include "library/browse/sampler_mode.h"
#include "library/store/library_store_file.h"
#include "platform/defaults.h"

namespace sorvane {
namespace browser_listing_test {
namespace {

using Paths = std::vector<std::string>;

LibraryStore store() {
    LibraryStore s;
    for (const char* id : {"A", "B", "C", "D"}) {
        StoredTrack t;
        t.id = id;
        t.path = std::string("/m/") + id + ".mp3";
        s.tracks[id] = t;
    }
    s.tracks["D"].path = "/m/./x/../A.mp3";  // the same file as A
    return s;
}

PlaylistNode list(const char* id, std::vector<std::string> tracks) {
    return PlaylistNode(id, PlaylistNode::Kind::playlist, std::move(tracks), std::nullopt, id);
}

PlaylistNode smart(const char* id, const char* genre) {
    SmartPlaylist rules;
    SmartRule rule = SmartRule::make(SmartRule::Field::genre, SmartRule::Op::equals);
    rule.text = genre;
    rules.rules = {rule};
    return PlaylistNode(id, PlaylistNode::Kind::smart, {"C"}, rules, id);
}

std::vector<TrackRecord> records() {
    std::vector<TrackRecord> out;
    for (const char* name : {"S1", "S2", "A"}) {
        TrackRecord r;
        r.url = std::string("/m/") + name + ".mp3";
        r.genre = name[0] == 'S' ? "House" : "Techno";
        r.info.fileSize = 1000;
        out.push_back(r);
    }
    return out;
}

// The rules here hold one genre; the real matching belongs to the smart lists.
bool byGenre(const SmartPlaylist& rules, const TrackRecord& r, double) {
    return !rules.rules.empty() && rules.rules[0].text == r.genre;
}

// Long lists look identifiers up through an index of their own: the same answer as short ones.
TEST(BrowserListingTest, LongListsKeepFirstPlacesAndSkipUnknownAndSameFile) {
    auto s = store();
    std::vector<std::string> ids;
    Paths expected;
    for (int i = 0; i < 100; ++i) {
        const std::string id = "T" + std::to_string(i);
        s.tracks[id].id = id;
        s.tracks[id].path = "/m/t" + std::to_string(i) + ".mp3";
    }
    s.tracks["T99"].path = "/m/./t0.mp3";  // the same file as T0
    for (int i = 0; i < 100; ++i) {
        ids.push_back("T" + std::to_string(i));
        if (i % 10 == 0) ids.push_back("T" + std::to_string(i / 2));  // repeats
        if (i % 7 == 0) ids.push_back("unknown" + std::to_string(i));
        if (i < 99) expected.push_back("/m/t" + std::to_string(i) + ".mp3");
    }
    s.playlists.push_back(list("long", ids));
    EXPECT_EQ(BrowserListing::playlist("long", s, nullptr, nullptr, 0), expected);
}

TEST(BrowserListingTest, PathKeysOfPlainPathsAgreeWithTheFullStandardiser) {
    const std::pair<std::string, std::string> cases[] = {
        {"/m/a.mp3", "/m/a.mp3"},
        {"/", "/"},
        {"/m/./a.mp3", "/m/a.mp3"},
        {"/m/.", "/m"},
        {"/m//a.mp3", "/m/a.mp3"},
        {"/m/x/../a.mp3", "/m/a.mp3"},
        {"/m/..", "/"},
        {"/m/..a/.b.mp3", "/m/..a/.b.mp3"},
        {"/m/a/", "/m/a"},
        {"/music/a long folder name/e\xCC\x81t\xC3\xA9.mp3", "/music/a long folder name/\xC3\xA9t\xC3\xA9.mp3"},
        {"/m/caf\xC3\xA9.mp3", "/m/caf\xC3\xA9.mp3"},
        {"/m/\xFF.mp3", "/m/\xFF.mp3"},
    };
    for (const auto& [path, key] : cases) {
        EXPECT_EQ(BrowserListing::pathKey(path), key) << path;
        EXPECT_EQ(BrowserListing::pathKey(path), LibraryStore::pathKey(std::filesystem::path(path))) << path;
    }
}

TEST(BrowserListingTest, PlaylistsFoldersAndSmartLists) {
    auto s = store();
    PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
    folder.children->push_back(smart("s", "House"));
    folder.children->push_back(list("p", {"B", "A", "B", "D", "gone"}));
    folder.children->push_back(PlaylistNode("Bare", PlaylistNode::Kind::smart, {"C"}, std::nullopt, "bare"));
    folder.children->back().smart.reset();
    s.playlists = {folder, PlaylistNode("E", PlaylistNode::Kind::folder, {}, std::nullopt, "e")};
    int calls = 0;
    const auto held = records();
    RecordSupplier supply = [&] {
        ++calls;
        std::vector<const TrackRecord*> refs;
        for (const auto& r : held) refs.push_back(&r);
        return refs;
    };
    EXPECT_EQ(BrowserListing::playlist("p", s, supply, byGenre, 0), (Paths{"/m/B.mp3", "/m/A.mp3"}));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(BrowserListing::playlist("s", s, supply, byGenre, 0), (Paths{"/m/S1.mp3", "/m/S2.mp3"}));
    EXPECT_EQ(BrowserListing::playlist("bare", s, supply, byGenre, 0), (Paths{"/m/C.mp3"}));
    calls = 0;
    // The stored identifiers of every list below (the smart one's too), then the smart matches.
    EXPECT_EQ(BrowserListing::playlist("f", s, supply, byGenre, 0),
              (Paths{"/m/C.mp3", "/m/B.mp3", "/m/A.mp3", "/m/S1.mp3", "/m/S2.mp3"}));
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_TRUE(BrowserListing::playlist("e", s, supply, byGenre, 0).empty());
    EXPECT_TRUE(BrowserListing::playlist("nope", s, supply, byGenre, 0).empty());
    EXPECT_EQ(calls, 0);
}

TEST(BrowserListingTest, HistoryKeepsPositionsAndRepeats) {
    auto s = store();
    s.histories = {{"2024-05-01", {{"A", 1}, {"gone", 2}, {"A", 3}}}};
    const auto plays = BrowserListing::history("2024-05-01", s);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0], (BrowserListing::Play{0, std::filesystem::path("/m/A.mp3")}));
    EXPECT_EQ(plays[1], (BrowserListing::Play{2, std::filesystem::path("/m/A.mp3")}));
    EXPECT_TRUE(BrowserListing::history("2024-05-02", s).empty());
}

TEST(BrowserListingTest, ListingsRunOnAWorkerWhereOnlyTheLatestPublishes) {
    TicketedWorker<Paths> worker;
    auto s = store();
    s.playlists = {list("p", {"A"}), list("q", {"B"})};
    const uint64_t first = worker.submit([s] { return BrowserListing::playlist("p", s, nullptr, nullptr, 0); });
    const uint64_t second = worker.submit([s] { return BrowserListing::playlist("q", s, nullptr, nullptr, 0); });
    EXPECT_GT(second, first);
    const auto result = worker.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, second);
    EXPECT_EQ(result->second, (Paths{"/m/B.mp3"}));
    EXPECT_FALSE(worker.take());  // taken once
    worker.submit([s] { return BrowserListing::playlist("p", s, nullptr, nullptr, 0); });
    worker.cancel();
    EXPECT_FALSE(worker.wait());
}

TEST(BrowserFolderCountTest, ListsAndBytes) {
    auto s = store();
    PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
    PlaylistNode sub("Sub", PlaylistNode::Kind::folder, {}, std::nullopt, "sub");
    sub.children->push_back(list("b", {"A"}));
    sub.children->push_back(smart("c", "House"));
    folder.children->push_back(sub);
    folder.children->push_back(list("a", {"A", "A", "B", "gone"}));
    PlaylistNode empty("E", PlaylistNode::Kind::folder, {}, std::nullopt, "e");
    empty.children->push_back(PlaylistNode("E2", PlaylistNode::Kind::folder, {}, std::nullopt, "e2"));
    s.playlists = {folder, empty};
    int calls = 0;
    auto held = records();
    held[2].info.fileSize = 5000000;  // A
    RecordSupplier supply = [&] {
        ++calls;
        std::vector<const TrackRecord*> refs;
        for (const auto& r : held) refs.push_back(&r);
        return refs;
    };
    // a: A twice (10 MB) and B without a record; b: A; c: the two House records.
    EXPECT_EQ(BrowserFolderCount::count("f", s, supply, byGenre, 0), (BrowserFolderCount::Result{3, 15002000}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(BrowserFolderCount::count("e", s, supply, byGenre, 0), (BrowserFolderCount::Result{0, 0}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(BrowserFolderCount::count("a", s, supply, byGenre, 0));
    EXPECT_FALSE(BrowserFolderCount::count("nope", s, supply, byGenre, 0));
}

TEST(BrowserDropTest, Decisions) {
    using A = BrowserDrop::Action;
    const auto known = DropLocation::file("/m/known.mp3");
    const auto fresh = DropLocation::file("/m/fresh.mp3");
    auto inCollection = [&](const DropLocation& d) { return d == known; };
    const std::vector<DropLocation> both = {known, fresh};
    EXPECT_EQ(BrowserDrop::onList({}, BrowserSource::collection(), std::nullopt, true, std::nullopt, inCollection), A{});
    EXPECT_EQ(BrowserDrop::onList(both, BrowserSource::collection(), std::nullopt, true, std::nullopt, inCollection),
              (A{A::Kind::importIntoCollection, "", {fresh}, std::nullopt}));
    EXPECT_EQ(BrowserDrop::onList({known}, BrowserSource::playlistsAllTracks(), std::nullopt, true, std::nullopt,
                                  inCollection),
              A{});
    EXPECT_EQ(BrowserDrop::onList(both, BrowserSource::playlist("p"), PlaylistNode::Kind::playlist, true,
                                  std::string("row"), inCollection),
              (A{A::Kind::addToPlaylist, "p", both, std::string("row")}));
    EXPECT_EQ(BrowserDrop::onList(both, BrowserSource::playlist("p"), PlaylistNode::Kind::playlist, false,
                                  std::string("row"), inCollection),
              (A{A::Kind::addToPlaylist, "p", both, std::nullopt}));
    for (const auto& source : {BrowserSource::history("d"), BrowserSource::apple("a"), BrowserSource::crateline("c"),
                               BrowserSource::folder()}) {
        EXPECT_EQ(BrowserDrop::onList(both, source, PlaylistNode::Kind::playlist, true, std::nullopt, inCollection), A{});
    }
    for (auto kind : {PlaylistNode::Kind::smart, PlaylistNode::Kind::folder}) {
        EXPECT_EQ(BrowserDrop::onList(both, BrowserSource::playlist("p"), kind, true, std::nullopt, inCollection), A{});
        EXPECT_EQ(BrowserDrop::onPlaylistRow(both, "p", kind), A{});
    }
    EXPECT_EQ(BrowserDrop::onPlaylistRow(both, "p", PlaylistNode::Kind::playlist),
              (A{A::Kind::addToPlaylist, "p", both, std::nullopt}));

    using D = BrowserDrop::DeckAction;
    const std::set<std::string> audio = {"mp3", "wav"};
    const auto seq = DropLocation::link("sorvane-sequence://3");
    EXPECT_EQ(seq.scheme, "sorvane-sequence");
    EXPECT_EQ(BrowserDrop::onDeck({seq, fresh}, "sorvane-sequence", audio, inCollection), (D{D::Kind::loadSequence, {}, false}));
    EXPECT_EQ(BrowserDrop::onDeck({DropLocation::link("Sorvane-Sequence://3")}, "sorvane-sequence", audio, inCollection), D{});
    EXPECT_EQ(BrowserDrop::onDeck({DropLocation::file("/a.txt"), fresh}, "sorvane-sequence", audio, inCollection), D{});
    EXPECT_EQ(BrowserDrop::onDeck({DropLocation::file("/a.MP3")}, "sorvane-sequence", audio, inCollection),
              (D{D::Kind::load, DropLocation::file("/a.MP3"), false}));
    EXPECT_EQ(BrowserDrop::onDeck({known}, "sorvane-sequence", audio, inCollection), (D{D::Kind::load, known, true}));
    EXPECT_EQ(DropLocation::link("file:///m/x.mp3"), DropLocation::file("/m/x.mp3"));
}

TrackRecord timed(std::optional<double> seconds, std::optional<int64_t> bytes = std::nullopt) {
    TrackRecord r;
    r.duration = seconds;
    r.info.fileSize = bytes;
    return r;
}

TEST(BrowserStatusTest, Texts) {
    const BrowserStatusText::Words w;
    struct Case {
        int64_t count, seconds;
        uint64_t bytes;
        bool selected;
        const char* text;
    } cases[] = {{0, 100, 100, false, "0 Tracks"},
                 {3, 59, 0, false, "3 Tracks, 0 minutes, 0 bytes"},
                 {1, 3600, 1536, false, "1 Tracks, 1 hours 0 minutes, 1.5 KB"},
                 {1, 3599, 1, false, "1 Tracks, 59 minutes, 1 byte"},
                 {12, 3725, 1048575, true, "Selected: 12 Tracks, 1 hours 2 minutes, 1,024 KB"},
                 {1, -5, UINT64_MAX, false, "1 Tracks, 0 minutes, 8,589,934,592 GB"}};
    for (const auto& c : cases) EXPECT_EQ(BrowserStatusText::tracks(c.count, c.seconds, c.bytes, c.selected, w), c.text);
    EXPECT_EQ(BrowserStatusText::lists(0, 5, w), "0 List");
    EXPECT_EQ(BrowserStatusText::lists(1, 2048, w), "1 List, 2 KB");
    EXPECT_EQ(BrowserStatusText::lists(3, 2048, w), "3 Lists, 2 KB");
    BrowserStatusText::Words de;
    de.locale = "de_DE";
    EXPECT_EQ(BrowserStatusText::lists(3, 1536, de), "3 Lists, 1,5 KB");
}

TEST(BrowserStatusTest, TotalsAndUpdates) {
    EXPECT_EQ(BrowserStatusLine::seconds({timed(100000)}), 65535);
    EXPECT_EQ(BrowserStatusLine::seconds({timed(10.9), timed(10.9)}), 20);
    EXPECT_EQ(BrowserStatusLine::seconds({timed(std::nan("")), timed(-3), timed(std::nullopt), timed(INFINITY)}), 65535);
    EXPECT_EQ(BrowserStatusLine::bytes({timed(1, 5), timed(1, -5), timed(1)}), 5u);
    const BrowserStatusText::Words w;
    BrowserStatusLine line;
    line.listShown(BrowserStatusLine::ListKind::playlist, {timed(100000, 1024)}, w);
    EXPECT_EQ(line.text, "1 Tracks, 18 hours 12 minutes, 1 KB");
    line.listShown(BrowserStatusLine::ListKind::folder, {timed(1)}, w);
    EXPECT_EQ(line.text, "");
    line.folderCounted({1, 0}, w);
    EXPECT_EQ(line.text, "1 List, 0 bytes");
    line.selectionChanged({timed(60)}, w);
    EXPECT_EQ(line.text, "");
    line.selectionChanged({timed(60), timed(60)}, w);
    EXPECT_EQ(line.text, "Selected: 2 Tracks, 2 minutes, 0 bytes");
}

TEST(BrowserStatusTest, PlayedMarksAndOpenFolders) {
    auto d = Defaults::inMemory();
    auto marks = PlayedTrackMarks::load(*d);
    EXPECT_TRUE(marks.colouring);
    d->set(PlayedTrackMarks::optionKey, "NO");
    EXPECT_TRUE(PlayedTrackMarks::load(*d).colouring);
    for (const char* id : {"c", "a", "b"}) marks.historyAdded(id);
    marks.colouring = false;
    EXPECT_FALSE(marks.isColoured("a"));
    marks.save(*d);
    EXPECT_EQ(d->arrayValue(PlayedTrackMarks::playedKey), (DefaultsArray{"a", "b", "c"}));
    EXPECT_EQ(PlayedTrackMarks::load(*d), marks);
    marks.reset();
    EXPECT_TRUE(marks.colouring);
    EXPECT_TRUE(marks.played.empty());
    d->set(PlayedTrackMarks::playedKey, DefaultsArray{"a", 3});
    EXPECT_TRUE(PlayedTrackMarks::load(*d).played.empty());

    TreeFolders open;
    open.set("p:f", true);
    open.set("cf", true);
    TreeOpenStateStore::save(open, *d);
    EXPECT_EQ(d->arrayValue(TreeOpenStateStore::key), (DefaultsArray{"cf", "p:f"}));
    EXPECT_EQ(TreeOpenStateStore::load(*d), open);
    d->set(TreeOpenStateStore::key, "cf");
    EXPECT_TRUE(TreeOpenStateStore::load(*d).open.empty());
}

TEST(SamplerModeTest, SettingAndMenu) {
    auto s = store();
    const std::set<std::string> loaded = {"B"};
    EXPECT_EQ(s.samplerMode("A"), SamplerTrackMode::normal);
    EXPECT_EQ(s.samplerMode("nope"), SamplerTrackMode::normal);
    EXPECT_TRUE(s.setSamplerMode(SamplerTrackMode::loop, {"nope"}, loaded).empty());
    EXPECT_TRUE(s.setSamplerMode(SamplerTrackMode::normal, {"A", "C"}, loaded).empty());
    EXPECT_TRUE(s.samplerInfo.empty());
    EXPECT_EQ(s.setSamplerMode(SamplerTrackMode::oneShot, {"A", "B"}, loaded), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(s.setSamplerMode(SamplerTrackMode::oneShot, {"A"}, loaded).empty());
    EXPECT_EQ(s.setSamplerMode(SamplerTrackMode::normal, {"B", "A"}, loaded), (std::vector<std::string>{"A"}));
    EXPECT_EQ(s.samplerInfo.at("A").mode, SamplerTrackMode::normal);
    EXPECT_EQ(s.samplerMode("B"), SamplerTrackMode::oneShot);

    using Sh = SamplerTrackTypeMenu::Shown;
    using St = SamplerTrackTypeMenu::State;
    const SamplerTrackInfo loop{SamplerTrackMode::loop}, one{SamplerTrackMode::oneShot}, normal{};
    EXPECT_EQ(SamplerTrackTypeMenu::shown({std::nullopt, normal}), Sh::normal);
    EXPECT_EQ(SamplerTrackTypeMenu::shown({loop, one}), Sh::mixed);
    EXPECT_EQ(SamplerTrackTypeMenu::shown({loop, std::nullopt}), Sh::mixed);
    EXPECT_EQ(SamplerTrackTypeMenu::shown({}), Sh::none);
    EXPECT_EQ(SamplerTrackTypeMenu::state({}, true, true), (St{false, true, true, false}));
    EXPECT_EQ(SamplerTrackTypeMenu::state({normal}, true, true), (St{true, true, true, false}));
    EXPECT_EQ(SamplerTrackTypeMenu::state({one}, true, false), (St{true, false, true, true}));
    EXPECT_EQ(SamplerTrackTypeMenu::state({loop}, false, true), (St{false, true, false, false}));
    EXPECT_EQ(SamplerTrackTypeMenu::state({loop, one}, true, false), (St{true, true, true, true}));
    EXPECT_FALSE(SamplerTrackInfo::fromJson(Json::parse(R"({"mode":3})")));
    EXPECT_EQ(SamplerTrackInfo::fromJson(Json::parse(R"({"mode":2})"))->mode, SamplerTrackMode::loop);
}

TEST(SamplerModeTest, AnUnreadableEntryDropsOnlyItself) {
    const auto [s, outcome] = LibraryStoreFile::decode(
        R"({"version":1,"tracks":{},"samplerInfo":{"a":{"mode":1},"b":{"mode":9},"c":"x","d":{"mode":2}}})");
    EXPECT_EQ(outcome.kind, LibraryStoreFile::Outcome::Kind::loaded);
    EXPECT_EQ(s.samplerInfo.size(), 2u);
    EXPECT_EQ(s.samplerInfo.at("a").mode, SamplerTrackMode::oneShot);
    EXPECT_EQ(s.samplerInfo.at("d").mode, SamplerTrackMode::loop);
}

}  // namespace
}  // namespace browser_listing_test
}  // namespace sorvane
