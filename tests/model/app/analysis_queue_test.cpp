// The analysis queue's scheduling: slots by cores and processing mode, the lanes' order and
// priorities, shared jobs, pre-emption by deck requests and playing decks, and where results go.
// Time is the harness's clock and work runs on its hand-driven executors.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "analysis/analysis_options.h"
#include "model/model_harness.h"

namespace analysis_queue_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;
using Kind = AppModel::AnalysisJob::Kind;
using Outcome = AppModel::AnalysisOutcome;

// The process-wide options as a test found them, put back at its end.
struct OptionsGuard {
    AnalysisOptions saved = AnalysisOptions::current();
    ~OptionsGuard() { AnalysisOptions::setCurrent(saved); }
};

void setProcess(AnalysisProcessMode mode) {
    AnalysisOptions o = AnalysisOptions::current();
    o.process = mode;
    AnalysisOptions::setCurrent(o);
}

// Long enough for a tempo to be found.
fs::path outsideTrack(Harness& h, const std::string& name, double bpm = 120) {
    ClickOptions o;
    o.bpm = bpm;
    o.seconds = 16;
    o.firstBeat = 0.1;
    const fs::path path = h.home.path() / name;
    writeWav(path, toStereo(clickTrack(o), 44100));
    return path;
}

DeckSnapshot deckState(bool playing) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    return s;
}

