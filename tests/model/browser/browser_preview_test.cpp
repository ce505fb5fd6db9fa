// The browser preview: the decoder's answer (a file that cannot play clears the preview with a
// notice, unless a newer choice overtook it), the watch that ends a preview played to its end,
// and the artwork's quick-preview clicks.
#include <gtest/gtest.h>

#include <fstream>

#include "model/model_harness.h"

namespace sorvane {
namespace browser_preview_test {
namespace {

using namespace sorvane::test;

std::filesystem::path brokenFile(Harness& h) {
    const auto path = h.musicFolder() / "broken.mp3";
    std::ofstream(path) << "not audio at all";
    return path;
}

LibraryTrack analysed(const std::filesystem::path& url, double duration) {
    LibraryTrack t = trackAt(url);
    t.analysis = TrackAnalysis::make(duration, 120, 0.1, 0.1, std::nullopt, -10);
    return t;
}

// Renders `seconds` of audio and lets the watch look once.
void play(Harness& h, double seconds) {
    for (int n = int(seconds * 44100 / 4096) + 1; n > 0; --n) h.null.pump(4096);
    h.clock.advance(BrowserPreview::watchInterval);
}

TEST(BrowserPreviewTest, AnUndecodableFileClearsThePreviewAndShowsANotice) {
    Harness h;
    const auto broken = brokenFile(h);
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(broken));
    EXPECT_EQ(p.url(), broken);
    h.drain();
    EXPECT_FALSE(p.url());
    EXPECT_FALSE(p.desk().previewing());
    ASSERT_TRUE(m.notice());
    EXPECT_TRUE(m.notice()->contains("broken.mp3"));
    // The button shows play again: the next press starts the file anew.
    EXPECT_EQ(p.desk().toggle(broken).kind, PreviewDesk::Action::Kind::start);
}

TEST(BrowserPreviewTest, AFailureOvertakenByANewerChoiceChangesNothing) {
    Harness h;
    const auto broken = brokenFile(h);
    const auto song = h.addTrack("song.wav");
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(broken));
    h.loads.runOne();  // the broken file's decode fails ...
    p.perform(p.desk().toggle(song));  // ... while the DJ already chose another track
    h.drain();
    EXPECT_EQ(p.url(), song);
    EXPECT_EQ(p.desk().previewing(), song);
    EXPECT_FALSE(m.notice());
}

TEST(BrowserPreviewTest, APreviewPlayedToItsEndClearsItselfAndKeepsItsLastPosition) {
    Harness h;
    const auto song = h.addTrack("short.wav", 1.0);
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(song));
    // While the file is still decoding the watch waits: nothing has played yet.
    for (int i = 0; i < 4; ++i) h.clock.advance(BrowserPreview::watchInterval);
    EXPECT_EQ(p.url(), song);
    EXPECT_FALSE(p.seenPlaying());
    h.drain();
    play(h, 0.5);
    EXPECT_TRUE(p.seenPlaying());
    EXPECT_NEAR(p.position(), 0.5, 0.1);
    EXPECT_EQ(p.url(), song);
    play(h, 1.0);  // past the end
    EXPECT_FALSE(p.url());
    EXPECT_FALSE(p.desk().previewing());
    EXPECT_FALSE(p.seenPlaying());
    EXPECT_GT(p.position(), 0.4);
    // The cell's button starts it again.
    EXPECT_EQ(p.desk().toggle(song).kind, PreviewDesk::Action::Kind::start);
}

TEST(BrowserPreviewTest, AStopEndsTheWatchAndAStartStartsAnother) {
    Harness h;
    const auto a = h.addTrack("a.wav", 4.0);
    const auto b = h.addTrack("b.wav", 4.0);
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(a));
    h.drain();
    play(h, 1.0);
    ASSERT_TRUE(p.seenPlaying());
    p.perform(p.desk().toggle(a));  // the second press stops
    EXPECT_FALSE(p.url());
    const double kept = p.position();
    play(h, 0.5);
    EXPECT_EQ(p.position(), kept);
    // Another track from 0 s: the watch starts over and waits for the new decode.
    p.perform(p.desk().toggle(b));
    EXPECT_EQ(p.position(), 0);
    h.drain();
    play(h, 0.5);
    EXPECT_EQ(p.url(), b);
    EXPECT_NEAR(p.position(), 0.5, 0.1);
}

TEST(BrowserPreviewTest, ArtworkClicksStartSkipAndStop) {
    Harness h;
    const auto song = h.addTrack("song.wav", 8.0);
    const auto other = h.addTrack("other.wav", 8.0);
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();

    // A missing file does nothing, also to another track's preview.
    p.perform(p.desk().toggle(other));
    p.artworkClick(analysed(h.musicFolder() / "gone.wav", 60));
    EXPECT_EQ(p.url(), other);
    EXPECT_FALSE(p.startedFromArtwork());

    // Another track starts from its beginning.
    const LibraryTrack long60 = analysed(song, 60);
    p.artworkClick(long60);
    EXPECT_EQ(p.url(), song);
    EXPECT_EQ(p.desk().previewing(), song);
    EXPECT_EQ(p.position(), 0);
    EXPECT_TRUE(p.startedFromArtwork());

    // The previewed track skips 30 s ahead while that is before its end ...
    p.artworkClick(long60);
    EXPECT_EQ(p.url(), song);
    EXPECT_EQ(p.position(), 30);
    EXPECT_TRUE(p.startedFromArtwork());
    // ... and stops when 30 s more reach the end.
    p.artworkClick(long60);
    EXPECT_FALSE(p.url());
    EXPECT_FALSE(p.desk().previewing());

    // Without an analysis the length is unknown: the second click stops.
    p.artworkClick(trackAt(song));
    EXPECT_EQ(p.url(), song);
    p.artworkClick(trackAt(song));
    EXPECT_FALSE(p.url());
}

TEST(BrowserPreviewTest, LeavingTheArtworkStopsOnlyAPreviewItStarted) {
    Harness h;
    const auto song = h.addTrack("song.wav", 8.0);
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    const LibraryTrack t = analysed(song, 120);

    p.artworkClick(t);
    p.artworkExit();
    EXPECT_FALSE(p.url());
    EXPECT_FALSE(p.desk().previewing());
    EXPECT_FALSE(p.startedFromArtwork());

    // Started from the play button: an artwork click moves it on, leaving keeps it playing.
    p.perform(p.desk().toggle(song));
    p.artworkClick(t);
    EXPECT_EQ(p.position(), 30);
    p.artworkExit();
    EXPECT_EQ(p.url(), song);

    // Only the first exit after an artwork start counts.
    p.perform(p.desk().toggle(song));
    p.artworkClick(t);
    p.artworkExit();
    p.perform(p.desk().toggle(song));
    p.artworkExit();
    EXPECT_EQ(p.url(), song);
}

TEST(BrowserPreviewTest, PerformWithoutAnActionChangesNothing) {
    Harness h;
    const auto song = h.addTrack("song.wav");
    AppModel& m = h.start();
    h.drain();
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(song));
    const size_t sent = h.engine->sent.size();
    p.perform(std::nullopt);
    EXPECT_EQ(p.url(), song);
    EXPECT_EQ(h.engine->sent.size(), sent);
}

}  // namespace
}  // namespace browser_preview_test
}  // namespace sorvane
