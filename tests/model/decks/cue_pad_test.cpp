#include <gtest/gtest.h>

#include <fstream>

#include "model/app/app17_model.h"
#include "model/decks/auto_beat_loop_store.h"
#include "model/model_harness.h"

using namespace sorvane;
using namespace sorvane::test;

namespace cue_pad_test {
namespace {

// A deck with a track, hot cues in slots 0 (a loop) and 2, and memory cues at 12.3459 s (a loop)
// and 40 s.
DeckSnapshot cued() {
    DeckSnapshot s;
    s.loaded = true;
    s.duration = 300;
    s.hotCues.fill(-1);
    s.hotLoopEnds.fill(-1);
    s.hotCues[0] = 10;
    s.hotLoopEnds[0] = 14;
    s.hotCues[2] = 20;
    s.memoryCues = {12.3459, 40};
    s.memoryLoopEnds = {16, -1};
    return s;
}

class DeferredPrompter : public Prompter {
public:
    void ask(const Prompt& p, std::function<void(PromptAnswer)> done) override {
        asked.push_back(p);
        pendingAsk = std::move(done);
    }
    void choose(const FilePanel&, std::function<void(std::vector<std::string>)> done) override { done({}); }
    void askText(const TextPrompt& p, std::function<void(bool, std::string)> done) override {
        texts.push_back(p);
        pendingText = std::move(done);
    }
    std::vector<Prompt> asked;
    std::vector<TextPrompt> texts;
    std::function<void(PromptAnswer)> pendingAsk;
    std::function<void(bool, std::string)> pendingText;
};

// A model with `a.wav` loaded on deck 1 and the cued snapshot standing in for the engine's.
struct Loaded {
    Harness h;
    std::filesystem::path a, b;
    AppModel* m = nullptr;
    Loaded() {
        a = h.addTrack("a.wav", 70);  // long enough for automatic cues
        b = h.addTrack("b.wav");
        m = &h.start();
        h.drain();
        m->load(trackAt(a), 1);
        h.drain();
        h.clock.advance(0.6);  // cue saving is armed half a second after the load
        h.engine->snapshots[1] = cued();
        h.engine->sent.clear();
    }
    const DeckDisplay& deck() const { return m->decks()[0]; }
};

std::string str(const std::optional<QString>& s) { return s ? s->toStdString() : std::string("<none>"); }

}  // namespace

TEST(CueEditing, MarksApplyOnlyToExistingCuesAtMillisecondPrecision) {
    Loaded t;
    const CueColor red{255, 0, 0};
    t.m->setHotCueColor(1, 2, red);
    t.m->setHotCueColor(1, 1, red);  // empty slot: nothing
    t.m->setMemoryCueColor(1, 12.3456, red);  // rounds to the same millisecond as 12.3459
    t.m->setMemoryCueColor(1, 12.3444, CueColor{0, 0, 255});
    t.m->setHotCueColor(9, 2, red);  // no such deck
    EXPECT_EQ(t.deck().hotCueColors, (std::map<int, CueColor>{{2, red}}));
    EXPECT_EQ(t.deck().memoryColors, (std::map<int64_t, CueColor>{{12346, red}}));
    t.m->setHotCueColor(1, 2, std::nullopt);
    EXPECT_TRUE(t.deck().hotCueColors.empty());
    EXPECT_TRUE(t.h.engine->sent.empty());  // marks send nothing
}

TEST(CueEditing, CommentsAreTrimmedCancelKeepsAndBlankRemoves) {
    Loaded t;
    t.h.prompter.answerText(true, "  drop here \n");
    t.m->editHotCueComment(1, 2);
    ASSERT_EQ(t.h.prompter.textsAsked().size(), 1u);
    EXPECT_EQ(t.h.prompter.textsAsked()[0].title, L("pads.comment.title", {std::string("C")}));
    EXPECT_EQ(t.deck().hotCueComments.at(2), "drop here");
    t.h.prompter.answerText(false, "ignored");
    t.m->editHotCueComment(1, 2);
    EXPECT_EQ(t.deck().hotCueComments.at(2), "drop here");
    EXPECT_EQ(t.h.prompter.textsAsked()[1].text, "drop here");
    t.h.prompter.answerText(true, "   ");
    t.m->editHotCueComment(1, 2);
    EXPECT_TRUE(t.deck().hotCueComments.empty());
    t.h.prompter.answerText(true, "vocal");
    t.m->editMemoryCueComment(1, 40);
    EXPECT_EQ(t.h.prompter.textsAsked()[3].title, L("memory.comment.title", {std::string("00:40.000")}));
    EXPECT_EQ(t.deck().memoryComments.at(40000), "vocal");
}

TEST(CueEditing, AnAnswerGivenAfterAnotherTrackWasLoadedAppliesNothing) {
    Loaded t;
    DeferredPrompter later;
    t.m->setPrompter(&later);
    // The automatic cues' replace question, answered after deck 1 took another track.
    t.m->autoCue(1);
    ASSERT_TRUE(later.pendingAsk);
    t.m->load(trackAt(t.b), 1);
    t.h.drain();
    t.h.engine->sent.clear();
    later.pendingAsk(PromptAnswer{0, false});
    EXPECT_EQ(t.h.engine->count(CommandKind::clearCues, 1), 0u);

    // A comment asked about track b, answered after track a came back onto the deck.
    t.h.engine->snapshots[1] = cued();
    t.m->editHotCueComment(1, 0);
    ASSERT_TRUE(later.pendingText);
    t.m->load(trackAt(t.a), 1);
    t.h.drain();
    later.pendingText(true, "for the old track");
    EXPECT_TRUE(t.deck().hotCueComments.empty());

    // Answered in time, it applies.
    t.m->editHotCueComment(1, 0);
    later.pendingText(true, "now");
    EXPECT_EQ(t.deck().hotCueComments.at(0), "now");
    t.m->setPrompter(nullptr);
}

TEST(CueEditing, TheMemoryPanelAndHotLoopsSendOnlyWhatTheCuesAllow) {
    Loaded t;
    using A = AppModel::MemoryAction;
    t.m->memoryPanel(A::go, 1, 12.3456);
    t.m->memoryPanel(A::loop, 1, 12.3456);
    t.m->memoryPanel(A::loop, 1, 40);  // no loop end: nothing
    t.m->memoryPanel(A::remove, 1, 41);  // no cue there: nothing
    t.m->memoryPanel(A::save, 1);
    t.m->armHotLoop(1, 0);
    t.m->armHotLoop(1, 2);  // a plain hot cue: nothing
    t.m->armHotLoop(7, 0);  // outside the engine: the empty snapshot, nothing
    const auto& sent = t.h.engine->sent;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].kind, CommandKind::goToMemoryCue);
    EXPECT_DOUBLE_EQ(sent[0].p.deckDouble.value, 12.3459);  // the stored position
    EXPECT_EQ(sent[1].kind, CommandKind::armLoop);
    EXPECT_DOUBLE_EQ(sent[1].p.deckRange.end, 16);
    EXPECT_EQ(sent[2].kind, CommandKind::setMemoryCue);
    EXPECT_EQ(sent[3].kind, CommandKind::armLoop);
    EXPECT_DOUBLE_EQ(sent[3].p.deckRange.start, 10);

    DeckSnapshot full = cued();
    full.memoryCues.assign(10, 1.0);
    t.h.engine->snapshots[1] = full;
    t.m->memoryPanel(A::save, 1);
    EXPECT_EQ(t.h.engine->sent.size(), 4u);
}

