#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/browser/browser_rows.h"

namespace sorvane {
namespace browser_row_records_test {
namespace {

StoredTrack stored(const std::string& id, const std::string& path) {
    StoredTrack s;
    s.id = id;
    s.path = path;
    s.inCollection = true;
    return s;
}

struct Library {
    std::vector<LibraryTrack> tracks;
    LibraryStore store;
    std::set<std::string> missing;
};

Library threeTracks() {
    Library l;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/m/t" + std::to_string(i) + ".mp3";
        LibraryTrack t;
        t.url = path;
        t.tagTitle = "Track " + std::to_string(i);
        t.analysis = TrackAnalysis::make(200, 120, 1, std::nullopt, std::nullopt, -8);
        l.tracks.push_back(t);
        l.store.tracks["t" + std::to_string(i)] = stored("t" + std::to_string(i), path);
    }
    return l;
}

BrowserRowBuilder::Rows build(BrowserRowBuilder& builder, const Library& l,
                              BrowserSource source = BrowserSource::collection()) {
    auto in = BrowserRowInputs::of(l.tracks, l.store, l.missing);
    in.source = std::move(source);
    return builder.build(in);
}

const BrowserRow& rowOf(const BrowserRowBuilder::Rows& rows, const std::string& id) {
    for (const auto& r : *rows) {
        if (r.id == id) return r;
    }
    throw std::out_of_range(id);
}

// Every edit that changes what a row shows of the second track, in a new snapshot: that row shows
// the new value while the other rows keep the very records of the build before.
TEST(BrowserRowRecordsTest, AnEditedTrackIsMadeAgainAndTheOthersAreTakenOver) {
    struct Case {
        const char* name;
        std::function<void(Library&)> edit;
        std::function<bool(const TrackRecord&)> shows;
    };
    const std::vector<Case> cases = {
        {"tag title", [](Library& l) { l.tracks[1].tagTitle = "New"; },
         [](const TrackRecord& r) { return r.title == "New"; }},
        {"title edit", [](Library& l) { l.store.tracks["t1"].edit.title = "Edited"; },
         [](const TrackRecord& r) { return r.title == "Edited"; }},
        {"rating", [](Library& l) { l.store.tracks["t1"].edit.rating = 4; },
         [](const TrackRecord& r) { return r.rating == 4; }},
        {"my-tag", [](Library& l) { l.store.tracks["t1"].myTags = {"Peak"}; },
         [](const TrackRecord& r) { return r.myTags == std::set<std::string>{"Peak"}; }},
        {"added date", [](Library& l) { l.store.tracks["t1"].added = 9; },
         [](const TrackRecord& r) { return r.added == 9; }},
        {"library size", [](Library& l) { l.store.tracks["t1"].size = 999; },
         [](const TrackRecord& r) { return r.info.fileSize == 999; }},
        {"play count", [](Library& l) { l.store.tracks["t1"].playCount = 7; },
         [](const TrackRecord& r) { return r.playCount == 7; }},
        {"tempo",
         [](Library& l) { l.tracks[1].analysis = TrackAnalysis::make(200, 128, 1, std::nullopt, std::nullopt, -8); },
         [](const TrackRecord& r) { return r.bpm == 128; }},
        {"key", [](Library& l) { l.tracks[1].analysis->key = MusicalKey(9, true); },
         [](const TrackRecord& r) { return r.key == MusicalKey(9, true).camelot(); }},
        {"duration", [](Library& l) { l.tracks[1].analysis->duration = 321; },
         [](const TrackRecord& r) { return r.duration == 321; }},
        {"bitrate", [](Library& l) { l.tracks[1].info.bitrate = 256; },
         [](const TrackRecord& r) { return r.info.bitrate == 256; }},
        {"missing", [](Library& l) { l.missing = {"/m/t1.mp3"}; }, [](const TrackRecord& r) { return r.missing; }},
        {"library gone", [](Library& l) { l.store.tracks.erase("t1"); },
         [](const TrackRecord& r) { return !r.added && r.rating == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Library l = threeTracks();
        l.store.tracks["t1"].added = 5;
        l.store.tracks["t1"].edit.rating = 2;
        BrowserRowBuilder builder;
        const auto before = build(builder, l);
        ASSERT_EQ(before->size(), 3u);
        c.edit(l);
        const auto after = build(builder, l);
        ASSERT_EQ(after->size(), 3u);
        EXPECT_TRUE(c.shows(rowOf(after, "/m/t1.mp3").record()));
        EXPECT_NE(rowOf(after, "/m/t1.mp3").recordRef, rowOf(before, "/m/t1.mp3").recordRef);
        EXPECT_EQ(rowOf(after, "/m/t0.mp3").recordRef, rowOf(before, "/m/t0.mp3").recordRef);
        EXPECT_EQ(rowOf(after, "/m/t2.mp3").recordRef, rowOf(before, "/m/t2.mp3").recordRef);
        // The row's track is always the new snapshot's.
        EXPECT_EQ(&rowOf(after, "/m/t0.mp3").track(), &after->at(0).track());
    }
}

TEST(BrowserRowRecordsTest, RecordsFollowTheirFilesWhenTracksMoveComeAndGo) {
    Library l = threeTracks();
    BrowserRowBuilder builder;
    const auto before = build(builder, l);
    // The first track goes, a new one comes first, the last changes title.
    std::rotate(l.tracks.begin(), l.tracks.begin() + 1, l.tracks.end());
    l.tracks.pop_back();
    LibraryTrack fresh;
    fresh.url = "/m/new.mp3";
    l.tracks.insert(l.tracks.begin(), fresh);
    l.tracks.back().tagTitle = "Renamed";
    const auto after = build(builder, l);
    ASSERT_EQ(after->size(), 3u);
    EXPECT_EQ(after->at(0).record().title, "new");
    EXPECT_EQ(after->at(1).recordRef, rowOf(before, "/m/t1.mp3").recordRef);
    EXPECT_EQ(after->at(2).record().title, "Renamed");
    for (const auto& r : *after) EXPECT_EQ(r.record().id, r.track().url.native());
    // A repeated file keeps one row, whose record is its own.
    l.tracks.push_back(l.tracks[1]);
    l.tracks.back().tagTitle = "Twin";
    const auto twins = build(builder, l);
    EXPECT_EQ(twins->size(), 3u);
    EXPECT_EQ(rowOf(twins, "/m/t1.mp3").record().title, "Track 1");
}

// A list that never needed the records (an empty device list) hands on the records of the build
// before it; they are still checked against the newest snapshot.
TEST(BrowserRowRecordsTest, RecordsSkipAListThatMadeNone) {
    Library l = threeTracks();
    BrowserRowBuilder builder;
    const auto first = build(builder, l);
    l.store.tracks["t2"].edit.rating = 5;
    EXPECT_TRUE(build(builder, l, BrowserSource::crateline("none"))->empty());
    l.tracks[0].genre = "Techno";
    const auto third = build(builder, l);
    EXPECT_EQ(rowOf(third, "/m/t0.mp3").record().genre, "Techno");
    EXPECT_EQ(rowOf(third, "/m/t2.mp3").record().rating, 5);
    EXPECT_EQ(rowOf(third, "/m/t1.mp3").recordRef, rowOf(first, "/m/t1.mp3").recordRef);
    EXPECT_NE(rowOf(third, "/m/t2.mp3").recordRef, rowOf(first, "/m/t2.mp3").recordRef);
}

TEST(BrowserRowRecordsTest, ListsOfTheSnapshotShowItsRecordsAndSearchThem) {
    Library l = threeTracks();
    l.store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"t2", "t0"}, std::nullopt, "p"));
    l.store.histories.push_back({"2024-01-05", {{"t1", 1}, {"t1", 2}}});
    BrowserRowBuilder builder;
    const auto all = build(builder, l);
    const auto list = build(builder, l, BrowserSource::playlist("p"));
    EXPECT_EQ(list->at(0).recordRef, all->at(2).recordRef);
    const auto plays = build(builder, l, BrowserSource::history("2024-01-05"));
    ASSERT_EQ(plays->size(), 2u);
    EXPECT_EQ(plays->at(1).id, std::string("1\x01/m/t1.mp3"));
    EXPECT_EQ(plays->at(1).recordRef, all->at(1).recordRef);
    // A sorted history lists its plays by their row ids.
    auto in = BrowserRowInputs::of(l.tracks, l.store, l.missing);
    in.source = BrowserSource::history("2024-01-05");
    in.query.sortColumn = LibraryColumn::title;
    in.query.search.text = "track 1";
    const auto sorted = builder.build(in);
    ASSERT_EQ(sorted->size(), 2u);
    EXPECT_NE(sorted->at(0).id, sorted->at(1).id);
}

BrowserRowBuilder::Rows search(BrowserRowBuilder& builder, const Library& l, const std::string& text,
                               BrowserSource source, std::optional<LibraryColumn> column = std::nullopt) {
    auto in = BrowserRowInputs::of(l.tracks, l.store, l.missing);
    in.source = std::move(source);
    in.query.search.text = text;
    in.query.search.column = column;
    return builder.build(in);
}

bool lists(const BrowserRowBuilder::Rows& rows, const std::string& id) {
    return std::any_of(rows->begin(), rows->end(), [&](const BrowserRow& r) { return r.id == id; });
}

// With a search typed, an edit of a searched field of the second track makes it found, and the
// edit undone makes it lost again, in the collection and in a playlist; a stale search form would
// keep the row's earlier answer.
TEST(BrowserRowRecordsTest, AnEditedTrackIsSearchedByItsNewTexts) {
    struct Case {
        const char* name;
        const char* words;
        std::function<void(Library&)> edit;
        std::optional<LibraryColumn> column;  // the key is searched only on its own
    };
    const std::vector<Case> cases = {
        {"tag title", "zebra", [](Library& l) { l.tracks[1].tagTitle = "Zebra Crossing"; }, {}},
        {"title edit", "zebra", [](Library& l) { l.store.tracks["t1"].edit.title = "Zebra"; }, {}},
        {"artist", "zebra", [](Library& l) { l.tracks[1].artist = "Zebra Twins"; }, {}},
        {"artist edit", "zebra", [](Library& l) { l.store.tracks["t1"].edit.artist = "ZEBRA"; }, {}},
        {"comment", "zebra", [](Library& l) { l.store.tracks["t1"].edit.comment = "zebra mix"; }, {}},
        {"label", "zebra", [](Library& l) { l.store.tracks["t1"].edit.label = "Zebra Records"; }, {}},
        {"grouping", "zebra", [](Library& l) { l.tracks[1].info.grouping = "zebra"; }, {}},
        {"key", "11b", [](Library& l) { l.tracks[1].analysis->key = MusicalKey(9, false); }, LibraryColumn::key},
        {"tempo", "133.5", [](Library& l) { l.tracks[1].analysis->bpm = 133.5; }, {}},
        {"year", "1999", [](Library& l) { l.store.tracks["t1"].edit.year = 1999; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& source : {BrowserSource::collection(), BrowserSource::playlist("p")}) {
            Library l = threeTracks();
            l.store.playlists.push_back(
                PlaylistNode("P", PlaylistNode::Kind::playlist, {"t0", "t1", "t2"}, std::nullopt, "p"));
            const Library original = l;
            BrowserRowBuilder builder;
            EXPECT_FALSE(lists(search(builder, l, c.words, source, c.column), "/m/t1.mp3"));
            c.edit(l);
            const auto found = search(builder, l, c.words, source, c.column);
            EXPECT_TRUE(lists(found, "/m/t1.mp3"));
            EXPECT_EQ(found->size(), 1u);
            const auto others = search(builder, l, "track", source);
            EXPECT_TRUE(lists(others, "/m/t0.mp3") && lists(others, "/m/t2.mp3"));
            EXPECT_FALSE(lists(search(builder, original, c.words, source, c.column), "/m/t1.mp3"));
        }
    }
}

// A new snapshot's index takes the search entries of the records it takes over and makes only the
// edited track's entry again.
TEST(BrowserRowRecordsTest, SearchEntriesOfUnchangedTracksAreTakenOver) {
    Library l = threeTracks();
    auto before = std::make_unique<BrowserRowIndex>(BrowserRowInputs::of(l.tracks, l.store, l.missing));
    const SearchEntries entries = before->searchEntries();
    l.tracks[1].tagTitle = "New";
    BrowserRowIndex after(BrowserRowInputs::of(l.tracks, l.store, l.missing), std::move(before));
    const SearchEntries& now = after.searchEntries();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], entries[0]);
    EXPECT_NE(now[1], entries[1]);
    EXPECT_EQ(now[2], entries[2]);
    EXPECT_NE(now[1]->forms.find("NEW"), std::string::npos);
}

}  // namespace
}  // namespace browser_row_records_test
}  // namespace sorvane
