// Grid and phrase editing through the model: grid edits with their record, undo and store; the
// analysis lock and reanalysis; phrase edits; automatic gain and the metronome levels.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "analysis/analysis_parts.h"
#include "analysis/phrase_analyzer.h"
#include "analysis/track_edits_store.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace sorvane {
namespace grid_edit_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;
using Op = GridEditOperation;

TrackEdits storedEdits(const fs::path& url) { return TrackEditStore(TrackEditStore::defaultDirectory()).load(url); }

// One analysed click track at 120 BPM (first beat and downbeat 0.1 s), loaded on deck 1; the
// engine's snapshot follows every grid the deck is sent, as the engine would.
struct GridFixture {
    explicit GridFixture(const TrackEdits& edits = {}, std::optional<TrackAnalysis> analysis = std::nullopt) {
        url = h.addTrack("grid.wav", 20);
        TrackAnalysis a = analysis ? *analysis : TrackAnalysis::make(20, 120, 0.1, 0.1, std::nullopt, -12);
        EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(a, url));
        if (!edits.isEmpty()) {
            EXPECT_TRUE(TrackEditStore(TrackEditStore::defaultDirectory()).save(edits, url));
        }
        m = &h.start();
        h.drain();
        load(1);
    }
    void load(int deck) {
        m->load(trackAt(url), deck);
        h.drain();
        DeckSnapshot s;
        s.loaded = true;
        s.duration = 20;
        s.position = 5;
        s.gridBPM = 120;
        s.gridFirstBeat = 0.1;
        s.gridFirstDownbeat = 0.1;
        s.loadSerial = ++serial;
        h.engine->snapshots[deck] = s;
        follow(deck);
    }
    // The deck takes the last grid it was sent.
    void follow(int deck) {
        for (auto it = h.engine->sent.rbegin(); it != h.engine->sent.rend(); ++it)
            if (it->kind == CommandKind::setGrid && it->p.grid.deck == deck) {
                DeckSnapshot& s = h.engine->snapshots[deck];
                s.gridBPM = it->p.grid.bpm;
                s.gridFirstBeat = it->p.grid.firstBeat;
                s.gridFirstDownbeat = it->p.grid.firstDownbeat;
                break;
            }
        m->refresh();
    }
    void edit(int deck, const Op& op) {
        m->editGrid(deck, op);
        follow(deck);
    }
    const GridEditModel::Deck& entry(int deck) { return *m->gridEdit().deck(deck); }
    std::optional<LibraryTrack::GridSource> deckSource(int deck) { return m->decks()[size_t(deck - 1)].track->gridSource; }
    std::vector<float> gains(int deck) {
        std::vector<float> out;
        for (const auto& c : h.engine->sent)
            if (c.kind == CommandKind::deckAnalysis && c.deck() == deck &&
                c.p.nested.sub == uint8_t(DeckAnalysisKind::autoGain))
                out.push_back(c.p.nested.f0);
        return out;
    }
    std::vector<int> metronome() {
        std::vector<int> out(4, -1);
        for (const auto& c : h.engine->sent)
            if (c.kind == CommandKind::deckAnalysis && c.p.nested.sub == uint8_t(DeckAnalysisKind::metronome))
                out[size_t(c.deck() - 1)] = c.p.nested.i0;
        return out;
    }

    Harness h;
    AppModel* m = nullptr;
    fs::path url;
    int64_t serial = 0;
};

TEST(GridEdit, TheFirstEditRecordsTheOriginalAndUndoingBackRestoresItsSource) {
    GridFixture f;
    ASSERT_EQ(f.deckSource(1), LibraryTrack::GridSource::sorvane);
    f.edit(1, Op::shift(0.001));
    EXPECT_EQ(f.entry(1).record.original, GridState(120, 0.1, 0.1));
    EXPECT_EQ(f.entry(1).originalSource, LibraryTrack::GridSource::sorvane);
    EXPECT_EQ(f.deckSource(1), LibraryTrack::GridSource::edited);
    ASSERT_TRUE(storedEdits(f.url).grid);
    EXPECT_NEAR(storedEdits(f.url).grid->firstBeat, 0.101, 1e-9);
    EXPECT_EQ(f.m->tracks()[f.m->trackPlaces(f.url).front()].gridSource, LibraryTrack::GridSource::edited);

    f.m->undoGrid(1);
    f.follow(1);
    EXPECT_FALSE(storedEdits(f.url).grid);
    EXPECT_EQ(f.deckSource(1), LibraryTrack::GridSource::sorvane);
    EXPECT_NEAR(f.h.engine->snapshots[1].gridFirstBeat, 0.1, 1e-9);
    EXPECT_TRUE(f.entry(1).record.history.canRedo());
    f.m->redoGrid(1);
    f.follow(1);
    EXPECT_NEAR(storedEdits(f.url).grid->firstBeat, 0.101, 1e-9);
}