TEST(CueEditing, ShowWritesARecordOntoTheDeckAndAColourChangeIsSavedOnce) {
    Loaded t;
    CueStore::TrackCues r;
    CueStore::HotCue loop;
    loop.slot = 1;
    loop.seconds = 5;
    loop.end = 9;
    loop.red = 1;
    loop.green = 2;
    loop.blue = 3;
    loop.comment = "in";
    r.hotCues = {loop};
    r.memoryCues = {30, 50};
    r.memoryLoopEnds = std::vector<double>{31, 10};
    t.m->show(r, 1);
    std::vector<CommandKind> kinds;
    for (const auto& c : t.h.engine->sent) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<CommandKind>{CommandKind::clearCues, CommandKind::placeHotLoop,
                                               CommandKind::placeMemoryLoop, CommandKind::placeMemoryCue}));
    EXPECT_EQ(t.deck().hotCueColors.at(1), (CueColor{1, 2, 3}));
    t.m->show(CueStore::TrackCues{}, 1);
    EXPECT_TRUE(t.deck().hotCueColors.empty() && t.deck().hotCueComments.empty());

    // Saving: armed after the load; a colour change alone is written once.
    ASSERT_TRUE(t.m->cueSaveArmed(1));
    t.m->saveCuesIfChanged(1);
    const auto first = CueStore(t.m->dirs().cues).load(t.a);
    t.m->setHotCueColor(1, 0, CueColor{9, 9, 9});
    t.m->saveCuesIfChanged(1);
    const auto second = CueStore(t.m->dirs().cues).load(t.a);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->hotCues[0].red, 9);
    t.h.clock.advance(5);
    t.m->saveCuesIfChanged(1);
    EXPECT_EQ(CueStore(t.m->dirs().cues).load(t.a)->savedAt, second->savedAt);  // nothing new: not written
    (void)first;
}

