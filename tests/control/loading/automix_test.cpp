// Automix: its planning rules with known answers, the outside software's options, and whole runs
// over two simulated decks (commands applied, positions moved by a clock) with loads that complete,
// fail or never come.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "control/loading/automix.h"

namespace sorvane {
namespace automix_test {
namespace {

using State = Automix::State;
using Timing = AutomixCrossfadeTiming;

AutomixTrackStructure structureOf(int mood, double first, double last) { return {mood, first, last}; }

TEST(AutomixRules, CrossfadeLengthsHaveKnownAnswers) {
    struct Case {
        const char* name;
        std::optional<AutomixTrackStructure> out, in;
        double outBPM, inBPM, outro, rate, seconds;
    };
    const auto a = structureOf(1, 0, 100), b = structureOf(2, 0, 100);
    const Case cases[] = {
        {"equal moods: 16 beats of the outgoing tempo", a, a, 128, 130, 1000, 1, 7.5},
        {"different moods: 8 beats", a, b, 128, 130, 1000, 1, 3.75},
        {"tempos too far apart: 120 stands in", a, a, 128, 150, 1000, 1, 8},
        {"... with different moods", a, b, 128, 150, 1000, 1, 4},
        {"30 BPM is capped at 24 s", a, a, 30, 30, 1000, 1, 24},
        {"a missing mood gives 8 s", AutomixTrackStructure{std::nullopt, 0, 100}, a, 128, 128, 1000, 1, 8},
        {"no structure gives 8 s", std::nullopt, a, 128, 128, 1000, 1, 8},
        {"the rate multiplies", std::nullopt, std::nullopt, 128, 128, 1000, 2, 16},
        {"a rate of 0 counts as 1", std::nullopt, std::nullopt, 128, 128, 1000, 0, 8},
        {"never longer than the outro", a, a, 128, 128, 3, 1, 3},
        {"a negative outro gives 0", a, a, 128, 128, -2, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Automix::crossfadeSeconds(c.out, c.outBPM, c.in, c.inBPM, c.outro, c.rate), c.seconds) << c.name;
}

TEST(AutomixRules, SyncStartsAndGlides) {
    EXPECT_TRUE(Automix::bpmsNearEnough(128 * 1.08, 128));
    EXPECT_TRUE(Automix::bpmsNearEnough(128 * 0.92, 128));
    EXPECT_FALSE(Automix::bpmsNearEnough(138.3, 128));
    // 138 lies 7.8 % above 128, within the 8 % (128 × 1.08 = 138.24); 139 does not.
    EXPECT_TRUE(Automix::syncPolicy(8, 138, 128));
    EXPECT_FALSE(Automix::syncPolicy(8, 139, 128));
    EXPECT_FALSE(Automix::syncPolicy(8, 117.7, 128));
    EXPECT_TRUE(Automix::syncPolicy(8, 130, 128));
    EXPECT_FALSE(Automix::syncPolicy(0.0005, 128, 128));
    EXPECT_FALSE(Automix::bpmsNearEnough(std::nan(""), 128));

    EXPECT_DOUBLE_EQ(Automix::mixOutStart(200, 180, 30), 180);
    EXPECT_DOUBLE_EQ(Automix::mixOutStart(200, 200, 30), 170);  // at the end: mix length before it
    EXPECT_DOUBLE_EQ(Automix::mixOutStart(200, -1, 30), 170);
    EXPECT_DOUBLE_EQ(Automix::mixOutStart(200, std::nullopt, 0), 200);
    EXPECT_DOUBLE_EQ(Automix::mixOutStart(20, std::nullopt, 30), 0);
    EXPECT_DOUBLE_EQ(Automix::incomingStart(12, 3), 12);
    EXPECT_DOUBLE_EQ(Automix::incomingStart(std::nullopt, 3), 3);
    EXPECT_DOUBLE_EQ(Automix::incomingStart(std::nullopt, -1), 0);

    EXPECT_DOUBLE_EQ(Automix::tempoGlideSeconds(1.04, 120), 8);
    EXPECT_DOUBLE_EQ(Automix::tempoGlideSeconds(1.08, 120), 16);
    EXPECT_DOUBLE_EQ(Automix::tempoGlideSeconds(1.04, std::nan("")), 8);
    EXPECT_DOUBLE_EQ(Automix::tempoGlideSeconds(1, 120), 0);
    EXPECT_DOUBLE_EQ(Automix::tempoGlideSeconds(-1, 120), 0);
}

TEST(AutomixRules, PlayOrders) {
    std::mt19937_64 rng(7);
    EXPECT_EQ(Automix::startOrder(4, 2, false, rng), (std::vector<int>{2, 3}));
    EXPECT_EQ(Automix::startOrder(4, 9, false, rng), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(Automix::startOrder(0, std::nullopt, true, rng).empty());
    EXPECT_EQ(Automix::randomTable(1, std::nullopt, 0, rng), std::vector<int>{0});
    for (int i = 0; i < 50; ++i) {
        auto t = Automix::randomTable(5, std::nullopt, 3, rng);
        EXPECT_NE(t.front(), 3);
        std::sort(t.begin(), t.end());
        EXPECT_EQ(t, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(Automix::randomTable(5, 4, std::nullopt, rng).front(), 4);
    }
}

TEST(AutomixSettingsReader, OptionsOfTheOutsideSoftware) {
    auto file = [](const std::string& rate, const std::string& timing, const std::string& remove, const std::string& dbl) {
        return "<x><o name=\"kAutoMixCrossfadeRate\" val=\"" + rate + "\"/> junk <o name=\"kAutoMixCrossfadeTiming\" val=\"" +
               timing + "\"/><o name=\"kAutoMixRemovePlayedTrack\" val=\"" + remove +
               "\"/><o name=\"kAutoMixDoubleClickLoadabled\" val=\"" + dbl + "\"/></x>";
    };
    struct Case {
        std::string rate, timing, remove, dbl;
        double r;
        Timing t;
        bool removes, doubles;
    };
    const Case cases[] = {
        {"0.5", "1", "1abc", "abc", 0.5, Timing::manualStartOff, true, false},
        {"0", "2", "", "1", 1.0, Timing::onLoad, false, true},
        {"-1", "7", " 2", "0", 1.0, Timing::onLoad, true, false},
        {"inf", "", "-3", " 0", 1.0, Timing::onLoad, true, false},
        {"x", " 3", "0", "+1", 1.0, Timing::onLoad, false, true},
        {"2", "3", "abc", "", 2.0, Timing::onStart, false, false},
    };
    for (const Case& c : cases) {
        const auto v = CratelineAutomixSettings::values(file(c.rate, c.timing, c.remove, c.dbl));
        EXPECT_DOUBLE_EQ(v.crossfadeRate, c.r) << c.rate;
        EXPECT_EQ(v.crossfadeTiming, c.t) << c.timing;
        EXPECT_EQ(v.removePlayedTrack, c.removes) << c.remove;
        EXPECT_EQ(v.doubleClickLoad, c.doubles) << c.dbl;
    }
    // Only the first occurrence counts; a value without its closing quote keeps the default.
    const auto v = CratelineAutomixSettings::values(
        "name=\"kAutoMixCrossfadeRate\" val=\"3\" name=\"kAutoMixCrossfadeRate\" val=\"4\" "
        "name=\"kAutoMixRemovePlayedTrack\" val=\"1");
    EXPECT_DOUBLE_EQ(v.crossfadeRate, 3);
    EXPECT_FALSE(v.removePlayedTrack);
    EXPECT_EQ(CratelineAutomixSettings::read("/nonexistent/crateline3.settings"), CratelineAutomixSettings::Values());
    EXPECT_EQ(automixTimingFromSetting(1), Timing::manualStartOff);
    EXPECT_EQ(automixTimingFromSetting(3), Timing::onStart);
    EXPECT_EQ(automixTimingFromSetting(0), Timing::onLoad);
}

// Two decks driven by the commands the automix sends; `advance` moves the playing ones.
struct Decks {
    struct Track {
        double duration = 60;
        double gridBPM = 120;
    };
    std::map<int, Track> tracks;  // list index -> track
    std::array<DeckSnapshot, 3> deck{};
    float crossfader = -1;
    std::vector<EngineCommand> sent;
    std::vector<std::pair<int, int>> requests;  // (index, deck)
    std::map<int, Automix::Completion> pending;  // deck -> completion
    std::set<int> failing;                       // list indices whose loads fail
    bool answerLoads = true;

    DeskEngine engine() {
        DeskEngine e;
        e.send = [this](const EngineCommand& c) {
            sent.push_back(c);
            apply(c);
            return true;
        };
        e.snapshot = [this](int d) { return d >= 1 && d <= 2 ? deck[size_t(d)] : DeckSnapshot(); };
        return e;
    }
    void apply(const EngineCommand& c) {
        const int d = c.deck();
        DeckSnapshot* s = d >= 1 && d <= 2 ? &deck[size_t(d)] : nullptr;
        switch (c.kind) {
        case CommandKind::crossfader: crossfader = c.p.f; break;
        case CommandKind::playPause:
            if (s && s->loaded) s->playing = !s->playing;
            break;
        case CommandKind::seek: s->position = c.p.deckDouble.value; break;
        case CommandKind::setSync:
            s->synced = c.p.deckBool.on;
            break;
        default: break;
        }
    }
    Automix::Loader loader() {
        return [this](int index, int d, Automix::Completion done) {
            requests.push_back({index, d});
            pending[d] = std::move(done);
        };
    }
    // Completes the outstanding loads: the track is on the deck, or the load failed.
    void complete() {
        auto now = std::move(pending);
        pending.clear();
        for (auto& [d, done] : now) {
            const int index = lastIndexFor(d);
            if (failing.count(index)) {
                done(false);
                continue;
            }
            DeckSnapshot s;
            s.loaded = true;
            s.duration = tracks[index].duration;
            s.gridBPM = s.bpm = tracks[index].gridBPM;
            s.tempoRange = 0.10;
            deck[size_t(d)] = s;
            done(true);
        }
    }
    int lastIndexFor(int d) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->second == d) return it->first;
        return -1;
    }
    void advance(double seconds) {
        for (int d = 1; d <= 2; ++d) {
            auto& s = deck[size_t(d)];
            if (!s.playing) continue;
            s.position += seconds * (s.gridBPM > 0 ? s.bpm / s.gridBPM : 1);
            if (s.position >= s.duration) {
                s.position = s.duration;
                s.playing = false;
            }
        }
    }
    // One refresh tick: loads answer, the decks move a thirtieth of a second, the automix ticks.
    void tick(Automix& a) {
        if (answerLoads) complete();
        advance(1.0 / 30);
        a.tick();
    }
    size_t count(CommandKind kind, int d) const {
        size_t n = 0;
        for (const auto& c : sent)
            if (c.kind == kind && c.deck() == d) ++n;
        return n;
    }
};

std::shared_ptr<Automix> makeAutomix(Decks& decks, AutomixSettings s = {}) {
    s.mixSeconds = 10;
    return Automix::make(decks.engine(), s, decks.loader());
}

TEST(AutomixRun, PlaysTheListThroughWithATransitionBeforeEachEnd) {
    Decks decks;
    for (int i = 0; i < 3; ++i) decks.tracks[i] = {40, 120};
    AutomixSettings s;
    s.repeatPlayback = false;
    auto a = makeAutomix(decks, s);
    a->start(3);
    EXPECT_EQ(a->state(), State::starting);
    EXPECT_FLOAT_EQ(decks.crossfader, 0);
    std::vector<std::pair<int, double>> starts;  // (transition, on-air position at its start)
    State before = a->state();
    for (int t = 0; t < 30 * 200 && a->running(); ++t) {
        decks.tick(*a);
        if (a->state() == State::mixing && before != State::mixing)
            starts.push_back({a->transitionsDone(), decks.deck[size_t(a->onAir())].position});
        before = a->state();
    }
    EXPECT_EQ(a->state(), State::idle);
    EXPECT_EQ(a->transitionsDone(), 2);
    EXPECT_EQ(decks.requests, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 1}}));
    ASSERT_EQ(starts.size(), 2u);
    for (const auto& [n, at] : starts) EXPECT_NEAR(at, 30, 0.05) << n;  // 10 s before the 40 s end
    EXPECT_FLOAT_EQ(decks.crossfader, 0);  // back on deck 1 for the third track
}

TEST(AutomixRun, AFailedLoadIsSkippedAndAllFailingEndsTheRun) {
    Decks decks;
    for (int i = 0; i < 4; ++i) decks.tracks[i] = {40, 120};
    decks.failing = {1};
    AutomixSettings s;
    s.repeatPlayback = false;
    auto a = makeAutomix(decks, s);
    std::vector<int> failed;
    a->onLoadFailed = [&](int i) { failed.push_back(i); };
    a->start(4);
    for (int t = 0; t < 30 * 40 && a->transitionsDone() < 1; ++t) decks.tick(*a);
    EXPECT_EQ(failed, std::vector<int>{1});
    EXPECT_EQ(a->playingIndex(), 2);  // the entry after the failed one went on air

    // Every load fails: the run ends instead of asking forever.
    Decks none;
    for (int i = 0; i < 3; ++i) none.tracks[i] = {40, 120};
    none.failing = {0, 1, 2};
    AutomixSettings repeat;  // repeats: the order never runs out by itself
    auto b = makeAutomix(none, repeat);
    b->start(3);
    for (int t = 0; t < 100 && b->running(); ++t) none.tick(*b);
    EXPECT_EQ(b->state(), State::idle);
    EXPECT_EQ(b->skippedLoads(), 3);
}

TEST(AutomixRun, ALoadThatNeverAnswersWaitsUntilStopped) {
    Decks decks;
    decks.tracks[0] = {40, 120};
    decks.answerLoads = false;
    auto a = makeAutomix(decks);
    a->start(1);
    for (int t = 0; t < 100; ++t) decks.tick(*a);
    EXPECT_EQ(a->state(), State::starting);
    a->stop();
    EXPECT_EQ(a->state(), State::idle);
    // A completion after the automix is gone does nothing.
    auto done = std::move(decks.pending[1]);
    a.reset();
    done(true);
}

TEST(AutomixRun, SyncGlideAndTheMasterHandOver) {
    Decks decks;
    decks.tracks[0] = {40, 124.8};
    decks.tracks[1] = {40, 120};
    AutomixSettings s;
    s.repeatPlayback = false;
    auto a = makeAutomix(decks, s);
    a->start(2);
    for (int t = 0; t < 30 * 45 && a->transitionsDone() < 1; ++t) {
        decks.tick(*a);
        // Sync holds the incoming deck at the outgoing tempo while they play together.
        if (decks.deck[2].synced) decks.deck[2].bpm = decks.deck[1].bpm;
    }
    ASSERT_EQ(a->transitionsDone(), 1);
    EXPECT_EQ(decks.count(CommandKind::setSync, 2), 2u);  // off when loading, on at the start
    // The finish: ratio 1.04 on a 120 grid in a ±10 % range: slider 0.4, no range command, 8 s.
    EXPECT_EQ(decks.count(CommandKind::tempoRange, 2), 0u);
    const auto lastTempo = [&] {
        for (auto it = decks.sent.rbegin(); it != decks.sent.rend(); ++it)
            if (it->kind == CommandKind::tempo && it->deck() == 2) return double(it->p.deckFloat.value);
        return -9.0;
    };
    EXPECT_NEAR(lastTempo(), 0.4, 1e-6);
    EXPECT_TRUE(a->gliding());
    decks.deck[2].synced = false;
    decks.deck[2].bpm = 124.8;
    for (int t = 0; t < 30 * 4; ++t) decks.tick(*a);
    EXPECT_NEAR(lastTempo(), 0.2, 0.01);  // halfway through the 8 s glide
    for (int t = 0; t < 30 * 5; ++t) decks.tick(*a);
    EXPECT_FALSE(a->gliding());
    EXPECT_FLOAT_EQ(float(lastTempo()), 0);
}

TEST(AutomixRun, TempoTooFarApartLeavesSyncOffAndResetsTheSlider) {
    Decks decks;
    decks.tracks[0] = {40, 128};
    decks.tracks[1] = {40, 139};
    AutomixSettings s;
    s.repeatPlayback = false;
    auto a = makeAutomix(decks, s);
    a->start(2);
    for (int t = 0; t < 30 * 45 && a->state() != State::mixing; ++t) decks.tick(*a);
    ASSERT_EQ(a->state(), State::mixing);
    EXPECT_FALSE(decks.deck[2].synced);
    ASSERT_FALSE(decks.sent.empty());
    EXPECT_EQ(decks.count(CommandKind::tempo, 2), 1u);
}

TEST(AutomixRun, PausingTheOnAirDeckMixesAtOnceAndStopDuringAMixEndsAfterIt) {
    Decks decks;
    for (int i = 0; i < 3; ++i) decks.tracks[i] = {40, 120};
    auto a = makeAutomix(decks);
    a->start(3);
    for (int t = 0; t < 30 * 3; ++t) decks.tick(*a);  // on air, the next one cued
    ASSERT_EQ(a->state(), State::playing);
    decks.deck[1].playing = false;
    decks.tick(*a);
    EXPECT_EQ(a->state(), State::mixing);
    a->stop();
    EXPECT_EQ(a->state(), State::mixing);
    decks.tick(*a);
    EXPECT_EQ(a->state(), State::idle);
    EXPECT_FLOAT_EQ(decks.crossfader, 1);
    EXPECT_TRUE(decks.deck[2].playing);
    EXPECT_EQ(a->onAir(), 2);
}

TEST(AutomixRun, RemovingPlayedTracksKeepsTheOrderConsistent) {
    Decks decks;
    for (int i = 0; i < 4; ++i) decks.tracks[i] = {30, 120};
    AutomixSettings s;
    s.removePlayedTrack = true;
    s.repeatPlayback = false;
    auto a = makeAutomix(decks, s);
    std::vector<int> removed;
    a->onRemovePlayed = [&](int i) { removed.push_back(i); };
    a->start(4, 1);  // plays 1, 2, 3
    for (int t = 0; t < 30 * 200 && a->running(); ++t) decks.tick(*a);
    // Each played entry is entry 1 of the shrinking list.
    EXPECT_EQ(removed, (std::vector<int>{1, 1}));
    EXPECT_EQ(a->count(), 2);
    EXPECT_EQ(a->transitionsDone(), 2);
}

TEST(AutomixRun, OneTrackRepeatedIsAskedForAgainOnTheOtherDeck) {
    Decks decks;
    decks.tracks[0] = {30, 120};
    auto a = makeAutomix(decks);
    a->start(1);
    for (int t = 0; t < 30 * 3; ++t) decks.tick(*a);
    EXPECT_EQ(decks.requests, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
}

TEST(AutomixRun, ATrackTheDJLoadsIsMixedInAtOnceOnLoad) {
    Decks decks;
    for (int i = 0; i < 3; ++i) decks.tracks[i] = {60, 120};
    auto a = makeAutomix(decks);
    a->start(3);
    for (int t = 0; t < 30 * 3; ++t) decks.tick(*a);
    a->djLoaded(1);  // the on-air deck: ignored
    EXPECT_EQ(a->state(), State::playing);
    DeckSnapshot dj;
    dj.loaded = true;
    dj.duration = 50;
    dj.gridBPM = dj.bpm = 120;
    decks.deck[2] = dj;
    a->djLoaded(2);
    decks.tick(*a);
    decks.tick(*a);
    decks.tick(*a);
    EXPECT_EQ(a->state(), State::mixing);
    EXPECT_TRUE(a->lastStartWasManual());
    for (int t = 0; t < 30 * 10 && a->state() == State::mixing; ++t) decks.tick(*a);
    EXPECT_EQ(a->playingIndex(), std::nullopt);  // the DJ's track is not a list entry
}

}  // namespace
}  // namespace automix_test
}  // namespace sorvane