TEST(GridEdit, AStoredEditNeverRecordsAnOriginal) {
    TrackEdits e;
    e.grid = GridState(124, 0.2, 0.2);
    GridFixture f(e);
    f.edit(1, Op::of(Op::Kind::doubleTempo));
    EXPECT_FALSE(f.entry(1).record.original);
    f.m->undoGrid(1);
    f.follow(1);
    EXPECT_TRUE(storedEdits(f.url).grid);
    EXPECT_EQ(f.deckSource(1), LibraryTrack::GridSource::edited);
}

TEST(GridEdit, RangesAndLoadsOfTheEntry) {
    GridFixture f;
    f.m->gridEdit().setShown(0, true);
    f.edit(1, Op::of(Op::Kind::resetHere));
    EXPECT_EQ(f.entry(1).range, GridEditRange::fromPlayhead);
    f.m->setGridRange(1, GridEditRange::wholeTrack);
    EXPECT_EQ(f.m->gridDesk()->settings(1).range, GridEditRange::wholeTrack);

    // An edit the desk applied from the playhead while the panel asks for the whole track: noticed,
    // committed, and the panel's range stays.
    GridEditDesk::Outcome o;
    o.kind = GridEditDesk::Outcome::Kind::edited;
    o.deck = 1;
    o.loadSerial = f.h.engine->snapshots[1].loadSerial;
    o.resets = f.m->gridDesk()->resets(1);
    GridEditDesk::Edit e;
    e.deck = 1;
    e.before = GridState(120, 0.1, 0.1);
    e.after = GridState(126, 0.1, 0.1);
    e.range = GridEditRange::fromPlayhead;
    e.panelRange = GridEditRange::wholeTrack;
    o.edit = e;
    o.range = e.range;
    f.m->gridEdited(o);
    EXPECT_EQ(f.m->notice(), ui("gridEdit.dynamicFromHere"));
    EXPECT_EQ(f.entry(1).range, GridEditRange::wholeTrack);
    EXPECT_EQ(storedEdits(f.url).grid->bpm, 126);

    // A new load resets the record, range and phrase state; the open panel stays open.
    f.m->gridEdit().setDeck(0, [&] {
        GridEditModel::Deck d = f.entry(1);
        d.cutMode = true;
        d.selectedBar = 4;
        d.metronome = 2;
        return d;
    }());
    f.load(1);
    EXPECT_TRUE(f.entry(1).shown);
    EXPECT_EQ(f.entry(1).metronome, 2);
    EXPECT_FALSE(f.entry(1).cutMode);
    EXPECT_FALSE(f.entry(1).selectedBar);
    EXPECT_FALSE(f.entry(1).record.history.canUndo());
}

TEST(GridEdit, AControllerOutcomeOfAnEarlierLoadIsDropped) {
    GridFixture f;
    const auto outcome = f.m->gridDesk()->edit(Op::shift(0.002), 1);
    ASSERT_TRUE(outcome);
    f.load(1);  // another load reaches the deck before the outcome does
    ControlRouter::AppAction a;
    a.kind = ControlRouter::AppAction::Kind::gridEdit;
    a.deck = 1;
    a.gridOutcome = outcome;
    f.m->handle(a);
    EXPECT_FALSE(storedEdits(f.url).grid);
    EXPECT_FALSE(f.entry(1).record.history.canUndo());

    // The same outcome of the current load is taken.
    const auto current = f.m->gridDesk()->edit(Op::shift(0.002), 1);
    a.gridOutcome = current;
    f.m->handle(a);
    EXPECT_TRUE(storedEdits(f.url).grid);
}