TEST(CueEditing, AFailedSaveSaysSoAndTriesAgainLater) {
    Loaded t;
    t.m->setHotCueColor(1, 0, CueColor{9, 9, 9});
    // The cue folder becomes a file: the save cannot happen.
    std::filesystem::remove_all(t.m->dirs().cues);
    std::filesystem::create_directories(t.m->dirs().cues.parent_path());
    { std::ofstream(t.m->dirs().cues) << "x"; }
    t.m->saveCuesIfChanged(1);
    EXPECT_EQ(str(t.m->notice()), L("cues.saveFailed", {std::string("a.wav")}));
    EXPECT_TRUE(t.m->cueSaveArmed(1));
    std::filesystem::remove(t.m->dirs().cues);
    t.m->saveCuesIfChanged(1);
    ASSERT_TRUE(CueStore(t.m->dirs().cues).load(t.a));
}

TEST(AutoCues, PlacesHotAndMemoryCuesAndAsksBeforeReplacingOnlyTheTrackItAskedAbout) {
    Loaded t;
    DeckSnapshot empty = cued();
    empty.hotCues.fill(-1);
    empty.memoryCues.clear();
    t.h.engine->snapshots[1] = empty;
    t.m->autoCue(1);
    EXPECT_TRUE(t.h.prompter.asked().empty());  // no cues yet: no question
    const size_t hot = t.h.engine->count(CommandKind::placeHotCue, 1);
    ASSERT_GT(hot, 0u);
    EXPECT_GE(t.h.engine->count(CommandKind::placeMemoryCue, 1), hot);
    EXPECT_EQ(str(t.m->notice()), L("autocue.done", {int64_t(hot), std::string("a")}));
    EXPECT_EQ(t.deck().hotCueColors.size(), t.deck().hotCueComments.size());

    // With cues: declined changes nothing.
    t.h.engine->snapshots[1] = cued();
    t.h.engine->sent.clear();
    t.h.prompter.answerButton(1);
    t.m->autoCue(1);
    ASSERT_EQ(t.h.prompter.asked().size(), 1u);
    EXPECT_EQ(t.h.prompter.asked()[0].message, L("autocue.replace.body", {int64_t(4), std::string("a")}));
    EXPECT_TRUE(t.h.engine->sent.empty());

    t.m->unload(1);
    t.h.drain();
    t.m->autoCue(1);
    EXPECT_EQ(str(t.m->notice()), L("autocue.needsGrid"));
}

TEST(AutoCues, RearrangingWorksOnTheDeckOrInTheStore) {
    Loaded t;
    // Off deck, without a record.
    t.m->rearrangeCues(trackAt(t.b), "cues.sorted", AppModel::sortHotCuesByTime());
    EXPECT_EQ(str(t.m->notice()), L("cues.none", {std::string("b")}));
    EXPECT_TRUE(t.m->previewCuePoints(trackAt(t.b)).empty());

    CueStore::TrackCues r;
    for (int slot : {5, 1}) {
        CueStore::HotCue c;
        c.slot = slot;
        c.seconds = slot == 5 ? 80 : 20;
        r.hotCues.push_back(c);
    }
    r.memoryCues = {3};
    ASSERT_TRUE(CueStore(t.m->dirs().cues).save(r, t.b));
    t.m->rearrangeCues(trackAt(t.b), "cues.sorted", AppModel::sortHotCuesByTime());
    const auto sorted = CueStore(t.m->dirs().cues).load(t.b);
    ASSERT_EQ(sorted->hotCues.size(), 2u);
    EXPECT_EQ(sorted->hotCues[0].slot, 0);
    EXPECT_DOUBLE_EQ(sorted->hotCues[0].seconds, 20);
    EXPECT_EQ(str(t.m->notice()), L("cues.sorted", {std::string("b")}));
    EXPECT_EQ(t.m->previewCuePoints(trackAt(t.b)), (std::vector<double>{3, 20, 80}));

    // On a deck with 16 hot cues: no free slot.
    DeckSnapshot full = cued();
    for (size_t i = 0; i < 16; ++i) full.hotCues[i] = double(i);
    t.h.engine->snapshots[1] = full;
    t.m->rearrangeCues(trackAt(t.a), "cues.converted", AppModel::convertMemoryCuesToHotCues());
    EXPECT_EQ(str(t.m->notice()), L("cues.noFreeHotCue"));
    t.h.engine->snapshots[1] = cued();
    t.h.engine->sent.clear();
    t.m->rearrangeCues(trackAt(t.a), "cues.converted", AppModel::convertMemoryCuesToHotCues());
    EXPECT_EQ(t.h.engine->count(CommandKind::clearCues, 1), 1u);
    EXPECT_EQ(str(t.m->notice()), L("cues.converted", {std::string("a")}));
}

