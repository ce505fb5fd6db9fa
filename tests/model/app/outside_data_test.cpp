// The outside library's key texts as database keys, and its vocal levels on the decks, both
// following the display choices.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "model/model_harness.h"

namespace outside_data_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

LibraryTrack keyed(const std::string& name, std::optional<std::string> text) {
    LibraryTrack t;
    t.url = std::filesystem::path("/music") / name;
    t.cratelineKeyText = std::move(text);
    return t;
}

TEST(DatabaseKeys, FollowTheChoiceAndOnlyItsChanges) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    m.setTracks({keyed("a.mp3", " 8A\n"), keyed("b.mp3", "junk"), keyed("c.mp3", std::nullopt)});
    int published = 0;
    QObject::connect(&m, &AppModel::tracksChanged, [&] { ++published; });
    const int before = m.suggestionUpdates();

    // The first change applies even with the choice off; no track had a key, so the list stays.
    m.displayChoices().setKeyFormat(KeyDisplay::Format::alphanumeric);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(m.suggestionUpdates(), before + 1);

    m.displayChoices().setKeyFromDatabase(true);
    EXPECT_EQ(published, 1);
    ASSERT_TRUE(m.tracks()[0].databaseKey);
    EXPECT_EQ(m.tracks()[0].databaseKey->text, "8A");  // trimmed
    EXPECT_EQ(m.tracks()[0].databaseKey->key, MusicalKey(9, true));
    EXPECT_FALSE(m.tracks()[1].databaseKey);
    EXPECT_FALSE(m.tracks()[2].databaseKey);

    // Only the format changes: nothing is applied again.
    m.displayChoices().setKeyFormat(KeyDisplay::Format::classic);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(m.suggestionUpdates(), before + 2);

    m.displayChoices().setKeyFromDatabase(false);
    EXPECT_EQ(published, 2);
    EXPECT_FALSE(m.tracks()[0].databaseKey);
}

TEST(DatabaseKeys, ALoadedTrackShowsItsDatabaseKey) {
    Harness h;
    const auto url = h.addTrack("k.wav");
    AppModel& m = h.start();
    h.drain();
    m.displayChoices().setKeyFromDatabase(true);
    LibraryTrack t = trackAt(url);
    t.cratelineKeyText = "F#m";
    m.load(t, 1);
    h.drain();
    ASSERT_TRUE(m.decks()[0].track);
    ASSERT_TRUE(m.decks()[0].track->databaseKey);
    EXPECT_EQ(m.decks()[0].track->databaseKey->key, MusicalKey(6, true));
}

TEST(OutsideVocal, ReadOncePerTrackWhileAVocalDisplayIsOn) {
    Harness h;
    int reads = 0;
    h.cratelineVocal = [&](const std::filesystem::path&, double duration, double) -> std::optional<VocalLevels> {
        ++reads;
        EXPECT_DOUBLE_EQ(duration, 8);
        return VocalLevels({1, 2, 3});
    };
    const auto url = h.addTrack("v.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(url), 1);
    h.drain();
    EXPECT_EQ(reads, 0);  // every vocal switch is off

    // Audio not loaded yet (duration 0): nothing is recorded, a later call reads.
    DeckSnapshot s;
    s.loaded = true;
    s.duration = 0;
    h.engine->snapshots[1] = s;
    m.gridEdit().setShowVocalOnWaveform(true);
    h.drain();
    EXPECT_EQ(reads, 0);
    s.duration = 8;
    h.engine->snapshots[1] = s;
    m.loadCratelineVocalForDecks();
    h.drain();
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(m.decks()[0].vocal);
    EXPECT_EQ(m.decks()[0].vocal->levels, (std::vector<uint8_t>{1, 2, 3}));
    // Asked once: not again for this track on this deck.
    m.displayChoices().setShowVocalEnlarged(true);
    h.drain();
    EXPECT_EQ(reads, 1);
}

TEST(OutsideVocal, ALateReadNeverCoversANewerTrack) {
    Harness h;
    h.cratelineVocal = [](const std::filesystem::path& url, double, double) -> std::optional<VocalLevels> {
        return url.filename() == "one.wav" ? VocalLevels({1}) : VocalLevels({2, 2});
    };
    const auto first = h.addTrack("one.wav");
    const auto second = h.addTrack("two.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(first), 1);
    h.drain();
    DeckSnapshot s;
    s.loaded = true;
    s.duration = 8;
    h.engine->snapshots[1] = s;
    m.gridEdit().setShowVocalOnWaveform(true);  // the read of the first track is queued
    ASSERT_EQ(h.loads.pending(), 1u);
    m.load(trackAt(second), 1);
    // The second load runs to its end while the first track's read still waits.
    for (int i = 0; i < 200; ++i) {
        while (h.loads.pending() > 1) h.loads.runNewest();
        while (h.analyses.runOne()) {
        }
        h.events();
        if (h.loads.pending() == 1 && h.analyses.pending() == 0) break;
    }
    ASSERT_TRUE(m.decks()[0].track);
    ASSERT_EQ(m.decks()[0].track->url, second);
    ASSERT_TRUE(m.decks()[0].vocal);
    EXPECT_EQ(m.decks()[0].vocal->levels, (std::vector<uint8_t>{2, 2}));  // read by its own load
    h.drain();  // the first track's late read
    EXPECT_EQ(m.decks()[0].vocal->levels, (std::vector<uint8_t>{2, 2}));
}

TEST(OutsideVocal, WithAVocalDisplayOnTheLoadShowsTheOutsideLevelsAndMeasuresNone) {
    Harness h;
    int reads = 0;
    h.cratelineVocal = [&](const std::filesystem::path&, double, double) -> std::optional<VocalLevels> {
        ++reads;
        return VocalLevels({2, 2, 2, 2});
    };
    const auto url = h.addTrack("sung.wav");
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(8, 120, 0.1, 0.1, std::nullopt, -12), url));
    AppModel& m = h.start();
    h.drain();
    m.displayChoices().setAnalyseVocal(true);
    m.load(trackAt(url), 1);
    h.drain();
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(m.decks()[0].vocal);
    EXPECT_EQ(m.decks()[0].vocal->levels, (std::vector<uint8_t>{2, 2, 2, 2}));
    EXPECT_FALSE(AnalysisCache(AnalysisCache::defaultDirectory()).load(url)->vocalLevels);
    // Already read for this deck: a later display change reads nothing more.
    m.displayChoices().setShowVocalEnlarged(true);
    h.drain();
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace outside_data_test
