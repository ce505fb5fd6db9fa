#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "library/store/library_store_file.h"
#include "model/model_harness.h"

namespace deck_choice_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {
DeckSnapshot snapshot(bool playing) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    s.duration = 8;
    return s;
}
}  // namespace

TEST(DeckChoice, FreeDeckPrefersAnIdleOrEmptyShownDeck) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    EXPECT_EQ(m.freeDeck(), 1);  // both empty
    for (int d : {1, 2, 3, 4}) m.load(trackAt(a), d);
    h.drain();
    auto tickWith = [&](std::map<int, bool> playing) {
        for (int d = 1; d <= 4; ++d) h.engine->snapshots[d] = snapshot(playing[d]);
        m.refresh();
    };
    tickWith({{1, true}});
    EXPECT_EQ(m.freeDeck(), 2);
    tickWith({{2, true}});
    EXPECT_EQ(m.freeDeck(), 1);
    tickWith({});
    EXPECT_EQ(m.freeDeck(), 2);  // both loaded and stopped

    m.layout().setLayout(DeckLayout::fourHorizontal);
    tickWith({{1, true}, {3, true}});
    EXPECT_EQ(m.freeDeck(), 2);
    tickWith({{1, true}, {2, true}, {3, true}, {4, true}});
    EXPECT_EQ(m.freeDeck(), 1);
    // Back to two decks, both playing: the two-deck rule answers the second.
    m.layout().setLayout(DeckLayout::twoVertical);
    EXPECT_EQ(m.freeDeck(), 2);
}

TEST(DeckChoice, ContinuousPlayLoadsAndPlaysTheNextTrackOfTheListOnce) {
    Harness h;
    const auto a = h.addTrack("a.wav"), b = h.addTrack("b.wav"), c = h.addTrack("c.wav");
    AppModel& m = h.start();
    h.drain();
    m.setContinuousPlaying(true);
    m.load(trackAt(a), 1, false, std::vector<std::filesystem::path>{a, b});
    h.drain();
    DeckSnapshot s = snapshot(true);
    h.engine->snapshots[1] = s;
    m.refresh();
    s.playing = false;
    s.atEnd = true;
    h.engine->snapshots[1] = s;
    m.refresh();
    m.refresh();  // still ended: no second load
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 2u);
    EXPECT_EQ(h.engine->loads[1].url, b);
    EXPECT_EQ(h.engine->count(CommandKind::faderStart, 1), 1u);
    EXPECT_EQ(m.decks()[0].track->url, b);

    // At the end of the list nothing follows.
    h.engine->snapshots[1] = snapshot(true);
    m.refresh();
    h.engine->snapshots[1] = s;
    m.refresh();
    h.drain();
    EXPECT_EQ(h.engine->loads.size(), 2u);
    (void)c;
}

TEST(DeckChoice, InstantDoublesCopiesTheMasterDeckOntoTheTarget) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.instantDoubles(2);  // no tempo master: nothing
    h.drain();
    EXPECT_TRUE(h.engine->loads.empty());
    m.load(trackAt(a), 1);
    h.drain();
    DeckSnapshot master = snapshot(true);
    master.isMaster = true;
    h.engine->snapshots[1] = master;
    m.instantDoubles(2);
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 2u);
    EXPECT_EQ(h.engine->loads[1].deck, 2);
    EXPECT_EQ(h.engine->count(CommandKind::copyDeck, 2), 1u);
    EXPECT_EQ(m.decks()[1].track->url, a);
}

TEST(DeckTags, ARenamedTrackUpdatesEveryDeckThatHoldsIt) {
    Harness h;
    const auto a = h.addTrack("a.wav"), b = h.addTrack("b.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(a), 1);
    m.load(trackAt(a), 3);
    m.load(trackAt(b), 2);
    h.drain();
    int published = 0;
    QObject::connect(&m.feed(), &DeckFeed::decksChanged, [&] { ++published; });
    std::vector<LibraryTrack> list = m.tracks();
    m.setTracks(list);  // no tag changed: nothing published
    EXPECT_EQ(published, 0);
    std::reverse(list.begin(), list.end());  // moved in the list: still found by location
    for (auto& t : list)
        if (t.url == a) t.tagTitle = "Anthem";
    m.setTracks(list);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(m.decks()[0].track->title(), "Anthem");
    EXPECT_EQ(m.decks()[2].track->title(), "Anthem");
    EXPECT_EQ(m.decks()[1].track->title(), "b");
}

TEST(PlayHistory, ALoadPlayedPastTheThresholdCountsOnceInTheLibrary) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(a), 1);
    h.drain();
    h.engine->snapshots[1] = snapshot(true);
    const int64_t revision = m.library().storeRevision();
    for (int i = 0; i < 70; ++i) {
        h.clock.advance(1);
        m.refresh();
    }
    // Two commits: the file's new entry (outside the collection), then the play.
    EXPECT_EQ(m.library().storeRevision(), revision + 2);
    ASSERT_TRUE(m.library().store().trackID(a));
    EXPECT_FALSE(m.library().stored(a)->inCollection);
    ASSERT_EQ(m.library().store().histories.size(), 1u);
    EXPECT_EQ(m.library().store().histories[0].entries.size(), 1u);
    // The debounced save has run on the load executor by now.
    h.drain();
    auto [saved, outcome] = LibraryStoreFile::load(m.library().folder());
    EXPECT_TRUE(saved.trackID(a));
}

TEST(DeckChoice, TheExportScreenLoadsItsOneOrTwoPlayers) {
    Harness h;
    AppModel& m = h.start();
    h.modes.setMode(AppMode::exportMode);
    h.exportScreen.setLayout(ExportLayout::onePlayer);
    EXPECT_EQ(m.loadDecks(), (std::vector<int>{1}));
    h.exportScreen.setLayout(ExportLayout::dualPlayer);
    EXPECT_EQ(m.loadDecks(), (std::vector<int>{1, 2}));
    h.exportScreen.setLayout(ExportLayout::twoPlayer);
    h.modes.setMode(AppMode::performance);
    m.layout().setLayout(DeckLayout::fourVertical);
    EXPECT_EQ(m.loadDecks(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace deck_choice_test
