// The browser preview's answer from the decoder: a file that cannot play clears the preview with
// a notice, unless a newer choice overtook it.
#include <gtest/gtest.h>

#include <fstream>

#include "model_harness.h"

namespace sorvane {
namespace browser_preview_test {
namespace {

using namespace sorvane::test;

std::filesystem::path brokenFile(Harness& h) {
    const auto path = h.musicFolder() / "broken.mp3";
    std::ofstream(path) << "not audio at all";
    return path;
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
    BrowserPreview& p = m.browserPreview();
    p.perform(p.desk().toggle(broken));
    h.loads.runOne();  // the broken file's decode fails ...
    p.perform(p.desk().toggle(song));  // ... while the DJ already chose another track
    h.drain();
    EXPECT_EQ(p.url(), song);
    EXPECT_EQ(p.desk().previewing(), song);
    EXPECT_FALSE(m.notice());
}

}  // namespace
}  // namespace browser_preview_test
}  // namespace sorvane
