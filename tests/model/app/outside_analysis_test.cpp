// What the outside software's analysis files bring to the decks: vocal levels that start where
// its decoding of the file starts, and its phrases on a load that plays its grid. And the list
// on screen that loads and browsing follow.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_cache.h"
#include "library/interchange/crateline_grids.h"
#include "library/interchange/crateline_phrases.h"
#include "model/model_harness.h"
#include "support/anlz_fixture.h"

namespace outside_analysis_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

fs::path outsideFolder(int n) { return CratelineGrids::defaultDirectory() / ("P" + std::to_string(n)); }

void writeOutsideVocal(int n, const fs::path& track, const std::vector<uint8_t>& levels) {
    writeBytes(outsideFolder(n) / "ANLZ0000.2EX", anlzFile({anlzPathTag(track.string()), anlzVocalTag({levels})}));
}

// The first frame of an MP3 whose Info header names the LAME encoder.
std::vector<uint8_t> lameFrame() {
    std::vector<uint8_t> b = {0xFF, 0xFB, 0x90, 0x64};
    b.resize(b.size() + 32, 0);  // side information, stereo
    for (char c : std::string("Info")) b.push_back(uint8_t(c));
    b.insert(b.end(), {0, 0, 0, 0x0F});
    b.resize(b.size() + 112, 0x33);  // frames, bytes, table, quality
    std::vector<uint8_t> extension(36, 0);
    for (size_t i = 0; i < 4; ++i) extension[i] = uint8_t("LAME"[i]);
    extension[21] = uint8_t(576 >> 4);
    extension[22] = uint8_t((576 & 0x0F) << 4);
    b.insert(b.end(), extension.begin(), extension.end());
    b.resize(b.size() + 400, 0);
    return b;
}

TEST(OutsideAnalysisFiles, VocalLevelsStartWhereTheOutsideDecodingStarts) {
    Harness h;
    const fs::path wav = h.addTrack("sung.wav", 8);
    const fs::path mp3 = h.musicFolder() / "lame.mp3";
    writeBytes(mp3, lameFrame());
    h.decodeFrom[mp3] = wav;
    const size_t n = size_t(std::lround(8 / VocalLevels::frameSeconds));
    const std::vector<uint8_t> sung(n, 3), other(n, 1);
    writeOutsideVocal(1, wav, sung);
    writeOutsideVocal(2, mp3, other);
    AppModel& m = h.start();
    h.drain();

    // Loaded while every vocal display is off: asked for when one is switched on.
    m.load(trackAt(mp3), 1);
    m.load(trackAt(wav), 2);
    h.drain();
    EXPECT_FALSE(m.decks()[0].vocal);
    DeckSnapshot s;
    s.loaded = true;
    s.duration = 8;
    h.engine->snapshots[1] = s;
    h.engine->snapshots[2] = s;
    m.displayChoices().setShowVocalEnlarged(true);
    h.drain();
    ASSERT_TRUE(m.decks()[0].vocal);
    EXPECT_EQ(m.decks()[0].vocal->levels, other);
    EXPECT_DOUBLE_EQ(m.decks()[0].vocal->start, -0.055);
    ASSERT_TRUE(m.decks()[1].vocal);
    EXPECT_EQ(m.decks()[1].vocal->levels, sung);
    EXPECT_EQ(m.decks()[1].vocal->start, 0);

    // A load with a vocal display on reads the levels itself, from the same start.
    m.load(trackAt(mp3), 3);
    h.drain();
    ASSERT_TRUE(m.decks()[2].vocal);
    EXPECT_EQ(m.decks()[2].vocal->levels, other);
    EXPECT_DOUBLE_EQ(m.decks()[2].vocal->start, -0.055);
}

TEST(OutsideAnalysisFiles, ALoadOnTheOutsideGridTakesItsPhrases) {
    Harness h;
    const fs::path url = h.addTrack("tune.wav", 20, 120);
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(20, 120, 0.1, 0.1, std::nullopt, -12), url));
    writeAnlz(outsideFolder(1) / "ANLZ0000.DAT", url.string(), anlzBeats(120, 0.1, 40));
    writeBytes(outsideFolder(1) / "ANLZ0000.2EX", anlzFile({anlzPathTag(url.string())}));
    AnlzPhrases tag;
    tag.mood = 2;
    tag.entries = {{1, 1}, {9, 2}, {17, 9}, {19, 8}, {33, 10}};
    tag.mask = CratelinePhrases::scrambleMask;
    writeBytes(outsideFolder(1) / "ANLZ0000.EXT", anlzFile({anlzOtherTag("PVB2", 800), anlzPhraseTag(tag)}));
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(url), 1);
    h.drain();
    ASSERT_TRUE(m.decks()[0].track);
    ASSERT_EQ(m.decks()[0].track->gridSource, LibraryTrack::GridSource::crateline);
    const auto& phrases = m.decks()[0].track->analysis->phrases;
    ASSERT_TRUE(phrases);
    std::vector<std::pair<int64_t, std::string>> got;
    for (const auto& p : *phrases) got.emplace_back(p.startBar, p.name.value_or(""));
    // Beats 1, 9, 17 and 33 of the outside grid start bars 0, 2, 4 and 8; beat 19 shares bar 4.
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{{0, "INTRO"}, {2, "VERSE1"}, {4, "CHORUS"}, {8, "OUTRO"}}));
    EXPECT_EQ((*phrases)[2].kind, Phrase::Kind::chorus);
}

TEST(OnScreenList, RelatedListThenBrowserRowsThenTracks) {
    Harness h;
    const fs::path a = h.addTrack("a.wav"), b = h.addTrack("b.wav"), c = h.addTrack("c.wav");
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.tracks().size(), 3u);
    std::vector<fs::path> listed;
    for (const auto& t : m.tracks()) listed.push_back(t.url);
    EXPECT_EQ(m.onScreenList(), listed);  // the browser has not listed yet

    m.browser().setBrowseOrder(std::make_shared<const std::vector<fs::path>>(std::vector<fs::path>{b, a, c}));
    EXPECT_EQ(m.onScreenList(), (std::vector<fs::path>{b, a, c}));
    m.setRelatedShown(true);
    ASSERT_TRUE(m.suggestions().empty());
    EXPECT_TRUE(m.onScreenList().empty());  // no fallback while the related list shows
    m.setRelatedShown(false);

    // Browsing steps through the rows on screen.
    m.setSelection(b);
    m.browse(1);
    EXPECT_EQ(m.selection(), a);
    m.browse(-1);
    EXPECT_EQ(m.selection(), b);

    // A load without its own list plays on in the order on screen.
    m.setContinuousPlaying(true);
    m.load(trackAt(a), 1);
    h.drain();
    DeckSnapshot s;
    s.loaded = true;
    s.playing = true;
    s.duration = 8;
    h.engine->snapshots[1] = s;
    m.refresh();
    s.playing = false;
    s.atEnd = true;
    h.engine->snapshots[1] = s;
    m.refresh();
    h.drain();
    ASSERT_TRUE(m.decks()[0].track);
    EXPECT_EQ(m.decks()[0].track->url, c);
}

}  // namespace
}  // namespace outside_analysis_test
