// The model's track list of shared records: edits through the model change one record, share the
// rest with the list before, and leave held lists alone.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "model/library/shared_track_list.h"
#include "model/model_harness.h"

namespace sorvane {
namespace shared_track_list_test {
namespace {

namespace fs = std::filesystem;

LibraryTrack track(const std::string& url, const std::string& title) {
    LibraryTrack t;
    t.url = url;
    t.tagTitle = title;
    return t;
}

TEST(SharedTrackListTest, ACopyChangesOneRecordAndSharesTheOthers) {
    std::vector<LibraryTrack> plain;
    for (int i = 0; i < 1000; ++i) plain.push_back(track("/m/" + std::to_string(i) + ".mp3", "T" + std::to_string(i)));
    const SharedTrackList list(plain);
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list, plain);
    EXPECT_EQ(list.toVector(), plain);

    SharedTrackList copy = list;
    copy.set(700, track("/m/700.mp3", "Edited"));
    copy.push_back(track("/m/new.mp3", "New"));
    EXPECT_EQ(*list[700].tagTitle, "T700");
    EXPECT_EQ(list.size(), 1000u);
    EXPECT_EQ(*copy[700].tagTitle, "Edited");
    EXPECT_EQ(copy.back().url, "/m/new.mp3");
    EXPECT_EQ(copy.record(3), list.record(3));
    EXPECT_NE(copy.record(700), list.record(700));
    EXPECT_FALSE(copy == list);

    // Iteration and the standard algorithms see the tracks in order.
    EXPECT_EQ(std::count_if(copy.begin(), copy.end(), [](const LibraryTrack& t) { return t.tagTitle == "Edited"; }), 1);
    EXPECT_EQ(copy.end() - copy.begin(), 1001);
    EXPECT_EQ((copy.begin() + 5)->url, "/m/5.mp3");
}

TEST(SharedTrackListTest, ModelEditsChangeOnlyTheirTracksRecords) {
    test::Harness h;
    AppModel& m = h.start();
    h.drain();
    m.setTracks({track("/m/a.mp3", "A"), track("/m/b.mp3", "B"), track("/m/c.mp3", "C"), track("/m/b.mp3", "B")});
    const auto held = m.tracksSnapshot();
    EXPECT_EQ(m.trackPlaces("/m/b.mp3"), (std::vector<size_t>{1, 3}));
    EXPECT_TRUE(m.trackPlaces("/m/none.mp3").empty());

    m.library().edit({"/m/b.mp3"}, [](TrackEdit& e) { e.title = "Renamed"; });
    ASSERT_EQ(m.tracks().size(), 4u);
    EXPECT_EQ(*m.tracks()[1].tagTitle, "Renamed");
    EXPECT_EQ(*m.tracks()[3].tagTitle, "Renamed");  // both listings of the file
    EXPECT_EQ(*(*held)[1].tagTitle, "B");           // a held list is untouched
    EXPECT_EQ(m.tracks().record(0), held->record(0));
    EXPECT_EQ(m.tracks().record(2), held->record(2));

    // A file's place follows a list replaced as a whole.
    m.setTracks({track("/m/c.mp3", "C"), track("/m/b.mp3", "B")});
    EXPECT_EQ(m.trackPlaces("/m/b.mp3"), (std::vector<size_t>{1}));
    EXPECT_EQ(m.libraryTrack("/m/c.mp3").tagTitle, "C");
    h.events();
}

TEST(SharedTrackListTest, DeckLoadsFollowTheSharedBrowseOrder) {
    test::Harness h;
    AppModel& m = h.start();
    h.drain();
    m.setTracks({track("/m/a.mp3", "A"), track("/m/b.mp3", "B")});
    auto order = std::make_shared<const std::vector<fs::path>>(std::vector<fs::path>{"/m/b.mp3", "/m/a.mp3"});
    m.browser().setBrowseOrder(order);
    EXPECT_EQ(m.onScreenOrder(), order);  // the browser's own list, not a copy
    EXPECT_EQ(m.onScreenList(), *order);
}

}  // namespace
}  // namespace shared_track_list_test
}  // namespace sorvane