TEST(Pads, EachModeSendsItsCommandsAndPerformerPadsKeepThePressShift) {
    Loaded t;
    // What the pads sent (a mode change also ends the pad effects the old mode held).
    std::vector<EngineCommand> sent;
    const auto pads = [&] {
        sent.clear();
        for (const auto& c : t.h.engine->sent)
            if (c.kind != CommandKind::padFxEnd) sent.push_back(c);
    };
    t.m->setPadMode("BeatJump", 1);
    t.m->pad(5, 1, true, false);
    t.m->pad(5, 1, false, false);
    t.m->setPadMode("BeatLoop", 1);
    t.m->pad(2, 1, true, false);
    t.m->setPadMode("HotCue", 1);
    t.m->pad(3, 1, true, false);
    t.m->pad(3, 1, false, false);
    t.m->pad(3, 1, true, true);
    t.m->pad(3, 1, false, true);
    pads();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].kind, CommandKind::beatJump);
    EXPECT_DOUBLE_EQ(sent[0].p.deckDouble.value, 4);
    EXPECT_EQ(sent[1].kind, CommandKind::beatLoop);
    EXPECT_DOUBLE_EQ(sent[1].p.deckDouble.value, 1);
    EXPECT_TRUE(sent[2].p.deckSlot.flag);
    EXPECT_FALSE(sent[3].p.deckSlot.flag);
    EXPECT_EQ(sent[4].kind, CommandKind::deleteHotCue);

    EXPECT_FALSE(t.m->pad(3, 1, true, false));  // hot cue pads name nothing for the performer

    t.m->setPadMode("Sampler", 1);
    std::vector<std::optional<std::string>> named;
    t.m->setShiftHeld(true);
    named.push_back(t.m->pad(0, 1, true, false));
    t.m->setShiftHeld(false);
    named.push_back(t.m->pad(0, 1, false, false));
    t.m->setPadMode("User2", 1);
    named.push_back(t.m->pad(7, 1, true, false));
    EXPECT_EQ(named, (std::vector<std::optional<std::string>>{"PAD1_Sampler+Shift", "PAD1_Sampler+Shift", "PAD8_User"}));
    // After the hot cue press, the empty sampler slot's pad sends nothing (it asks for a load);
    // user layout 2's eighth pad plays hot cue 8.
    pads();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[6].kind, CommandKind::hotCue);
    EXPECT_EQ(sent[6].p.deckSlot.slot, 7);
}

TEST(Mixer, ScreenControlsRecordTheirValueAndSendTheirCommand) {
    Loaded t;
    t.m->setMixer("EQLow", 1, 0.25f);
    t.m->setMixer("Gain", 1, 0.75f);
    t.m->setMixer("Sparkle", 1, 0.5f);  // recorded, nothing sent
    t.m->setTempo(1, 0.5);
    EXPECT_EQ(t.deck().mixer.at("Sparkle"), 0.5f);
    ASSERT_EQ(t.h.engine->sent.size(), 3u);
    EXPECT_EQ(t.h.engine->sent[0].kind, CommandKind::eq);
    EXPECT_EQ(t.h.engine->sent[1].kind, CommandKind::gain);
    EXPECT_EQ(t.h.engine->sent[2].kind, CommandKind::tempo);
    EXPECT_DOUBLE_EQ(t.m->tempo(1), 0.5);

    t.m->refresh();  // the display takes the 300-second snapshot
    t.h.engine->sent.clear();
    t.m->seek(1, 0.5);
    t.m->seek(2, 0.5);  // no track: nothing
    ASSERT_EQ(t.h.engine->sent.size(), 1u);
    EXPECT_DOUBLE_EQ(t.h.engine->sent[0].p.deckDouble.value, 150);
}

