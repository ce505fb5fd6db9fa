// Settings kept across runs by the refresh tick: each deck's quantize switch and the beat effect
// units' choices, restored at start and saved only when a saved value changes.
#include <gtest/gtest.h>

#include "model/model_harness.h"

namespace settings_memory_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

std::vector<EngineCommand> sentOf(const RecordingEngine& e, CommandKind kind) {
    std::vector<EngineCommand> out;
    for (const auto& c : e.sent)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void ticks(AppModel& m, int n) {
    for (int i = 0; i < n; ++i) m.refresh();
}

const DefaultsDictionary* savedUnit(Defaults& d, size_t unit) {
    auto fx = d.dictionaryValue("effects");
    if (!fx) return nullptr;
    const DefaultsArray* units = dictionaryEntry<DefaultsArray>(*fx, "units");
    if (!units || units->size() <= unit) return nullptr;
    static DefaultsDictionary copy;
    copy = std::get<DefaultsDictionary>((*units)[unit].v);
    return &copy;
}

TEST(QuantizeMemory, SavedFlagsGoToTheirDecksAndChangesAreKept) {
    Harness h;
    h.defaults().set("deckQuantizeCrateline", DefaultsArray{true, false});
    AppModel& m = h.start();
    const auto sent = sentOf(*h.engine, CommandKind::setQuantize);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].p.deckBool.deck, 1);
    EXPECT_TRUE(sent[0].p.deckBool.on);
    EXPECT_EQ(sent[1].p.deckBool.deck, 2);
    EXPECT_FALSE(sent[1].p.deckBool.on);
    // The first states seen (the engine may not show the sent flags yet) overwrite nothing.
    ticks(m, 1);
    EXPECT_EQ(DeckQuantizeMemory::saved(h.defaults()), (std::vector<bool>{true, false}));
    // Deck 3 switched off on the deck: saved, the other entries kept.
    DeckSnapshot s3 = h.engine->snapshot(3);
    s3.quantize = false;
    h.engine->snapshots[3] = s3;
    ticks(m, 1);
    EXPECT_EQ(DeckQuantizeMemory::saved(h.defaults()), (std::vector<bool>{true, false, false}));
}

TEST(QuantizeMemory, DamagedEntryEndsTheSavedList) {
    Harness h;
    h.defaults().set("deckQuantizeCrateline", DefaultsArray{false, "on", true});
    h.start();
    const auto sent = sentOf(*h.engine, CommandKind::setQuantize);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].p.deckBool.deck, 1);
}

TEST(EffectUnits, RestoreSendsTheSavedUnitsAndTheirModes) {
    Harness h;
    h.defaults().set("effects",
                     DefaultsDictionary{{"units", DefaultsArray{DefaultsDictionary{{"effectSingle", int64_t(3)},
                                                                                   {"effectMulti", int64_t(40)},
                                                                                   {"effect", int64_t(5)},
                                                                                   {"multi", int64_t(1)},
                                                                                   {"beat", int64_t(2)},
                                                                                   {"effect3", int64_t(7)}},
                                                                DefaultsDictionary{{"effect", int64_t(99)},
                                                                                   {"multiMode", int64_t(0)},
                                                                                   {"multi", int64_t(0)}}}}});
    h.start();
    std::vector<std::tuple<int, int, FxControl::Kind, int>> fx;  // unit, slot, kind, value
    for (const auto& c : h.engine->sent)
        if (c.kind == CommandKind::fx || c.kind == CommandKind::fxSlot)
            fx.emplace_back(c.p.fx.unit, c.p.fx.slot, c.p.fx.control.kind, c.p.fx.control.value);
    // Unit 1: effectMulti 40 names no effect, so "effect" and "multi" decide; unit 2's effect 99
    // is not sent.
    const std::vector<std::tuple<int, int, FxControl::Kind, int>> expected = {
        {1, 0, FxControl::Kind::selectMulti, 5}, {1, 0, FxControl::Kind::beat, 2}, {1, 3, FxControl::Kind::select, 7}};
    EXPECT_EQ(fx, expected);
    const auto modes = sentOf(*h.engine, CommandKind::fxMode);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].p.nested.deck, 1);
    EXPECT_TRUE(modes[0].p.nested.flag);  // "multi" 1
    EXPECT_EQ(modes[1].p.nested.deck, 2);
    EXPECT_TRUE(modes[1].p.nested.flag);  // neither saved: multi, the default
}

TEST(EffectUnits, SavedEveryThirtyTicksOnlyWhenASavedValueChanges) {
    Harness h;
    AppModel& m = h.start();
    FxState a, b;
    a.multi = b.multi = true;  // the modes start sent
    a.beatIndex = 3;
    h.engine->fx[1] = a;
    h.engine->fx[2] = b;
    ticks(m, 29);
    EXPECT_FALSE(savedUnit(h.defaults(), 0));
    ticks(m, 1);
    ASSERT_TRUE(savedUnit(h.defaults(), 0));
    EXPECT_EQ(*dictionaryEntry<int64_t>(*savedUnit(h.defaults(), 0), "beat"), 3);
    EXPECT_EQ(*dictionaryEntry<int64_t>(*savedUnit(h.defaults(), 0), "multiMode"), 1);
    EXPECT_EQ(m.fxFeed().fx()[0].beatIndex, 3);
    // Depth and on/off alone write nothing.
    h.defaults().remove("effects");
    a.depth = 0.9f;
    a.on = true;
    h.engine->fx[1] = a;
    ticks(m, 30);
    EXPECT_FALSE(savedUnit(h.defaults(), 0));
    a.beatIndex = 5;
    h.engine->fx[1] = a;
    ticks(m, 30);
    ASSERT_TRUE(savedUnit(h.defaults(), 0));
    EXPECT_EQ(*dictionaryEntry<int64_t>(*savedUnit(h.defaults(), 0), "beat"), 5);
}

TEST(EffectUnits, QuitSavesTheUnitsAsTheyAreNow) {
    Harness h;
    AppModel& m = h.start();
    FxState a, b;
    a.multi = b.multi = true;
    h.engine->fx[1] = a;
    h.engine->fx[2] = b;
    ticks(m, 30);
    a.beatIndex = 7;
    h.engine->fx[1] = a;
    m.shutdown();
    ASSERT_TRUE(savedUnit(h.defaults(), 0));
    EXPECT_EQ(*dictionaryEntry<int64_t>(*savedUnit(h.defaults(), 0), "beat"), 7);
}

TEST(EffectUnits, FirstSavesWaitForTheLaunchModes) {
    Harness h;
    AppModel& m = h.start();
    FxState single;  // the engine still shows single mode, not the multi mode sent at start
    h.engine->fx[1] = single;
    h.engine->fx[2] = single;
    ticks(m, 90);
    EXPECT_FALSE(savedUnit(h.defaults(), 0));
    ticks(m, 30);  // the fourth offer saves what the engine shows
    ASSERT_TRUE(savedUnit(h.defaults(), 1));
    EXPECT_EQ(*dictionaryEntry<int64_t>(*savedUnit(h.defaults(), 1), "multi"), 0);
}

}  // namespace
}  // namespace settings_memory_test