TEST(GridEdit, OneTrackOnTwoDecksHoldsOneLock) {
    GridFixture f;
    f.load(2);
    f.m->toggleAnalysisLock(2);
    EXPECT_TRUE(f.m->isLocked(1));
    EXPECT_TRUE(f.m->isLocked(2));
    // Deck 1's next save keeps the lock, and its grid edits are refused.
    f.m->nudgeAutoGain(1, 0.5);
    EXPECT_TRUE(storedEdits(f.url).isLocked());
    f.h.engine->sent.clear();
    f.m->editGrid(1, Op::shift(0.001));
    EXPECT_EQ(f.m->notice(), ui("gridEdit.locked"));
    EXPECT_EQ(f.h.engine->count(CommandKind::setGrid, 1), 0u);
    // A library track's lock goes through the lower deck and reaches both.
    f.m->setAnalysisLock(trackAt(f.url), false);
    EXPECT_FALSE(f.m->isLocked(2));
    EXPECT_FALSE(storedEdits(f.url).isLocked());
}

TEST(GridEdit, LockingCopiesWhatItProtects) {
    TrackAnalysis a = TrackAnalysis::make(20, 120, 0.1, 0.1, MusicalKey(9, true), -12);
    a.vocalLevels = VocalLevels(std::vector<uint8_t>{0, 2, 4});
    GridFixture f({}, a);
    f.m->toggleAnalysisLock(1);
    TrackEdits e = storedEdits(f.url);
    EXPECT_TRUE(e.isLocked());
    EXPECT_EQ(e.lockedGrid, GridState(120, 0.1, 0.1));
    EXPECT_EQ(e.lockedKey, MusicalKey(9, true));
    EXPECT_EQ(e.lockedVocalLevels, a.vocalLevels);
    f.m->undoGrid(1);  // refused silently
    f.m->toggleAnalysisLock(1);
    e = storedEdits(f.url);
    EXPECT_FALSE(e.analysisLocked || e.lockedGrid || e.lockedKey || e.lockedVocalLevels);

    // A track on no deck: its edited grid is locked, else its analysis' constant grid.
    const fs::path other = f.h.addTrack("other.wav", 8);
    LibraryTrack t = trackAt(other);
    t.analysis = TrackAnalysis::make(8, 100, 0.3, std::nullopt, std::nullopt, -12);
    f.m->setAnalysisLock(t, true);
    EXPECT_TRUE(f.m->isAnalysisLocked(t));
    EXPECT_EQ(storedEdits(other).lockedGrid, GridState(100, 0.3, 0.3));
}

TEST(GridEdit, ReanalysisWithAndWithoutTempo) {
    struct Case {
        const char* name;
        bool silent;
        const char* notice;
        bool editsKept;
    };
    for (const Case c : {Case{"tempo found", false, "analysis.done", false},
                         Case{"no tempo", true, "analysis.failedKept", true}}) {
        TrackEdits e;
        e.grid = GridState(124, 0.2, 0.2);
        e.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}};
        GridFixture f(e);
        if (c.silent) writeWav(f.url, toStereo(std::vector<float>(44100 * 4, 0.0f), 44100));
        f.load(2);
        f.h.engine->sent.clear();
        LibraryTrack t = trackAt(f.url);
        t.tagTitle = "Grid";
        f.m->reanalyze(t);
        EXPECT_EQ(f.m->notice(), ui("analysis.running", {std::string("Grid")})) << c.name;
        f.h.drain();
        EXPECT_EQ(f.m->notice(), ui(c.notice, {std::string("Grid")})) << c.name;
        EXPECT_EQ(storedEdits(f.url).grid.has_value(), c.editsKept) << c.name;
        EXPECT_EQ(storedEdits(f.url).phrases.has_value(), c.editsKept) << c.name;
        for (int deck : {1, 2}) {
            EXPECT_EQ(f.entry(deck).edits.grid.has_value(), c.editsKept) << c.name;
            EXPECT_EQ(f.deckSource(deck), c.editsKept ? LibraryTrack::GridSource::edited : LibraryTrack::GridSource::sorvane)
                << c.name;
        }
        EXPECT_EQ(f.m->tracks()[f.m->trackPlaces(f.url).front()].gridSource, LibraryTrack::GridSource::sorvane);
    }

    // A locked track is not analysed.
    TrackEdits locked;
    locked.analysisLocked = true;
    GridFixture f(locked);
    f.m->reanalyze(trackAt(f.url));
    EXPECT_EQ(f.m->notice(), ui("analysis.lockedSkipped", {std::string("grid")}));
    EXPECT_EQ(f.h.analyses.pending(), 0u);
}