TEST(AnalysisSchedule, SlotsFollowTheCoresAndTheProcessingMode) {
    OptionsGuard guard;
    Harness h;
    int cores = 1;
    h.activeProcessors = [&] { return cores; };
    AppModel& m = h.start();
    h.drain();
    using M = AnalysisProcessMode;
    struct Case {
        int cores;
        M::Value mode;
        int granted;
    };
    const Case cases[] = {{1, M::normal, 1},  {1, M::powerSaving, 1},  {1, M::performance, 1},
                          {2, M::normal, 1},  {2, M::powerSaving, 1},  {2, M::performance, 2},
                          {10, M::normal, 5}, {10, M::powerSaving, 2}, {10, M::performance, 10}};
    for (const Case& c : cases) {
        cores = c.cores;
        setProcess(c.mode);
        EXPECT_EQ(m.analysisSlots(), c.granted) << c.cores << " cores, mode " << int(c.mode);
    }
    // The limit is worked out afresh whenever the queue is consulted: 7 jobs on 10 cores start 5
    // at once in the normal mode, and all 7 once the mode asks for every core.
    setProcess(M::normal);
    std::vector<fs::path> files;
    for (int i = 0; i < 7; ++i) files.push_back(outsideTrack(h, "s" + std::to_string(i) + ".wav"));
    for (const auto& f : files) m.analysis(f, AnalysisLane::now, false, false, nullptr, std::nullopt, {});
    EXPECT_EQ(h.analyses.pending(), 5u);
    EXPECT_EQ(m.analyzingCount(), 7);
    setProcess(M::performance);
    m.requestAnalysis(h.home.path() / "none.wav", AnalysisLane::now, false);
    EXPECT_EQ(h.analyses.pending(), 8u);
    h.drain();
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(AnalysisSchedule, ADeckRequestStopsTheNewestStoppableJobAtOnce) {
    Harness h;
    h.activeProcessors = [] { return 4; };  // two slots
    const fs::path e0 = outsideTrack(h, "e0.wav"), e1 = outsideTrack(h, "e1.wav"), d = outsideTrack(h, "d.wav");
    AppModel& m = h.start();
    h.drain();
    std::vector<fs::path> answered;
    auto note = [&](fs::path f) { return [&answered, f](Outcome o) { if (o.analysis) answered.push_back(f); }; };
    m.analysis(e0, AnalysisLane::now, false, false, nullptr, std::nullopt, note(e0));
    m.analysis(e1, AnalysisLane::now, false, false, nullptr, std::nullopt, note(e1));
    ASSERT_EQ(h.analyses.pending(), 2u);
    m.analysis(d, AnalysisLane::deck, false, false, nullptr, std::nullopt, note(d));
    // No watcher tick has passed: e1, started last, gives its slot up before it decodes.
    ASSERT_TRUE(h.analyses.runNewest());
    EXPECT_EQ(h.decodes[e1], 0);
    h.events();
    EXPECT_EQ(m.analyzingCount(), 3);
    h.drain();
    ASSERT_EQ(answered.size(), 3u);
    EXPECT_EQ(std::find(answered.begin(), answered.end(), d) - answered.begin(), 1);  // e0 was not stopped
    EXPECT_EQ(answered.back(), e1);
    EXPECT_EQ(h.decodes[e1], 1);
}

TEST(AnalysisSchedule, BackgroundWorkWaitsForTheDecksButDeckWorkNeverStops) {
    Harness h;
    const fs::path old = outsideTrack(h, "old.wav"), deckFile = outsideTrack(h, "deck.wav");
    AppModel& m = h.start();
    h.drain();
    h.engine->snapshots[2] = deckState(true);
    m.requestAnalysis(old, AnalysisLane::background, false);
    EXPECT_EQ(h.analyses.pending(), 0u);
    EXPECT_EQ(m.analyzingCount(), 1);
    // A deck job runs while the deck plays, and the watcher never stops it.
    std::optional<Outcome> forDeck;
    m.analysis(deckFile, AnalysisLane::deck, false, false, nullptr, std::nullopt, [&](Outcome o) { forDeck = o; });
    ASSERT_EQ(h.analyses.pending(), 1u);
    h.clock.advance(1.0);
    h.drain();
    ASSERT_TRUE(forDeck && forDeck->analysis);
    EXPECT_EQ(h.decodes[old], 0);
    // Within a quarter second of the last deck stopping the background job starts.
    h.engine->snapshots[2] = deckState(false);
    h.clock.advance(0.25);
    EXPECT_EQ(h.analyses.pending(), 1u);
    h.drain();
    EXPECT_EQ(h.decodes[old], 1);
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(AnalysisSchedule, EqualRequestsShareAJobAndOthersGetTheirOwn) {
    Harness h;
    const fs::path f = outsideTrack(h, "f.wav");
    AppModel& m = h.start();
    h.drain();
    std::vector<Outcome> outcomes;
    auto keep = [&](Outcome o) { outcomes.push_back(o); };
    m.analysis(f, AnalysisLane::now, false, false, nullptr, std::nullopt, keep);
    m.analysis(f, AnalysisLane::now, false, false, nullptr, Kind::cachedOrNew, keep);
    EXPECT_EQ(m.analyzingCount(), 1);
    m.analysis(f, AnalysisLane::now, false, true, nullptr, std::nullopt, keep);  // another vocal choice
    m.analysis(f, AnalysisLane::now, true, false, nullptr, std::nullopt, keep);  // again
    EXPECT_EQ(m.analyzingCount(), 3);
    h.drain();
    ASSERT_EQ(outcomes.size(), 4u);
    ASSERT_TRUE(outcomes[0].analysis && outcomes[1].analysis);
    EXPECT_EQ(*outcomes[0].analysis, *outcomes[1].analysis);
    EXPECT_TRUE(outcomes[3].foundTempo);
    EXPECT_FALSE(outcomes[0].foundTempo);
}

TEST(AnalysisSchedule, PriorityFollowsLaneWaitersAndPlayingDecks) {
    Harness h;
    h.activeProcessors = [] { return 20; };
    const fs::path a = outsideTrack(h, "a.wav"), b = outsideTrack(h, "b.wav"), c = outsideTrack(h, "c.wav"),
                   d = outsideTrack(h, "d.wav"), e = outsideTrack(h, "e.wav");
    AppModel& m = h.start();
    h.drain();
    h.analyses.priorities.clear();
    const int user = int(AnalysisPolicy::Priority::userInitiated), utility = int(AnalysisPolicy::Priority::utility);
    m.analysis(a, AnalysisLane::now, false, false, nullptr, std::nullopt, [](Outcome) {});  // someone waits
    m.requestAnalysis(b, AnalysisLane::now, false);                                        // nobody waits
    m.requestAnalysis(c, AnalysisLane::background, false);
    h.engine->snapshots[1] = deckState(true);
    m.analysis(d, AnalysisLane::now, false, false, nullptr, std::nullopt, [](Outcome) {});  // a deck plays
    m.analysis(e, AnalysisLane::deck, false, false, nullptr, std::nullopt, [](Outcome) {});
    EXPECT_EQ(h.analyses.priorities, (std::vector<int>{user, utility, utility, utility, user}));
}

TEST(AnalysisSchedule, ResultsReachTheTrackListExceptAnAgainJobs) {
    Harness h;
    const fs::path url = h.addTrack("listed.wav", 16, 120);
    // A current stored analysis with a tempo the audio does not have.
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(16, 99, 0.1, 0.1, std::nullopt, -12), url));
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.tracks().size(), 1u);
    ASSERT_EQ(m.tracks()[0].analysis->bpm, 99);
    std::optional<Outcome> again;
    m.analysis(url, AnalysisLane::now, true, std::nullopt, nullptr, std::nullopt, [&](Outcome o) { again = o; });
    h.drain();
    ASSERT_TRUE(again && again->analysis && again->analysis->bpm);
    EXPECT_NEAR(*again->analysis->bpm, 120, 0.5);
    EXPECT_EQ(m.tracks()[0].analysis->bpm, 99);
    // A key-only job reads what the again job stored and replaces the listed analysis.
    m.analysis(url, AnalysisLane::now, false, std::nullopt, nullptr, Kind::keyOnly, {});
    h.drain();
    ASSERT_TRUE(m.tracks()[0].analysis->bpm);
    EXPECT_NEAR(*m.tracks()[0].analysis->bpm, 120, 0.5);
}

