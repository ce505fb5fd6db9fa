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
    const auto song = h.addTrack("song.wav");
    AppModel& m = h.start();
    h.drain();
    auto automix = std::make_shared<Automix>();
    automix->setRunning(true);
    m.vovi7().automix = automix;
    m.load(trackAt(song), 1);
    h.drain();
    EXPECT_TRUE(automix->loadedByDJ(1));
    // The automix's own load is not reported back to it.
    m.vovi7().automixOwnLoad = true;
    m.load(trackAt(song), 2);
    m.vovi7().automixOwnLoad = false;
    h.drain();
    ASSERT_TRUE(m.decks()[1].track);
    EXPECT_FALSE(automix->loadedByDJ(2));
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
    auto automix = std::make_shared<Automix>();
    automix->setRunning(true);
    m.vovi7().automix = automix;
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
