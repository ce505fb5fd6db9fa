// A change of application mode stops the decks; entering EXPORT, and every EXPORT layout change,
// also brings decks 1 and 2 back to a flat EQ.
#include <gtest/gtest.h>

#include <string>

#include "model/model_harness.h"

namespace mode_change_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

// The deck commands of interest, in a readable form.
std::vector<std::string> deckCommands(const RecordingEngine& e, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < e.sent.size(); ++i) {
        const EngineCommand& c = e.sent[i];
        const std::string d = std::to_string(c.deck());
        switch (c.kind) {
        case CommandKind::playPause: out.push_back("play " + d); break;
        case CommandKind::reloopExit: out.push_back("reloopExit " + d); break;
        case CommandKind::reverse: out.push_back("reverse " + d + (c.p.deckBool.on ? " on" : " off")); break;
        case CommandKind::slip: out.push_back("slip " + d + (c.p.deckBool.on ? " on" : " off")); break;
        case CommandKind::bandOff:
            out.push_back("bandOff " + d + " " + std::to_string(c.p.deckSlot.slot) + (c.p.deckSlot.flag ? " off" : " on"));
            break;
        case CommandKind::eq:
            out.push_back("eq " + d + " " + std::to_string(c.p.deckSlotFloat.slot) + " " +
                          std::to_string(c.p.deckSlotFloat.value));
            break;
        default: break;
        }
    }
    return out;
}

DeckSnapshot loaded(bool playing = false) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    return s;
}

TEST(ModeChange, EnteringExportStopsEveryDeckAndFlattensDecksOneAndTwo) {
    Harness h;
    AppModel& m = h.start();
    DeckSnapshot busy = loaded(true);
    busy.loopActive = true;
    busy.reverse = true;
    busy.slip = true;
    h.engine->snapshots[1] = busy;
    DeckSnapshot cut = loaded();
    cut.bandOffMask = 1;  // the low band of deck 2 is cut
    h.engine->snapshots[2] = cut;
    DeckSnapshot empty;
    empty.playing = true;  // an empty deck gets nothing, whatever it reports
    h.engine->snapshots[3] = empty;
    h.engine->snapshots[4] = loaded(true);
    m.refresh();
    const size_t before = h.engine->sent.size();
    h.modes.setMode(AppMode::exportMode);
    const std::vector<std::string> want{
        "play 1",       "reloopExit 1", "reverse 1 off", "slip 1 off", "play 4",       "eq 1 2 0.500000",
        "eq 1 1 0.500000", "eq 1 0 0.500000", "eq 2 2 0.500000", "eq 2 1 0.500000", "bandOff 2 0 on", "eq 2 0 0.500000"};
    EXPECT_EQ(deckCommands(*h.engine, before), want);
    EXPECT_FLOAT_EQ(m.decks()[1].mixer.at("EQLow"), 0.5f);
}

TEST(ModeChange, LeavingExportStopsDecksWithoutTouchingTheEQ) {
    Harness h;
    h.modes.setMode(AppMode::exportMode);
    AppModel& m = h.start();
    // The mode at start is not a change.
    EXPECT_TRUE(deckCommands(*h.engine, 0).empty());
    h.engine->snapshots[2] = loaded(true);
    m.refresh();
    const size_t before = h.engine->sent.size();
    h.modes.setMode(AppMode::performance);
    EXPECT_EQ(deckCommands(*h.engine, before), std::vector<std::string>{"play 2"});
}

TEST(ModeChange, ExportLayoutChangeFlattensTheEQAgain) {
    Harness h;
    h.modes.setMode(AppMode::exportMode);
    AppModel& m = h.start();
    m.setMixer("EQHigh", 1, 0.9f);
    const size_t before = h.engine->sent.size();
    h.exportScreen.setLayout(h.exportScreen.layout() == ExportLayout::twoPlayer ? ExportLayout::onePlayer
                                                                                : ExportLayout::twoPlayer);
    const auto sent = deckCommands(*h.engine, before);
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0], "eq 1 2 0.500000");
    EXPECT_FLOAT_EQ(m.decks()[0].mixer.at("EQHigh"), 0.5f);
}

}  // namespace
}  // namespace mode_change_test
