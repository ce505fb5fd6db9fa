// Analysis jobs that give way and waits that are abandoned: a background refresh stops while a
// deck plays and runs again later; an export that gives up gets no analysis and leaves no job.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "model/model_harness.h"

namespace analysis_wait_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

void writeClicks(const std::filesystem::path& path) {
    ClickOptions o;
    o.seconds = 8;
    writeWav(path, toStereo(clickTrack(o), 44100));
}

DeckSnapshot playing(bool on) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = on;
    return s;
}

TEST(AnalysisWait, BackgroundRefreshGivesWayToAPlayingDeckAndRunsAfterwards) {
    Harness h;
    const auto url = h.home.path() / "old.wav";  // not listed: the start-up queues nothing for it
    writeClicks(url);
    TrackAnalysis old = TrackAnalysis::make(8, 118, 0.1, 0.1, std::nullopt, -12);
    old.version = TrackAnalysis::currentVersion - 1;
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(old, url));
    AppModel& m = h.start();
    h.drain();
    std::optional<TrackAnalysis> answer;
    m.analysisForUse(url, AnalysisPolicy::Purpose::deckLoad, false, [&](auto a) { answer = a; });
    ASSERT_TRUE(answer);
    h.events();
    ASSERT_EQ(h.analyses.pending(), 1u);  // the refresh runs: no deck plays yet
    // A deck starts: within a quarter second the job is stopped, before it decodes anything.
    h.engine->snapshots[1] = playing(true);
    m.refresh();
    h.clock.advance(0.25);
    h.drain();
    EXPECT_EQ(h.decodes[url], 0);
    EXPECT_EQ(m.analyzingCount(), 1);  // back in its lane, waiting
    EXPECT_FALSE(AnalysisCache(AnalysisCache::defaultDirectory()).load(url));
    h.clock.advance(1);
    h.drain();
    EXPECT_EQ(h.decodes[url], 0);
    // The deck stops: the refresh runs to its end.
    h.engine->snapshots[1] = playing(false);
    m.refresh();
    h.clock.advance(0.25);
    h.drain();
    EXPECT_EQ(h.decodes[url], 1);
    EXPECT_EQ(m.analyzingCount(), 0);
    EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).load(url));
}

TEST(AnalysisWait, GivingUpAnswersNothingAndDropsTheJob) {
    Harness h;
    const auto outside = h.home.path() / "outside.wav";
    writeClicks(outside);
    AppModel& m = h.start();
    h.drain();
    // Already given up: nothing at once, nothing queued.
    auto stopped = std::make_shared<AnalysisStop>();
    stopped->stop();
    int calls = 0;
    m.analysisForUse(outside, AnalysisPolicy::Purpose::exportTracks, std::nullopt, [&](auto a) {
        ++calls;
        EXPECT_FALSE(a);
    }, stopped);
    h.events();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.analyzingCount(), 0);
    // Given up while the job runs: the caller is answered at once, the job stops unfinished.
    auto giveUp = std::make_shared<AnalysisStop>();
    std::vector<std::optional<TrackAnalysis>> answers;
    m.analysisForUse(outside, AnalysisPolicy::Purpose::exportTracks, std::nullopt,
                     [&](auto a) { answers.push_back(a); }, giveUp);
    h.events();
    EXPECT_EQ(m.analyzingCount(), 1);
    m.abandonAnalysis(giveUp);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    h.drain();
    EXPECT_EQ(h.decodes[outside], 0);
    EXPECT_EQ(m.analyzingCount(), 0);
    EXPECT_EQ(answers.size(), 1u);
}

TEST(AnalysisWait, AbandonedJobOfALibraryTrackStillRuns) {
    Harness h;
    const auto url = h.addTrack("lib.wav");
    AppModel& m = h.start();
    // The scan lists the track and queues its analysis, which has not run yet.
    while (h.loads.runOne()) h.events();
    ASSERT_EQ(m.tracks().size(), 1u);
    ASSERT_FALSE(m.tracks()[0].analysis);
    auto giveUp = std::make_shared<AnalysisStop>();
    int calls = 0;
    m.analysisForUse(url, AnalysisPolicy::Purpose::exportTracks, std::nullopt, [&](auto) { ++calls; }, giveUp);
    h.events();
    m.abandonAnalysis(giveUp);
    EXPECT_EQ(calls, 1);
    h.drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.decodes[url], 1);
    EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).load(url));
    EXPECT_TRUE(m.tracks()[0].analysis);
}

TEST(AnalysisWait, DeckWaitStopsExportJobsThatHoldEverySlot) {
    Harness h;
    h.activeProcessors = [] { return 4; };
    const int limit = 2;  // half the cores in the normal mode
    std::vector<std::filesystem::path> exports;
    for (int i = 0; i < limit; ++i) {
        exports.push_back(h.home.path() / ("e" + std::to_string(i) + ".wav"));
        writeClicks(exports.back());
    }
    const auto deckTrack = h.home.path() / "deck.wav";
    writeClicks(deckTrack);
    AppModel& m = h.start();
    h.drain();
    std::map<std::filesystem::path, std::optional<TrackAnalysis>> answers;
    std::vector<std::filesystem::path> order;
    for (const auto& f : exports)
        m.analysisForUse(f, AnalysisPolicy::Purpose::exportTracks, std::nullopt,
                         [&answers, &order, f](auto a) {
                             answers[f] = a;
                             order.push_back(f);
                         },
                         std::make_shared<AnalysisStop>());
    h.events();
    ASSERT_EQ(h.analyses.pending(), size_t(limit));
    m.analysisForUse(deckTrack, AnalysisPolicy::Purpose::deckLoad, false, [&](auto a) {
        answers[deckTrack] = a;
        order.push_back(deckTrack);
    });
    h.events();
    // The most recently started export job gives its slot up before decoding; the deck's job
    // runs before it runs again, and every caller gets its analysis, each file decoded once.
    h.drain();
    ASSERT_EQ(answers.size(), size_t(limit) + 1);
    const auto at = [&](const std::filesystem::path& f) { return std::find(order.begin(), order.end(), f) - order.begin(); };
    EXPECT_LT(at(deckTrack), at(exports.back()));
    for (const auto& [f, a] : answers) {
        EXPECT_TRUE(a) << f;
        EXPECT_EQ(h.decodes[f], 1) << f;
    }
}

TEST(AnalysisWait, ADeckRequestRestartsARunningExportJobInTheDeckLane) {
    Harness h;
    const auto f = h.home.path() / "both.wav";
    writeClicks(f);
    AppModel& m = h.start();
    h.drain();
    std::optional<TrackAnalysis> forExport, forDeck;
    m.analysisForUse(f, AnalysisPolicy::Purpose::exportTracks, std::nullopt, [&](auto a) { forExport = a; },
                     std::make_shared<AnalysisStop>());
    h.events();
    ASSERT_EQ(h.analyses.pending(), 1u);
    m.analysisForUse(f, AnalysisPolicy::Purpose::deckLoad, false, [&](auto a) { forDeck = a; });
    h.events();
    h.drain();
    EXPECT_TRUE(forExport);
    EXPECT_TRUE(forDeck);
    EXPECT_EQ(h.decodes[f], 1);  // the stopped run gave way before decoding
    EXPECT_EQ(m.analyzingCount(), 0);
}

}  // namespace
}  // namespace analysis_wait_test