TEST(GridEdit, PhraseEdits) {
    TrackAnalysis a = TrackAnalysis::make(20, 120, 0.1, 0.1, std::nullopt, -12);
    a.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {4, Phrase::Kind::chorus, std::nullopt}};
    a.phraseGrid = GridState(120, 0.1, 0.1);
    GridFixture f({}, a);
    ASSERT_EQ(f.m->phrases(1).size(), 2u);
    // A drag within one bar changes and saves nothing; onto another bar it saves.
    f.m->editPhrases(1, [](const std::vector<Phrase>& l) { return PhraseEdit::moveBoundary(l, 1, 4); });
    EXPECT_FALSE(storedEdits(f.url).phrases);
    f.m->editPhrases(1, [](const std::vector<Phrase>& l) { return PhraseEdit::moveBoundary(l, 1, 5); });
    EXPECT_EQ(storedEdits(f.url).phrases->at(1).startBar, 5);
    // Cleared: the deck shows no phrases although the analysis has some.
    f.m->editPhrases(1, [](const std::vector<Phrase>&) { return PhraseEdit::clear(); });
    EXPECT_TRUE(f.m->phrases(1).empty());
    EXPECT_TRUE(storedEdits(f.url).phrases && storedEdits(f.url).phrases->empty());
    f.m->toggleAnalysisLock(1);
    f.m->editPhrases(1, [](const std::vector<Phrase>& l) { return l; });
    EXPECT_EQ(f.m->notice(), ui("gridEdit.locked"));
    EXPECT_EQ(AppModel::phraseCueColors().at(Phrase::Kind::chorus), (CueColor{230, 40, 40}));
}

TEST(GridEdit, AutomaticGainSteps) {
    struct Case {
        double own, step, want;
    };
    for (const Case c : {Case{-3.27, 0.5, -2.8}, Case{-23.56, -0.5, -24}, Case{23.8, 0.5, 24}}) {
        TrackEdits e;
        e.autoGainDB = c.own;
        GridFixture f(e);
        f.m->nudgeAutoGain(1, c.step);
        EXPECT_DOUBLE_EQ(*storedEdits(f.url).autoGainDB, c.want) << c.own;
        EXPECT_FLOAT_EQ(f.gains(1).back(), float(c.want)) << c.own;
    }
    GridFixture f;
    const double analysed = *f.m->autoGainDB(1);
    f.m->setAutoGainEnabled(false);  // the level heard follows the switch at once
    EXPECT_EQ(f.gains(1).back(), 0.0f);
    const size_t sent = f.gains(1).size();
    f.m->nudgeAutoGain(1, 0.5);  // stored, not sent
    EXPECT_EQ(f.gains(1).size(), sent);
    EXPECT_TRUE(storedEdits(f.url).autoGainDB);
    f.m->resetAutoGain(1);
    f.m->setAutoGainEnabled(true);
    EXPECT_FLOAT_EQ(f.gains(1).back(), float(analysed));
    EXPECT_EQ(f.h.defaults().boolValue("autoGainEnabled"), true);
}

TEST(GridEdit, MetronomeFollowsOneDeckAndTheDefaultLevel) {
    GridFixture f;
    f.m->prefs16().setMetronomeLevel(1);
    f.m->setMetronome(2, 2);
    f.m->cycleMetronome(1);  // 0 → 1: deck 1 followed, the default level 0 moves deck 2 to 1
    EXPECT_EQ(f.entry(1).metronome, 1);
    EXPECT_EQ(f.entry(2).metronome, 1);
    EXPECT_EQ(f.m->prefs16().metronomeLevel(), 0);
    EXPECT_EQ(f.metronome(), (std::vector<int>{1, 0, 0, 0}));
    f.m->cycleMetronome(1);  // 1 → 2 stays followed, every deck that is on goes to 2
    EXPECT_EQ(f.entry(2).metronome, 2);
    EXPECT_EQ(f.metronome(), (std::vector<int>{2, 0, 0, 0}));
    f.m->setMetronome(1, 3);
    f.m->cycleMetronome(1);  // 3 → off turns every deck off
    EXPECT_EQ(f.entry(2).metronome, 0);
    EXPECT_EQ(f.metronome(), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace grid_edit_test
}  // namespace sorvane
