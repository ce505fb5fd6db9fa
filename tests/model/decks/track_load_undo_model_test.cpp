// The refresh tick feeds the track-load undo; loads from the related tracks are marked so that
// they cannot be undone, loads from a playlist can.
#include <gtest/gtest.h>

#include "model/browser/browser_pane.h"
#include "model/model_harness.h"
#include "model/browser/related_header.h"
#include "model/browser/track_list_actions.h"

namespace sorvane {
namespace track_load_undo_model_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;
using Restore = TrackLoadUndo::Restore;

// Three analysed tracks in the collection and in playlist "p"; the first is selected, so the
// related list suggests the other two.
struct Fixture {
    Harness h;
    QueueExecutor builds;
    AppModel* m = nullptr;
    std::unique_ptr<BrowserPane> pane;
    std::vector<LibraryTrack> tracks;

    Fixture() {
        m = &h.start();
        h.drain();
        LibraryStore store;
        for (int i = 0; i < 3; ++i) {
            LibraryTrack t = trackAt(h.addTrack("u" + std::to_string(i) + ".wav", 2, 120 + i));
            TrackAnalysis an;
            an.bpm = 120 + i;
            an.key = MusicalKey(9, true);
            an.duration = 240;
            an.loudness = -9;
            t.analysis = an;
            tracks.push_back(t);
            StoredTrack s;
            s.id = "u" + std::to_string(i);
            s.path = t.url.string();
            s.inCollection = true;
            store.tracks[s.id] = s;
        }
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"u2", "u1"}, std::nullopt, "p"));
        m->library().setStore(store);
        m->setTracks(tracks);
        m->setSelection(tracks[0].url);
        m->setRelatedReference(RelatedReference::list());
        pane = std::make_unique<BrowserPane>(true, BrowserPane::Seams{&h.clock, &builds});
        pane->attach(m);
        m->refresh();  // the first observation of every deck
    }
    void show(const BrowserSource& source) {
        pane->setSource(source);
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    // Loads, lets the load land and runs the refresh tick that sees it.
    void loaded(const std::function<void()>& load) {
        load();
        h.drain();
        h.clock.advance(1.0 / 30);
        m->refresh();
    }
    const TrackLoadUndo& undo() { return m->vovi7().loadUndo; }
};

TEST(TrackLoadUndoModel, APlaylistLoadIsUndoableARelatedListLoadIsNot) {
    Fixture f;
    f.show(BrowserSource::playlist("p"));
    ASSERT_EQ(f.pane->rows().size(), 2u);
    f.loaded([&] { TrackListActions::loadRow(*f.m, *f.pane, f.pane->rows()[0], 1); });
    ASSERT_TRUE(f.m->decks()[0].track);
    EXPECT_EQ(f.m->decks()[0].track->url, f.tracks[2].url);
    EXPECT_EQ(f.undo().undo(0), (Restore{1, std::nullopt, 0, false}));
    EXPECT_EQ(f.undo().lastLoadedDeck, std::optional<int>(1));

    // A row of the related list shown in the pane: its arrival clears the history.
    f.show(BrowserSource::related());
    ASSERT_FALSE(f.pane->rows().empty());
    f.loaded([&] { TrackListActions::loadRow(*f.m, *f.pane, f.pane->rows()[0], 2); });
    ASSERT_TRUE(f.m->decks()[1].track);
    EXPECT_FALSE(f.undo().undo(0));
    EXPECT_EQ(f.undo().lastLoadedDeck, std::optional<int>(2));
    EXPECT_TRUE(f.undo().drops.empty());

    // The related list's own load button likewise.
    f.show(BrowserSource::playlist("p"));
    f.loaded([&] { TrackListActions::loadRow(*f.m, *f.pane, f.pane->rows()[1], 1); });
    EXPECT_EQ(f.undo().undo(0), (Restore{1, f.tracks[2].url, 0, false}));
    // A suggestion that the free deck does not hold already, so its load changes the deck.
    const int deck = f.m->freeDeck();
    const auto& held = f.m->decks()[size_t(deck - 1)].track;
    size_t pick = 0;
    while (pick < f.m->suggestions().size() && held && f.m->suggestions()[pick].track.url == held->url) ++pick;
    ASSERT_LT(pick, f.m->suggestions().size());
    const fs::path suggested = f.m->suggestions()[pick].track.url;
    f.loaded([&] { RelatedHeader::loadSuggestion(*f.m, false, pick); });
    ASSERT_TRUE(f.m->decks()[size_t(deck - 1)].track);
    EXPECT_EQ(f.m->decks()[size_t(deck - 1)].track->url, suggested);
    EXPECT_FALSE(f.undo().undo(0));
}

}  // namespace
}  // namespace track_load_undo_model_test
}  // namespace sorvane
