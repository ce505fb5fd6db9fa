// What an accepted deck load does around the pipeline: a running pre-listen ends at once, and the
// automix learns which decks the DJ loaded by hand.
#include <gtest/gtest.h>

#include "model/model_harness.h"

namespace load_hooks_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

bool previewPlays(Harness& h) {
    h.null.pump(8192);
    return h.engine->mixEngine()->previewForTesting().hasTrack();
}

TEST(LoadHooks, AnAcceptedLoadStopsThePreListenAndARefusedOneDoesNot) {
    Harness h;
    const auto song = h.addTrack("song.wav");
    const auto other = h.addTrack("other.wav");
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(other));
    h.drain();
    ASSERT_TRUE(previewPlays(h));
    EXPECT_EQ(p.url(), other);
    h.null.pump(8192);
    h.clock.advance(BrowserPreview::watchInterval);  // the watch reads the position
    EXPECT_GT(p.position(), 0);

    // The load lock refuses a playing deck: the preview goes on.
    m.setDeckLoadLock(true);
    DeckSnapshot playing;
    playing.loaded = playing.playing = true;
    h.engine->snapshots[2] = playing;
    m.load(trackAt(song), 2);
    EXPECT_TRUE(p.url());
    EXPECT_TRUE(previewPlays(h));

    m.load(trackAt(song), 1);
    EXPECT_FALSE(p.url());
    EXPECT_FALSE(p.desk().previewing());
    for (int i = 0; i < 20; ++i) previewPlays(h);  // the fade-out
    EXPECT_FALSE(previewPlays(h));
    // Pressing the track again starts it anew.
    EXPECT_EQ(p.desk().toggle(other).kind, PreviewDesk::Action::Kind::start);
}

TEST(LoadHooks, TheAutomixHearsOfLoadsTheDJMade) {
    Harness h;
    const auto song = h.addTrack("song.wav", 20);
    const auto other = h.addTrack("other.wav", 20);
    AppModel& m = h.start();
    h.drain();
    m.vovi7().setAutomixList({song, other});
    m.vovi7().startAutomix();
    ASSERT_TRUE(m.vovi7().automix);
    h.drain();
    // Its own load of deck 1 is not the DJ's: it cues and plays it, then asks for the next.
    for (int i = 0; i < 3; ++i) {
        h.null.pump(512);
        m.refresh();
    }
    h.drain();
    Automix& automix = *m.vovi7().automix;
    EXPECT_EQ(automix.state(), Automix::State::playing);
    EXPECT_EQ(automix.nextIndex(), 1);
    // A track the DJ loads onto the other deck is mixed in next, at once (timing "on load").
    m.load(trackAt(song), 2);
    h.drain();
    for (int i = 0; i < 3; ++i) {
        h.null.pump(512);
        m.refresh();
    }
    EXPECT_EQ(automix.state(), Automix::State::mixing);
    EXPECT_TRUE(automix.lastStartWasManual());
}

TEST(LoadHooks, ContinuousPlayWaitsWhileTheAutomixRuns) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    const auto b = h.addTrack("b.wav");
    AppModel& m = h.start();
    h.drain();
    m.setContinuousPlaying(true);
    m.load(trackAt(a), 1, false, std::vector<std::filesystem::path>{a, b});
    h.drain();
    m.vovi7().setAutomixList({a, b});
    m.vovi7().startAutomix();
    ASSERT_TRUE(m.vovi7().automixRunning());
    h.drain();
    DeckSnapshot ended;
    ended.loaded = ended.atEnd = true;
    h.engine->snapshots[1] = ended;
    h.engine->loads.clear();
    m.refresh();
    h.drain();
    EXPECT_TRUE(h.engine->loads.empty());
}

}  // namespace
}  // namespace load_hooks_test
