#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "analysis/analysis_cache.h"
#include "model/model_harness.h"
#include "platform/defaults.h"

namespace load_pipeline_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A cached current analysis for a file, as a finished analysis job would leave it.
TrackAnalysis cacheAnalysis(const std::filesystem::path& url, bool withLoudness = true) {
    TrackAnalysis a = TrackAnalysis::make(8, 120, 0.1, 0.1, MusicalKey(9, true), -12);
    if (withLoudness) {
        a.lufs = -14;
        a.samplePeak = 0.8;
    }
    EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(a, url));
    return a;
}

DeckSnapshot loadedSnapshot() {
    DeckSnapshot s;
    s.loaded = true;
    s.duration = 8;
    return s;
}

}  // namespace

TEST(DeckLoad, ACachedTrackReachesTheEngineAndTheDeckWithItsGridKeyAndGain) {
    Harness h;
    const auto url = h.addTrack("a.wav");
    cacheAnalysis(url);
    AppModel& m = h.start();
    h.drain();
    h.engine->sent.clear();
    m.load(trackAt(url), 1, true);
    EXPECT_FALSE(m.decks()[0].track);  // nothing shows before the file is decoded
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 1u);
    EXPECT_EQ(h.engine->loads[0].url, url);
    EXPECT_EQ(h.engine->kinds(1), (std::vector<CommandKind>{CommandKind::setKey, CommandKind::setGrid,
                                                            CommandKind::faderStart, CommandKind::deckAnalysis}));
    ASSERT_TRUE(m.decks()[0].track);
    ASSERT_TRUE(m.decks()[0].track->analysis);
    EXPECT_DOUBLE_EQ(*m.decks()[0].track->analysis->bpm, 120);
    EXPECT_EQ(m.decks()[0].track->gridSource, LibraryTrack::GridSource::sorvane);
    EXPECT_EQ(h.decodes[url], 1);  // one decode for the deck, none for the analysis

    // Cue saving is armed half a second after the load, for this file.
    EXPECT_FALSE(m.cueSaveArmed(1));
    h.clock.advance(0.5);
    EXPECT_TRUE(m.cueSaveArmed(1));
}

TEST(DeckLoad, AutomaticCueOnADeckCuesWhereTheMusicStarts) {
    Harness h;
    const auto url = h.addTrack("a.wav");  // its first click sounds at 0.1 s
    cacheAnalysis(url);
    // Automatic cue on for deck 1 only, as the preferences store it.
    DefaultsDictionary prefs;
    prefs["autoCueDecks"] = DefaultsValue(DefaultsArray{DefaultsValue(true), DefaultsValue(false), DefaultsValue(false),
                                                        DefaultsValue(false)});
    prefs["autoCueValue"] = DefaultsValue(5);
    h.defaults().set("prefs16", DefaultsValue(prefs));
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.prefs16().autoCue(1), std::optional<int>(5));
    h.engine->sent.clear();
    m.load(trackAt(url), 1, true);
    m.load(trackAt(url), 2);
    h.drain();
    EXPECT_EQ(h.engine->kinds(1), (std::vector<CommandKind>{CommandKind::setKey, CommandKind::setGrid, CommandKind::loadCue,
                                                            CommandKind::faderStart, CommandKind::deckAnalysis}));
    std::optional<double> cue;
    for (const auto& c : h.engine->sent)
        if (c.kind == CommandKind::loadCue && c.deck() == 1) cue = c.p.deckDouble.value;
    ASSERT_TRUE(cue);
    EXPECT_GE(*cue, 0.09);
    EXPECT_LE(*cue, 0.1 + 1e-9);
    EXPECT_EQ(h.engine->count(CommandKind::loadCue, 2), 0u);  // off on deck 2

    // A load with its own after-load step does not cue automatically.
    h.engine->sent.clear();
    m.load(trackAt(url), 1, false, std::nullopt, [](EnginePort&) {});
    h.drain();
    EXPECT_EQ(h.engine->count(CommandKind::loadCue, 1), 0u);
}

TEST(DeckLoad, DeckNumbersOutsideTheFourDecksAreIgnored) {
    Harness h;
    const auto url = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    const int decodedAtStart = h.decodes[url];  // the start-up analysis of the listed track
    for (int deck : {0, -1, 5, 17}) {
        m.load(trackAt(url), deck);
        m.unload(deck);
        m.applyDeckKey(deck, true);
        m.saveCuesIfChanged(deck);
        EXPECT_TRUE(m.currentCues(deck).hotCues.empty());
        EXPECT_FALSE(m.cueSaveArmed(deck));
        EXPECT_EQ(m.tempo(deck), 0);
    }
    h.drain();
    EXPECT_TRUE(h.engine->loads.empty());
    EXPECT_EQ(h.decodes[url], decodedAtStart);
}