TEST(AnalysisSchedule, MissingAnalysesQueueByTheirState) {
    Harness h;
    h.activeProcessors = [] { return 2; };  // one slot
    const fs::path none = h.addTrack("a none.wav"), outdated = h.addTrack("b outdated.wav"),
                   current = h.addTrack("c current.wav");
    const AnalysisCache cache(AnalysisCache::defaultDirectory());
    TrackAnalysis v4 = TrackAnalysis::make(8, 120, 0.1, 0.1, std::nullopt, -12);
    v4.version = 4;
    ASSERT_TRUE(cache.store(v4, outdated));
    ASSERT_TRUE(cache.store(TrackAnalysis::make(8, 120, 0.1, 0.1, std::nullopt, -12), current));
    AppModel& m = h.start();
    h.engine->snapshots[1] = deckState(true);
    h.drain();
    // The never-analysed track ran in the now lane; the outdated one waits for the deck.
    EXPECT_EQ(h.decodes[none], 1);
    EXPECT_EQ(h.decodes[outdated], 0);
    EXPECT_EQ(m.analyzingCount(), 1);
    ASSERT_EQ(m.tracks().size(), 3u);
    EXPECT_TRUE(m.tracks()[0].analysis);
    h.engine->snapshots[1] = deckState(false);
    h.clock.advance(0.25);
    h.drain();
    EXPECT_EQ(h.decodes[outdated], 1);
    EXPECT_EQ(h.decodes[current], 0);
    EXPECT_EQ(m.tracks()[1].analysis->version, TrackAnalysis::currentVersion);
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(AnalysisSchedule, AbandoningTheOnlyWaiterOfAnotherKindDropsItsJob) {
    Harness h;
    const fs::path url = h.addTrack("kept.wav");
    AppModel& m = h.start();
    h.drain();
    auto giveUp = std::make_shared<AnalysisStop>();
    std::vector<Outcome> outcomes;
    m.analysis(url, AnalysisLane::now, false, false, giveUp, Kind::missing, [&](Outcome o) { outcomes.push_back(o); });
    ASSERT_EQ(h.analyses.pending(), 1u);
    m.abandonAnalysis(giveUp);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].analysis);
    const int decodesBefore = h.decodes[url];
    h.drain();
    EXPECT_EQ(h.decodes[url], decodesBefore);
    EXPECT_EQ(m.analyzingCount(), 0);
    EXPECT_EQ(outcomes.size(), 1u);
}

}  // namespace
}  // namespace analysis_queue_test
