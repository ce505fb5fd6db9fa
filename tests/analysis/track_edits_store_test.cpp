#include "analysis/track_edits_store.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "analysis/analysis_merge.h"
#include "support/synth.h"

namespace sorvane {
namespace track_edits_store_test {
namespace {

namespace fs = std::filesystem;

TrackEdits fullEdits() {
    TrackEdits e;
    e.grid = GridState(128, 0.2, 0.7, std::vector<double>{0.2, 0.67}, std::vector<int64_t>{4, 1});
    e.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {32, Phrase::Kind::outro, "End"}};
    e.autoGainDB = -3.5;
    e.analysisLocked = true;
    e.lockedKey = MusicalKey(7, false);
    e.lockedGrid = GridState(128, 0.2, 0.7);
    e.lockedVocal = std::vector<VocalRegion>{{1, 2}};
    e.lockedVocalLevels = VocalLevels({0, 3, 4}, 0);
    e.intelligentCueApplied = false;
    return e;
}

TEST(TrackEdits, EmptinessCountsOnlyTheDecisions) {
    EXPECT_TRUE(TrackEdits().isEmpty());
    TrackEdits lockedValuesOnly;
    lockedValuesOnly.lockedKey = MusicalKey(1, true);
    lockedValuesOnly.analysisLocked = false;
    lockedValuesOnly.intelligentCueApplied = false;
    lockedValuesOnly.savedAt = 100;
    EXPECT_TRUE(lockedValuesOnly.isEmpty());
    TrackEdits gain;
    gain.autoGainDB = 0;
    EXPECT_FALSE(gain.isEmpty());
    TrackEdits cues;
    cues.intelligentCueApplied = true;
    EXPECT_FALSE(cues.isEmpty());
}

struct TrackEditStoreTest : ::testing::Test {
    test::TempDir tmp;
    TrackEditStore store{tmp / "x" / "TrackEdits"};
    const fs::path audio = "/Music/a.mp3";
};

TEST_F(TrackEditStoreTest, SaveStampsTimeAndLoadsBack) {
    EXPECT_EQ(store.file(audio).filename(), "27f9e21f5198a695.json");
    EXPECT_TRUE(store.load(audio).isEmpty());
    const TrackEdits edits = fullEdits();
    const double before = nowReferenceSeconds();
    ASSERT_TRUE(store.save(edits, audio).ok());
    EXPECT_FALSE(edits.savedAt);  // the caller's value is untouched
    TrackEdits back = store.load(audio);
    ASSERT_TRUE(back.savedAt);
    EXPECT_GE(*back.savedAt, before - 1);
    EXPECT_LE(*back.savedAt, nowReferenceSeconds() + 1);
    back.savedAt.reset();
    EXPECT_EQ(back, edits);
    std::ifstream in(store.file(audio));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_LT(text.find("\"analysisLocked\""), text.find("\"autoGainDB\""));  // sorted keys
    EXPECT_NE(text.find("\"034\""), std::string::npos) << text;
}

TEST_F(TrackEditStoreTest, EmptyEditsRemoveTheFile) {
    ASSERT_TRUE(store.save(TrackEdits(), audio).ok());
    EXPECT_FALSE(fs::exists(store.directory));  // neither folder nor file
    TrackEdits applied;
    applied.intelligentCueApplied = true;
    ASSERT_TRUE(store.save(applied, audio).ok());
    ASSERT_TRUE(fs::exists(store.file(audio)));
    TrackEdits lockedKeyOnly;
    lockedKeyOnly.lockedKey = MusicalKey(2, false);
    lockedKeyOnly.analysisLocked = false;
    ASSERT_TRUE(store.save(lockedKeyOnly, audio).ok());
    EXPECT_FALSE(fs::exists(store.file(audio)));
    EXPECT_TRUE(fs::is_empty(store.directory));
}

TEST_F(TrackEditStoreTest, FailedRemovalIsReported) {
    // Something that cannot be removed as a file stands where the edit file belongs.
    fs::create_directories(store.file(audio) / "inside");
    auto r = store.save(TrackEdits(), audio);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, StoreError::Kind::file);
}

TEST_F(TrackEditStoreTest, DamagedFilesReadAsNoEdits) {
    fs::create_directories(store.directory);
    for (const char* text : {R"({"analysisLocked":"yes","autoGainDB":-2})", R"({"grid":{"bpm":120}})",
                             R"({"phrases":[{"startBar":0,"kind":"solo"}]})", "nonsense"}) {
        std::ofstream(store.file(audio)) << text;
        EXPECT_TRUE(store.load(audio).isEmpty()) << text;
        EXPECT_TRUE(fs::exists(store.file(audio)));
    }
    TrackEdits bad;
    bad.autoGainDB = NAN;
    EXPECT_FALSE(store.save(bad, audio).ok());
}

TEST_F(TrackEditStoreTest, EnvironmentMovesTheFolder) {
    ::setenv("SORVANE_TRACK_EDITS", "/tmp/edits-elsewhere", 1);
    EXPECT_EQ(TrackEditStore::defaultDirectory(), fs::path("/tmp/edits-elsewhere"));
    ::unsetenv("SORVANE_TRACK_EDITS");
}

TrackAnalysis freshAnalysis() {
    TrackAnalysis a = TrackAnalysis::make(300, 127.9, 0.1, 0.6, MusicalKey(9, true), -8);
    a.bpmConfidence = 0.8;
    a.keyConfidence = 0.5;
    a.phraseGrid = GridState(127.9, 0.1, 0.6);
    a.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}};
    return a;
}