TEST(Mixer, RememberedChangesRecordWhatFunctionsAlreadyDid) {
    Harness h;
    AppModel& m = h.start();
    h.engine->sent.clear();
    AppFunctionChange tempo;
    tempo.kind = AppFunctionChange::Kind::tempo;
    tempo.deck = 2;
    tempo.position = -0.25;
    m.remember(tempo);
    EXPECT_DOUBLE_EQ(m.tempo(2), -0.25);
    EXPECT_TRUE(h.engine->sent.empty());  // the function already moved the engine

    AppFunctionChange assign;
    assign.kind = AppFunctionChange::Kind::crossfaderAssign;
    assign.deck = 9;  // outside the list: ignored
    m.remember(assign);
    assign.deck = 3;
    assign.side = 1;
    m.remember(assign);
    EXPECT_EQ(m.crossfaderAssign()[2], 1);

    AppFunctionChange curve;
    curve.kind = AppFunctionChange::Kind::crossfaderCurve;
    curve.curve = m.mixerSettings().crossfaderCurve;  // unchanged: nothing stored or sent
    h.engine->sent.clear();
    m.remember(curve);
    EXPECT_EQ(h.engine->count(CommandKind::mixerSettings, 0), 0u);
    curve.curve = 0.75f;
    m.remember(curve);
    EXPECT_FLOAT_EQ(m.mixerSettings().crossfaderCurve, 0.75f);
    EXPECT_EQ(h.engine->count(CommandKind::mixerSettings, 0), 1u);
}

TEST(BrowserFit, StepsThroughTheLevelsAndBackWhenThereIsRoom) {
    Harness h;
    AppModel& m = h.start();
    m.fitBrowser({0, 500, 800, 300});  // window height unknown: nothing
    EXPECT_EQ(m.fitLevel(), 0);
    m.setWindowHeight(800);
    m.setToolsHeight(600);
    // The bottom 8 points below the margin, sampler hidden: straight to level 2.
    m.fitBrowser({0, 530, 800, 270});
    EXPECT_EQ(m.fitLevel(), 2);
    m.fitBrowser({0, 530, 800, 270});  // still too low: level 3, capped
    EXPECT_EQ(m.fitLevel(), 3);
    ASSERT_TRUE(m.toolsMaxHeight());
    EXPECT_DOUBLE_EQ(*m.toolsMaxHeight(), 592);  // floor(600 - 8)
    // Plenty of room: the natural tools height fits again, so level 2 without a cap.
    m.fitBrowser({0, 300, 800, 492});
    EXPECT_EQ(m.fitLevel(), 2);
    EXPECT_FALSE(m.toolsMaxHeight());
    EXPECT_EQ(m.fitChanges(), 3);
}

TEST(BrowserFit, LevelThreeCapsAndLowerLevelsStepBackByTheMeasuredGain) {
    Harness h;
    AppModel& m = h.start();
    m.setWindowHeight(1000);
    m.setToolsHeight(600);
    m.setFitLevel(3);
    m.fitBrowser({0, 100, 800, 992});  // need 100
    EXPECT_DOUBLE_EQ(*m.toolsMaxHeight(), 500);
    m.fitBrowser({0, 100, 800, 1452});  // need 560: the cap stops at 110
    EXPECT_DOUBLE_EQ(*m.toolsMaxHeight(), 110);
    m.fitBrowser({0, 100, 800, 200});  // fits with 60 spare: the cap grows to floor(110 + 60 - 10)
    EXPECT_DOUBLE_EQ(*m.toolsMaxHeight(), 160);
    EXPECT_EQ(m.fitLevel(), 3);

    Harness h2;
    AppModel& n = h2.start();
    n.setWindowHeight(1000);
    n.setSamplerShown(true);
    n.fitBrowser({0, 900, 800, 150});  // too low, the sampler shown: level 1
    EXPECT_EQ(n.fitLevel(), 1);
    n.fitBrowser({0, 100, 800, 150});  // no gain measured yet: 150 - 60 is not room enough
    n.fitBrowser({0, 100, 800, 250});  // the step gained 100: 250 - 100 = 150 stays
    EXPECT_EQ(n.fitLevel(), 1);
    n.fitBrowser({0, 100, 800, 275});  // 175 > 170: back to level 0
    EXPECT_EQ(n.fitLevel(), 0);

    Harness h3;
    AppModel& o = h3.start();
    o.setWindowHeight(1000);
    o.setFitLevel(1);
    o.fitBrowser({0, 100, 800, 230});  // no gain known: 230 - 60 = 170, not enough
    EXPECT_EQ(o.fitLevel(), 1);
    o.fitBrowser({0, 100, 800, 231});
    EXPECT_EQ(o.fitLevel(), 0);
}

