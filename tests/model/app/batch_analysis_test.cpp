// Batch key and missing-data analysis of chosen tracks: the question, the notices, what the
// stored analysis keeps, and the decks that hold the file.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "analysis/analysis_options.h"
#include "analysis/analysis_parts.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"
#include "analysis/key_tag_writer.h"
#include "platform/atomic_file.h"
#include "platform/audio_encoder.h"

namespace batch_analysis_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

const MusicalKey aMinor(9, true), cMajor(0, false);

struct OptionsGuard {
    AnalysisOptions saved = AnalysisOptions::current();
    AnalysisParts parts = AnalysisParts::current();
    ~OptionsGuard() {
        AnalysisOptions::setCurrent(saved);
        AnalysisParts::setCurrent(parts);
    }
};

// A chord progression in A minor, outside the library folder so no start-up job touches it.
// FLAC when the name says so: a format whose tag takes a key.
fs::path aMinorTrack(Harness& h, const std::string& name) {
    const fs::path path = h.home.path() / name;
    const Stereo audio = toStereo(progression(9, true, 16, 44100), 44100);
    if (path.extension() == ".flac") {
        EncodeSettings flac;
        flac.format = AudioFileFormat::flac;
        EXPECT_TRUE(encodeAudioFile(path, {audio.left, audio.right}, flac));
    } else {
        writeWav(path, audio);
    }
    return path;
}

AnalysisCache cache() { return AnalysisCache(AnalysisCache::defaultDirectory()); }

// A stored analysis with a known grid, phrases and a wrong key.
TrackAnalysis storedWithKey(MusicalKey key, int64_t version) {
    TrackAnalysis a = TrackAnalysis::make(16, 123, 0.2, 0.7, key, -14);
    a.version = version;
    a.phrases = std::vector<Phrase>{};
    return a;
}

TEST(BatchKeyAnalysis, TwoOrMoreTracksAskFirstAndCancelChangesNothing) {
    Harness h;
    const fs::path one = aMinorTrack(h, "one.wav"), two = aMinorTrack(h, "two.wav");
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);
    m.analyzeKeys({trackAt(one), trackAt(two)});  // the script runs dry: Escape, the cancel button
    h.drain();
    ASSERT_EQ(h.prompter.asked().size(), 1u);
    EXPECT_EQ(h.prompter.asked()[0].title, ui("analysis.key.confirm.title").toStdString());
    EXPECT_EQ(h.prompter.asked()[0].buttons,
              (std::vector<std::string>{ui("common.ok").toStdString(), ui("common.cancel").toStdString()}));
    EXPECT_FALSE(m.notice());
    EXPECT_EQ(h.decodes[one] + h.decodes[two], 0);
    EXPECT_FALSE(cache().loadAnyVersion(one));
    // One track is not asked about; OK on two goes ahead.
    m.analyzeKeys({trackAt(one)});
    EXPECT_EQ(h.prompter.asked().size(), 1u);
    EXPECT_EQ(m.notice(), ui("analysis.key.running", {int64_t(1)}));
    h.prompter.answerButton(0);
    m.analyzeKeys({trackAt(one), trackAt(two)});
    EXPECT_EQ(m.notice(), ui("analysis.key.running", {int64_t(2)}));
    h.drain();
    ASSERT_TRUE(cache().load(two));
}

TEST(BatchKeyAnalysis, LockedAndMissingTracksAreLeftOut) {
    Harness h;
    const fs::path locked = aMinorTrack(h, "locked.wav");
    TrackEdits edits;
    edits.analysisLocked = true;
    ASSERT_TRUE(TrackEditStore(TrackEditStore::defaultDirectory()).save(edits, locked));
    AppModel& m = h.start();
    h.drain();
    h.prompter.answerButton(0);
    m.analyzeKeys({trackAt(locked), trackAt(h.home.path() / "gone.wav")});
    EXPECT_EQ(m.notice(), ui("analysis.key.none"));
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(BatchKeyAnalysis, OnlyTheKeyChangesInTheStoredAnalysis) {
    OptionsGuard guard;
    Harness h;
    const fs::path stored = aMinorTrack(h, "stored.flac"), fresh = aMinorTrack(h, "fresh.wav");
    ASSERT_TRUE(cache().store(storedWithKey(cMajor, 4), stored));
    // Key writing on, as the settings store keeps it (the store makes it current at start).
    h.defaults().set("prefs16", DefaultsDictionary{{"writeKey", true}});
    AppModel& m = h.start();
    h.drain();
    h.prompter.answerButton(0);
    m.analyzeKeys({trackAt(stored), trackAt(fresh)});
    h.drain();
    // Grid, phrases and format version as stored; the key detected from the audio. The key was
    // written into the file's tag, and the stored analysis is found for the changed file.
    const auto after = cache().loadAnyVersion(stored);
    ASSERT_TRUE(after);
    TrackAnalysis expected = storedWithKey(aMinor, 4);
    expected.keyConfidence = after->keyConfidence;
    EXPECT_EQ(*after, expected);
    EXPECT_GT(after->keyConfidence, 0);
    EXPECT_EQ(KeyTagWriter::readAnyKey(stored), KeyTagWriter::text(aMinor));
    // Never analysed: a whole analysis, without vocal levels.
    const auto whole = cache().load(fresh);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->key, aMinor);
    EXPECT_FALSE(whole->vocalLevels);
    EXPECT_FALSE(whole->energy.empty());
}

