// Intelligent cues made by a load: on a track without cues, once per file, sent to the deck and
// stored, with the phrase colour and comment shown on the deck.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "model/model_harness.h"

namespace intelligent_cue_load_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

std::vector<double> sentHotCues(const RecordingEngine& e, int deck) {
    std::vector<double> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::placeHotCue && c.deck() == deck) out.push_back(c.p.deckSlotDouble.value);
    return out;
}

TEST(IntelligentCueLoad, ATrackWithoutCuesGetsThemOnceAndStoresThem) {
    Harness h;
    const auto url = h.addTrack("ic.wav", 40);
    TrackAnalysis a = TrackAnalysis::make(40, 120, 0.1, 0.1, std::nullopt, -12);
    a.lufs = -14;
    a.samplePeak = 0.8;
    a.phrases = std::vector<Phrase>{};
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(a, url));
    IntelligentCueSettings settings = IntelligentCueSettings::djDefaults();
    settings.setDuringAnalysis = true;
    settings.repeatBars = 4;
    settings.save(h.defaults());
    AppModel& m = h.start();
    h.drain();

    m.load(trackAt(url), 1);
    h.drain();
    const std::vector<double> sent = sentHotCues(*h.engine, 1);
    ASSERT_FALSE(sent.empty());
    const auto stored = CueStore(CueStore::defaultDirectory()).load(url);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->hotCues.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_DOUBLE_EQ(stored->hotCues[i].seconds, sent[i]);
    EXPECT_EQ(TrackEditStore(TrackEditStore::defaultDirectory()).load(url).intelligentCueApplied, true);
    // The auto gain goes to the deck before the cues.
    const auto kinds = h.engine->kinds(1);
    const auto gainAt = std::find(kinds.begin(), kinds.end(), CommandKind::deckAnalysis);
    const auto cueAt = std::find(kinds.begin(), kinds.end(), CommandKind::placeHotCue);
    EXPECT_LT(gainAt - kinds.begin(), cueAt - kinds.begin());

    // Once per file: a second load places the stored cues and makes no new ones.
    h.clock.advance(10);
    h.engine->sent.clear();
    m.load(trackAt(url), 2);
    h.drain();
    EXPECT_EQ(sentHotCues(*h.engine, 2), sent);
    EXPECT_EQ(CueStore(CueStore::defaultDirectory()).load(url), stored);
}

TEST(IntelligentCueLoad, OffByDefaultAndNeverOverStoredCues) {
    Harness h;
    const auto url = h.addTrack("plain.wav", 20);
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(20, 120, 0.1, 0.1, std::nullopt, -12), url));
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(url), 1);
    h.drain();
    EXPECT_TRUE(sentHotCues(*h.engine, 1).empty());
    EXPECT_FALSE(TrackEditStore(TrackEditStore::defaultDirectory()).load(url).intelligentCueApplied);

    // Switched on, but the file has a stored cue: nothing made, the edits not marked.
    {
        IntelligentCueSettings s = m.gridEdit().cueSettings();
        s.setDuringAnalysis = true;
        m.gridEdit().setCueSettings(s);
    }
    CueStore::TrackCues cues;
    cues.memoryCues = {3.0};
    ASSERT_TRUE(CueStore(CueStore::defaultDirectory()).save(cues, url));
    m.load(trackAt(url), 2);
    h.drain();
    EXPECT_TRUE(sentHotCues(*h.engine, 2).empty());
    EXPECT_FALSE(TrackEditStore(TrackEditStore::defaultDirectory()).load(url).intelligentCueApplied);
}

}  // namespace
}  // namespace intelligent_cue_load_test