TEST(BrowserFit, TwoRisesWithinTheDelayStartOneRecheck) {
    Harness h;
    AppModel& m = h.start();
    m.setWindowHeight(800);
    m.setToolsHeight(600);
    m.setSamplerShown(true);
    m.fitBrowser({0, 700, 800, 200});
    m.fitBrowser({0, 700, 800, 200});
    EXPECT_EQ(m.fitLevel(), 2);
    h.clock.advance(0.25);  // one re-check with the last frame: level 3
    EXPECT_EQ(m.fitLevel(), 3);
    EXPECT_EQ(m.fitChanges(), 3);
}

TEST(ExportLayout, OnePlayerPausesTheOthersAndTwoPlayersRestoreTheKeptSync) {
    Harness h;
    h.start();
    DeckSnapshot playing;
    playing.playing = true;
    h.engine->snapshots = {{1, playing}, {2, playing}, {4, playing}};
    h.engine->sent.clear();
    h.exportScreen.setLayout(ExportLayout::onePlayer);
    // Outside EXPORT the players are left alone (the layout change only flattens the EQ).
    for (int d = 1; d <= 4; ++d) EXPECT_EQ(h.engine->count(CommandKind::playPause, d), 0u);
    EXPECT_EQ(h.engine->count(CommandKind::keyLock, 1), 0u);
    h.modes.setMode(AppMode::exportMode);
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 1), 0u);
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 2), 1u);
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 3), 0u);
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 4), 1u);

    ExportSyncKeep::save(1, true, h.defaults());
    h.engine->sent.clear();
    h.exportScreen.setLayout(ExportLayout::twoPlayer);
    EXPECT_EQ(h.engine->count(CommandKind::setSync, 1), 1u);
    EXPECT_EQ(h.engine->count(CommandKind::setSync, 2), 0u);  // already in its kept state
}

TEST(AutoBeatLoop, StepsSaveOnlyWhenNotLooping) {
    Harness h;
    {
        AutoBeatLoopStore s(h.defaults());
        EXPECT_EQ(s.beats(), (std::array<double, 4>{4, 4, 4, 4}));
        EXPECT_EQ(s.size(0), 4);
        EXPECT_TRUE(s.step(1, true, false));
        EXPECT_TRUE(s.step(2, false, true));
        EXPECT_EQ(s.size(2), 2);
        EXPECT_FALSE(s.step(5, true, false));
    }
    AutoBeatLoopStore again(h.defaults());
    EXPECT_EQ(again.size(1), 8);
    EXPECT_EQ(again.size(2), 4);  // the step made while looping was not kept
    while (again.step(3, true, false)) {
    }
    EXPECT_EQ(again.size(3), 512);
    EXPECT_FALSE(again.step(3, true, false));
}

TEST(App17, TimeModesLoadFromEitherKeyAndPersist) {
    Harness h;
    {
        App17Model fresh(h.defaults());
        EXPECT_EQ(fresh.timeMode(), (std::array<int, 4>{0, 0, 0, 0}));
        EXPECT_TRUE(fresh.applyOnDevices());
        EXPECT_TRUE(fresh.elapsedLarge(0) && fresh.elapsedLarge(5));
    }
    h.defaults().set("deckTimeMode", DefaultsArray{int64_t(1), int64_t(0), int64_t(5), int64_t(1)});
    EXPECT_EQ(App17Model(h.defaults()).timeMode(), (std::array<int, 4>{0, 1, 1, 0}));
    h.defaults().set("deckTimeModeCrateline", DefaultsArray{int64_t(1), int64_t(2), int64_t(0), int64_t(1)});
    App17Model hub(h.defaults());
    EXPECT_EQ(hub.timeMode(), (std::array<int, 4>{1, 0, 0, 1}));
    h.defaults().set("deckTimeModeCrateline", DefaultsArray{int64_t(1), int64_t(1), int64_t(1)});
    EXPECT_EQ(App17Model(h.defaults()).timeMode(), (std::array<int, 4>{0, 1, 1, 0}));  // three entries: the old key

    EXPECT_TRUE(hub.perform("TimeMode", 2, true, 1));
    EXPECT_FALSE(hub.elapsedLarge(2));
    EXPECT_EQ(App17Model(h.defaults()).timeMode(), (std::array<int, 4>{1, 1, 0, 1}));
}

}  // namespace cue_pad_test