TEST(AnalysisMerge, LockWinsOnlyWhenLocked) {
    TrackEdits e;
    e.lockedGrid = GridState(128, 0.2, 0.7);
    e.lockedKey = MusicalKey(0, false);
    e.lockedVocalLevels = VocalLevels({4, 4}, 0);
    e.grid = GridState(90, 0, 0);
    e.autoGainDB = 6;
    EXPECT_EQ(AnalysisMerge::applyingLock(e, freshAnalysis()), freshAnalysis());
    e.analysisLocked = true;
    TrackAnalysis locked = AnalysisMerge::applyingLock(e, freshAnalysis());
    EXPECT_EQ(locked.bpm, 128);
    EXPECT_EQ(locked.firstBeat, 0.2);
    EXPECT_EQ(locked.firstDownbeat, 0.7);
    EXPECT_EQ(locked.bpmConfidence, 0.8);
    EXPECT_EQ(locked.key, MusicalKey(0, false));
    EXPECT_EQ(locked.keyConfidence, 0.5);
    EXPECT_EQ(locked.phraseGrid, freshAnalysis().phraseGrid);
    EXPECT_EQ(locked.vocalLevels, e.lockedVocalLevels);
}

TEST(AnalysisMerge, FreshGapsComeFromThePrevious) {
    EXPECT_EQ(AnalysisMerge::merged(freshAnalysis(), std::nullopt), freshAnalysis());

    TrackAnalysis previous = TrackAnalysis::make(300, 124, 0.3, 0.8, MusicalKey(2, false), -9);
    previous.bpmConfidence = 0.9;
    previous.downbeatConfidence = 0.7;
    previous.keyConfidence = 0.6;
    previous.phraseGrid = GridState(124, 0.3, 0.8);
    previous.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {16, Phrase::Kind::chorus, std::nullopt}};
    previous.vocalLevels = VocalLevels({1, 2}, 0);
    previous.lufs = -7;

    TrackAnalysis noTempo = TrackAnalysis::make(301, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -8);
    noTempo.vocalLevels = VocalLevels();
    TrackAnalysis m = AnalysisMerge::merged(noTempo, previous);
    EXPECT_EQ(m.bpm, 124);
    EXPECT_EQ(m.bpmConfidence, 0.9);
    EXPECT_EQ(m.firstBeat, 0.3);
    EXPECT_EQ(m.firstDownbeat, 0.8);
    EXPECT_EQ(m.downbeatConfidence, 0.7);
    EXPECT_EQ(m.phrases, previous.phrases);
    EXPECT_EQ(m.phraseGrid, previous.phraseGrid);
    EXPECT_EQ(m.key, previous.key);
    EXPECT_EQ(m.keyConfidence, 0.6);
    EXPECT_EQ(m.vocalLevels, previous.vocalLevels);
    EXPECT_EQ(m.duration, 301);
    EXPECT_FALSE(m.lufs);  // always the fresh analysis's

    TrackAnalysis emptyPhrases = freshAnalysis();
    emptyPhrases.phrases = std::vector<Phrase>{};
    EXPECT_TRUE(AnalysisMerge::merged(emptyPhrases, previous).phrases->empty());  // grids differ
    previous.phraseGrid = emptyPhrases.phraseGrid;
    EXPECT_EQ(AnalysisMerge::merged(emptyPhrases, previous).phrases, previous.phrases);
}

}  // namespace
}  // namespace track_edits_store_test
}  // namespace sorvane