TEST(DeckLoad, TheLoadLockRefusesAPlayingDeckWithANotice) {
    Harness h;
    const auto url = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.setDeckLoadLock(true);
    DeckSnapshot playing = loadedSnapshot();
    playing.playing = true;
    h.engine->snapshots[2] = playing;
    m.load(trackAt(url), 2);
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("load.refused", {int64_t(2)}));
    EXPECT_EQ(h.loads.pending(), 0u);
    playing.atEnd = true;  // an ended track may be replaced
    h.engine->snapshots[2] = playing;
    m.load(trackAt(url), 2);
    h.drain();
    EXPECT_EQ(h.engine->loads.size(), 1u);
}

TEST(DeckLoad, AnOvertakenLoadSendsPublishesAndWritesNothing) {
    Harness h;
    const auto a = h.addTrack("a.wav"), b = h.addTrack("b.wav");
    cacheAnalysis(a, false);  // without loudness: the derivations would measure and store it
    cacheAnalysis(b);
    AppModel& m = h.start();
    h.drain();
    h.engine->sent.clear();

    m.load(trackAt(a), 1);
    h.loads.runOne();  // decoded and handed to the engine
    h.events();        // shows the track
    h.loads.runOne();  // the cached analysis
    h.loads.runOne();  // the grid
    h.events();        // the beat map stage queues the set-up
    ASSERT_EQ(h.loads.pending(), 1u);
    m.load(trackAt(b), 1);  // overtakes before the set-up commands
    h.drain();

    // Only b's set-up reached the engine, the deck shows b, and a's cache entry is untouched.
    EXPECT_EQ(h.engine->count(CommandKind::setGrid, 1), 1u);
    EXPECT_EQ(h.engine->count(CommandKind::deckAnalysis, 1), 1u);
    EXPECT_EQ(m.decks()[0].track->url, b);
    EXPECT_FALSE(AnalysisCache(AnalysisCache::defaultDirectory()).load(a)->lufs);
    h.clock.advance(1);
    EXPECT_TRUE(m.cueSaveArmed(1));
}

TEST(DeckLoad, AFailedDecodeKeepsTheDeckAndSavesAndReArmsItsCues) {
    Harness h;
    const auto p = h.addTrack("p.wav"), bad = h.musicFolder() / "bad.mp3";
    cacheAnalysis(p);
    h.failing.insert(bad);
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(p), 1);
    h.drain();
    h.clock.advance(0.5);
    ASSERT_TRUE(m.cueSaveArmed(1));

    // A hot cue set on the deck, not yet saved by the periodic save.
    DeckSnapshot s = loadedSnapshot();
    s.hotCues[0] = 2.5;
    h.engine->snapshots[1] = s;
    m.load(trackAt(bad), 1);
    EXPECT_FALSE(m.cueSaveArmed(1));
    const auto saved = CueStore(CueStore::defaultDirectory()).load(p);
    ASSERT_TRUE(saved);  // saved before cue saving was disarmed
    ASSERT_EQ(saved->hotCues.size(), 1u);
    EXPECT_DOUBLE_EQ(saved->hotCues[0].seconds, 2.5);

    h.drain();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("load.failed.missing", {std::string("bad"), bad.string()}));
    EXPECT_EQ(m.decks()[0].track->url, p);  // the deck keeps its track
    EXPECT_EQ(h.engine->loads.size(), 1u);  // and so does the engine
    EXPECT_TRUE(h.engine->unloads.empty());
    EXPECT_TRUE(m.cueSaveArmed(1));  // and its cues keep being saved
}

TEST(DeckLoad, AFailedDecodeAfterAnOvertakenLoadReachedTheEngineEmptiesTheDeck) {
    Harness h;
    const auto p = h.addTrack("p.wav"), a = h.addTrack("a.wav"), bad = h.musicFolder() / "bad.mp3";
    cacheAnalysis(p);
    cacheAnalysis(a);
    h.failing.insert(bad);
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(p), 1);
    h.drain();

    m.load(trackAt(a), 1);
    h.loads.runOne();  // a reaches the engine, its display stage is still queued
    m.load(trackAt(bad), 1);
    h.drain();

    // Engine and display agree: the deck is empty in both rather than playing a under p's name.
    EXPECT_EQ(h.engine->loads.back().url, a);
    EXPECT_EQ(h.engine->unloads, (std::vector<int>{1}));
    EXPECT_FALSE(m.decks()[0].track);
    EXPECT_FALSE(m.cueSaveArmed(1));
}

