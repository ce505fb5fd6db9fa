// The slide effect units' choices survive a restart: their three effects (saved with the other
// effects when they change) and their sampler switches (saved when switched, here or on the
// controller).
#include <gtest/gtest.h>

#include <string>

#include "model/model_harness.h"

namespace slide_fx_memory_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

std::vector<std::string> slideCommands(const RecordingEngine& e, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < e.sent.size(); ++i) {
        const EngineCommand& c = e.sent[i];
        if (c.kind != CommandKind::effect || c.p.effect.sub != uint8_t(EffectKind::slideFx)) continue;
        const auto& a = c.p.effect;
        const std::string unit = std::to_string(a.unit);
        if (a.control == uint8_t(SlideFxControl::Kind::effects))
            out.push_back(unit + " effects " + std::to_string(a.a) + " " + std::to_string(a.b) + " " + std::to_string(a.c));
        else if (a.control == uint8_t(SlideFxControl::Kind::sampler))
            out.push_back(unit + (a.flag ? " sampler on" : " sampler off"));
        else
            out.push_back(unit + " other");
    }
    return out;
}

DefaultsArray ints(std::initializer_list<int64_t> values) {
    DefaultsArray a;
    for (int64_t v : values) a.emplace_back(v);
    return a;
}

TEST(SlideFxMemory, RestoreSendsWholeEffectListsAndTheSamplerSwitchesThatWereOn) {
    Harness h;
    h.defaults().set("slideFx", DefaultsArray{ints({4, 5, 6}), ints({1, 2})});
    h.defaults().set("slideFxSampler", DefaultsArray{false, true});
    h.start();
    EXPECT_EQ(slideCommands(*h.engine), (std::vector<std::string>{"1 effects 4 5 6", "2 sampler on"}));
}

TEST(SlideFxMemory, DamagedStoredValuesSendNothing) {
    Harness h;
    h.defaults().set("slideFx", DefaultsArray{ints({4, 5, 6}), DefaultsArray{int64_t(1), "two", int64_t(3)}});
    h.defaults().set("slideFxSampler", DefaultsArray{true, int64_t(1)});
    h.start();
    EXPECT_TRUE(slideCommands(*h.engine).empty());
}

TEST(SlideFxMemory, ChangedEffectsAreSavedWithThePeriodicEffectsSave) {
    Harness h;
    AppModel& m = h.start();
    SlideFxState changed;
    changed.effect1 = SlideFxEffect(7);
    h.engine->slide[2] = changed;
    for (int i = 0; i < 120; ++i) m.refresh();
    const auto stored = h.defaults().arrayValue("slideFx");
    ASSERT_TRUE(stored);
    const SlideFxState plain;
    EXPECT_EQ(*stored, (DefaultsArray{ints({int64_t(plain.effect0), int64_t(plain.effect1), int64_t(plain.effect2)}),
                                      ints({int64_t(plain.effect0), 7, int64_t(plain.effect2)})}));
    // A restart sends them back.
    h.restart();
    EXPECT_EQ(slideCommands(*h.engine)[1], "2 effects " + std::to_string(int(plain.effect0)) + " 7 " +
                                               std::to_string(int(plain.effect2)));
}

TEST(SlideFxMemory, SamplerSwitchSendsAndStoresOnlyUnitsOneAndTwo) {
    Harness h;
    AppModel& m = h.start();
    h.defaults().set("slideFxSampler", DefaultsArray{true});
    const size_t before = h.engine->sent.size();
    m.slideFxSampler(3, true);
    EXPECT_EQ(h.engine->sent.size(), before);
    EXPECT_EQ(h.defaults().arrayValue("slideFxSampler"), (DefaultsArray{true}));
    m.slideFxSampler(2, true);
    EXPECT_EQ(slideCommands(*h.engine, before), std::vector<std::string>{"2 sampler on"});
    EXPECT_EQ(h.defaults().arrayValue("slideFxSampler"), (DefaultsArray{true, true}));
}

TEST(SlideFxMemory, ASamplerSwitchSeenOnTheEngineIsStoredOnThatTick) {
    Harness h;
    AppModel& m = h.start();
    m.refresh();
    EXPECT_FALSE(h.defaults().arrayValue("slideFxSampler"));
    SlideFxState on;
    on.sampler = true;
    h.engine->slide[1] = on;
    m.refresh();
    EXPECT_EQ(h.defaults().arrayValue("slideFxSampler"), (DefaultsArray{true, false}));
    EXPECT_TRUE(m.fxFeed().slide()[0].sampler);
    // Another change of the unit that keeps the switches stores nothing new.
    h.defaults().remove("slideFxSampler");
    on.touching = true;
    h.engine->slide[1] = on;
    m.refresh();
    EXPECT_FALSE(h.defaults().arrayValue("slideFxSampler"));
}

}  // namespace
}  // namespace slide_fx_memory_test