TEST(BatchKeyAnalysis, ALockedKeyWinsInTheResultWhileTheCacheHoldsTheDetectedOne) {
    Harness h;
    const fs::path url = aMinorTrack(h, "locked.wav");
    const TrackEditStore edits(TrackEditStore::defaultDirectory());
    TrackEdits e;
    e.analysisLocked = true;
    e.lockedKey = cMajor;
    ASSERT_TRUE(edits.save(e, url));
    ASSERT_TRUE(cache().store(storedWithKey(cMajor, TrackAnalysis::currentVersion), url));
    AppModel::Dirs dirs{AnalysisCache::defaultDirectory(), CueStore::defaultDirectory(), TrackEditStore::defaultDirectory()};
    const auto outcome = AppModel::analyzeKeyOnly(url, nullptr, fileDecoder(), dirs);
    ASSERT_TRUE(outcome.analysis);
    EXPECT_EQ(outcome.analysis->key, cMajor);
    EXPECT_EQ(cache().load(url)->key, aMinor);
    // A stop set before the work gives nothing and stores nothing.
    AnalysisStop stop;
    stop.stop();
    ASSERT_TRUE(cache().store(storedWithKey(cMajor, TrackAnalysis::currentVersion), url));
    EXPECT_FALSE(AppModel::analyzeKeyOnly(url, &stop, fileDecoder(), dirs).analysis);
    EXPECT_EQ(cache().load(url)->key, cMajor);
}

TEST(BatchKeyAnalysis, EveryDeckHoldingTheFileTakesTheNewKey) {
    Harness h;
    const fs::path url = aMinorTrack(h, "both.wav");
    ASSERT_TRUE(cache().store(storedWithKey(cMajor, TrackAnalysis::currentVersion), url));
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(url), 1);
    h.drain();
    m.load(trackAt(url), 2);
    h.drain();
    ASSERT_EQ(m.decks()[0].track->analysis->key, cMajor);
    DeckSnapshot loaded;
    loaded.loaded = true;
    loaded.duration = 16;
    h.engine->snapshots = {{1, loaded}, {2, loaded}};
    h.engine->sent.clear();
    m.analyzeKeys({trackAt(url)});
    h.drain();
    for (int deck : {1, 2}) {
        const auto& shown = m.decks()[size_t(deck - 1)].track;
        ASSERT_TRUE(shown && shown->analysis) << deck;
        EXPECT_EQ(shown->analysis->key, aMinor) << deck;
        EXPECT_EQ(h.engine->count(CommandKind::setKey, deck), 1u) << deck;
    }
    EXPECT_EQ(h.engine->count(CommandKind::setKey, 3), 0u);
}

TEST(BatchMissingData, OnlyTracksWithGapsAreQueued) {
    OptionsGuard guard;
    Harness h;
    const fs::path complete = aMinorTrack(h, "complete.wav"), gap = aMinorTrack(h, "gap.wav");
    AppModel& m = h.start();
    h.drain();
    TrackAnalysis full = storedWithKey(aMinor, TrackAnalysis::currentVersion);
    full.phrases = std::vector<Phrase>{Phrase{}};
    LibraryTrack withAll = trackAt(complete);
    withAll.analysis = full;
    m.analyzeMissingData({withAll, trackAt(gap)});  // the second was never analysed
    EXPECT_EQ(m.notice(), ui("analysis.missing.none"));
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(BatchMissingData, FillsOnlyTheMissingPartsAndNeverWritesAKeyTag) {
    OptionsGuard guard;
    Harness h;
    const fs::path url = aMinorTrack(h, "nokey.flac");
    TrackAnalysis noKey = storedWithKey(cMajor, TrackAnalysis::currentVersion);
    noKey.key.reset();
    noKey.keyConfidence = 0;
    ASSERT_TRUE(cache().store(noKey, url));
    h.defaults().set("prefs16", DefaultsDictionary{{"writeKey", true}});
    AnalysisParts::setCurrent(AnalysisParts::make(true, true, false));
    const auto bytesBefore = readFile(url).value();
    AppModel& m = h.start();
    h.drain();
    LibraryTrack t = trackAt(url);
    t.analysis = noKey;
    m.analyzeMissingData({t});
    EXPECT_EQ(m.notice(), ui("analysis.missing.running", {int64_t(1)}));
    h.drain();
    const auto after = cache().load(url);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->key, aMinor);
    EXPECT_EQ(after->bpm, 123);  // the stored grid stays
    EXPECT_EQ(after->firstBeat, 0.2);
    EXPECT_EQ(readFile(url).value(), bytesBefore);
}

}  // namespace
}  // namespace batch_analysis_test