TEST(DeckLoad, AnUnloadSilencesALoadStillInFlight) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(a), 3);
    h.loads.runOne();
    h.engine->snapshots[3] = loadedSnapshot();
    m.unload(3);
    h.drain();
    EXPECT_FALSE(m.decks()[2].track);
    EXPECT_EQ(h.engine->count(CommandKind::setGrid, 3), 0u);
    EXPECT_EQ(h.engine->unloads, (std::vector<int>{3}));
}

TEST(DeckAnalysis, TwoDecksLoadingTheSameNewTrackShareOneJob) {
    Harness h;
    const auto url = h.addTrack("a.wav", 12);
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(url), 1);
    m.load(trackAt(url), 2);
    h.drain();
    EXPECT_EQ(h.decodes[url], 3);  // two decks and one analysis
    ASSERT_TRUE(m.decks()[0].track->analysis);
    ASSERT_TRUE(m.decks()[1].track->analysis);
    EXPECT_NEAR(*m.decks()[0].track->analysis->bpm, 120, 0.5);
    EXPECT_EQ(m.decks()[0].track->analysis, m.decks()[1].track->analysis);
    EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).load(url));
    EXPECT_EQ(m.analyzingCount(), 0);
    // The library list took the analysis too.
    ASSERT_EQ(m.tracks().size(), 1u);
    EXPECT_TRUE(m.tracks()[0].analysis);
}

TEST(DeckAnalysis, AnOlderCachedAnalysisIsUsedAtOnceWhileOneRefreshIsQueued) {
    Harness h;
    const auto url = h.home.path() / "a.wav";  // not listed: the start-up queues nothing for it
    {
        ClickOptions o;
        o.seconds = 8;
        writeWav(url, toStereo(clickTrack(o), 44100));
    }
    TrackAnalysis old = TrackAnalysis::make(8, 118, 0.1, 0.1, std::nullopt, -12);
    old.version = TrackAnalysis::currentVersion - 1;
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(old, url));
    AppModel& m = h.start();
    h.drain();
    std::vector<std::optional<TrackAnalysis>> answers;
    for (int i = 0; i < 2; ++i)
        m.analysisForUse(url, AnalysisPolicy::Purpose::deckLoad, false, [&](auto a) { answers.push_back(a); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_DOUBLE_EQ(*answers[0]->bpm, 118);
    h.events();
    EXPECT_EQ(h.analyses.pending(), 1u);  // one background job for both
}

// A track that cannot be loaded says why, through the real decoder: the file is gone, cannot be
// read, or is not audio the decoder takes; the deck and the sampler slot say the same.
TEST(DeckLoad, AFailedLoadSaysWhyTheTrackCouldNotBeLoaded) {
    namespace fs = std::filesystem;
    Harness h;
    AppModel& m = h.start();
    h.drain();
    const fs::path gone = h.musicFolder() / "Gone.wav";
    const fs::path text = h.musicFolder() / "Notes.txt";
    std::ofstream(text) << "these are words, not sound";
    const fs::path locked = h.addTrack("Locked.wav", 1);
    fs::permissions(locked, fs::perms::none);
    const bool rootReads = ::geteuid() == 0;
    const fs::path folder = h.musicFolder() / "Folder.wav";
    fs::create_directories(folder);

    struct Case {
        fs::path file;
        std::string key;
        std::string detailPart;  // part of the reason the notice carries
    } cases[] = {{gone, "load.failed.missing", gone.string()},
                 {text, "load.failed.unsupported", "Notes.txt"},
                 {folder, "load.failed.unreadable", "not a regular file"},
                 {locked, "load.failed.unreadable", std::strerror(EACCES)}};
    for (const Case& c : cases) {
        if (c.file == locked && rootReads) continue;  // root opens every file
        SCOPED_TRACE(c.file.filename().string());
        m.setNotice(std::nullopt);
        m.load(trackAt(c.file), 1);
        h.drain();
        ASSERT_TRUE(m.notice());
        const std::string notice = m.notice()->toStdString();
        const std::string title = c.file.stem().string();
        const std::string lead = L(c.key, {title, std::string()});
        // The notice is the key's text: the title, then the reason in its place.
        EXPECT_EQ(notice.rfind(lead.substr(0, lead.find(title) + title.size()), 0), 0u) << notice;
        EXPECT_NE(notice.find(c.detailPart), std::string::npos) << notice;
        EXPECT_NE(notice, L("load.failed", {title}));

        m.setNotice(std::nullopt);
        m.samplerLoad(trackAt(c.file), 0);
        h.drain();
        ASSERT_TRUE(m.notice());
        EXPECT_EQ(m.notice()->toStdString(), notice);
    }
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace load_pipeline_test
