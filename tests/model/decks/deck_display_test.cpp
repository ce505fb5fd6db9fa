#include <gtest/gtest.h>

#include "control/loading/load_tickets.h"
#include "control/loading/track_load_plan.h"
#include "model/decks/deck_display.h"

namespace deck_display_test {

using namespace sorvane;

namespace {
DeckDisplay loadedDeck() {
    DeckDisplay d;
    DeckSnapshot s;
    s.loaded = true;
    d.snapshot = s;
    return d;
}
}  // namespace

TEST(DeckDisplay, SoundingSemitonesFollowTheTempoUnlessTheKeyIsHeld) {
    struct Case {
        const char* name;
        double bpm, gridBPM, range, position;
        bool keyLock;
        int keyShift;
        int expected;
    };
    const Case cases[] = {
        {"faster than the grid", 126, 120, 0.08, 0, false, 0, 1},
        {"no grid: from the fader", 0, 0, 0.08, -0.5, false, 0, -1},
        {"a tiny ratio counts as 0.001", 0.06, 120, 0.08, 0, false, 0, -120},
        {"key lock holds the key", 200, 120, 0.08, 0, true, 0, 0},
        {"a key shift wins", 126, 120, 0.08, 0, false, -3, -3},
    };
    for (const auto& c : cases) {
        DeckDisplay d = loadedDeck();
        d.snapshot->bpm = c.bpm;
        d.snapshot->gridBPM = c.gridBPM;
        d.snapshot->tempoRange = c.range;
        d.snapshot->tempoPosition = c.position;
        d.snapshot->keyLock = c.keyLock;
        d.snapshot->keyShift = c.keyShift;
        EXPECT_EQ(d.soundingSemitones(), c.expected) << c.name;
    }
    EXPECT_EQ(DeckDisplay().soundingSemitones(), 0);
    DeckDisplay notLoaded;
    notLoaded.snapshot = DeckSnapshot();
    notLoaded.snapshot->keyShift = 4;
    EXPECT_EQ(notLoaded.soundingSemitones(), 0);
}

TEST(DeckDisplay, SteadyFormHidesWhatMovesWhilePlaying) {
    DeckDisplay d = loadedDeck();
    d.snapshot->playing = true;
    d.snapshot->position = 12.5;
    d.snapshot->peak = 0.7f;
    d.snapshot->beatPhase = 0.3;
    d.snapshot->stemGains = {0.2f, 1, 1, 1};
    d.snapshot->stemsReady = 0.449;
    const DeckDisplay s = d.steady();
    EXPECT_EQ(s.snapshot->position, 0);
    EXPECT_EQ(s.snapshot->peak, 0);
    EXPECT_EQ(s.snapshot->beatPhase, 0);
    EXPECT_EQ(s.snapshot->stemGains[0], 1);
    EXPECT_DOUBLE_EQ(s.snapshot->stemsReady, 0.4);
    EXPECT_TRUE(s.snapshot->playing);

    DeckDisplay later = d;
    later.snapshot->position = 12.6;
    EXPECT_FALSE(later.sameLive(d));
    EXPECT_TRUE(later.steady().sameLive(s));

    // The censor pad mode shows the play position in the steady form as well.
    d.padMode = later.padMode = "ActiveCensor";
    EXPECT_FALSE(later.steady().sameLive(d.steady()));

    EXPECT_EQ(DeckDisplay().steady().snapshot, std::nullopt);
    EXPECT_FALSE(DeckDisplay().beatCount(DeckDisplayMath::BeatCountMode::currentPosition));
}

TEST(DeckDisplay, TrackArtworkAndCueColoursAreNotLiveState) {
    DeckDisplay a = loadedDeck(), b = loadedDeck();
    b.track = LibraryTrack{};
    b.hotCueColors[0] = CueColor{230, 40, 40};
    b.artwork = std::make_shared<const std::string>("png");
    EXPECT_TRUE(a.sameLive(b));
    EXPECT_FALSE(a.sameMarks(b));
    b.mixer["EQLow"] = 0.2f;
    EXPECT_FALSE(a.sameLive(b));
}

TEST(LoadTickets, ANewerTakeSilencesTheOlderTicketAndDecksOutsideTheRangeGetNone) {
    LoadTickets t;
    const int64_t first = t.take(1);
    const int64_t other = t.take(2);
    EXPECT_TRUE(t.isCurrent(1, first));
    const int64_t second = t.take(1);
    EXPECT_FALSE(t.isCurrent(1, first));
    EXPECT_TRUE(t.isCurrent(2, other));
    int ran = 0;
    EXPECT_FALSE(t.ifCurrent(1, first, [&] { ++ran; }));
    EXPECT_TRUE(t.ifCurrent(1, second, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    for (int deck : {0, -1, 17}) {
        EXPECT_EQ(t.take(deck), -1) << deck;
        EXPECT_FALSE(t.isCurrent(deck, -1)) << deck;
        EXPECT_FALSE(t.ifCurrent(deck, -1, [&] { ++ran; })) << deck;
    }
    EXPECT_EQ(ran, 1);
}

TEST(TrackLoadPlan, SetsTheDeckUpFromStoredCuesInOrderAndSkipsCuesOutsideTheTrack) {
    TrackLoadPlan::Sources s;
    s.duration = 100;
    s.sorvaneGrid = GridState(120, 0.5, 0.5);
    CueStore::TrackCues cues;
    auto hot = [](int slot, double seconds) {
        CueStore::HotCue h;
        h.slot = slot;
        h.seconds = seconds;
        return h;
    };
    CueStore::HotCue loop = hot(1, 20);
    loop.red = 230;
    loop.green = 40;
    loop.blue = 40;
    loop.end = 24;
    cues.hotCues = {loop, hot(0, 8), hot(2, 150)};  // the last lies after the end
    cues.memoryCues = {4.0, 60.0};
    cues.memoryLoopEnds = std::vector<double>{-1, 62};
    s.storedCues = cues;

    const auto commands = TrackLoadPlan::loadCommands(3, s, MusicalKey(9, true), true);
    std::vector<CommandKind> kinds;
    for (const auto& c : commands) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<CommandKind>{CommandKind::setKey, CommandKind::setGrid, CommandKind::placeHotLoop,
                                               CommandKind::placeHotCue, CommandKind::placeMemoryCue,
                                               CommandKind::placeMemoryLoop, CommandKind::loadCue}));
    for (const auto& c : commands) EXPECT_EQ(c.deck(), 3);
    EXPECT_DOUBLE_EQ(commands.back().p.deckDouble.value, 4.0);  // the earliest cue

    const CueMarks marks = TrackLoadPlan::marks(s);
    EXPECT_EQ(marks.hotColors.at(1), (CueColor{230, 40, 40}));
    EXPECT_TRUE(TrackLoadPlan::hasCues(s));

    // An edited grid wins over the analysis's, and a beat list numbers its beats 1...4.
    s.edits.grid = GridState(100, 0.2, 0.2, std::vector<double>{0.2, 0.8, 1.4, 2.0, 2.6}, std::nullopt);
    EXPECT_EQ(TrackLoadPlan::grid(s)->source, TrackLoadPlan::GridSource::edited);
    EXPECT_EQ(TrackLoadPlan::dynamicGrid(s)->numbers, (std::vector<int>{1, 2, 3, 4, 1}));
    s.storedCues = CueStore::TrackCues{};
    EXPECT_FALSE(TrackLoadPlan::hasCues(s));
}

}  // namespace deck_display_test
