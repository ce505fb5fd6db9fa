#include "audio/dsp/jog_cutter_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace jog_cutter_tables_test {
namespace {

JogCutterTable sound() {
    JogCutterTable t;
    t.scratchTimeMs = {0, 100, 100};
    t.scratchSpeed = {1, -100, 100};
    t.touchTimeMs = {0, 60000};
    t.touchFlags = {true, false};
    t.muteTimeMs = {-0.0};
    t.muteFlags = {true};
    return t;
}

TEST(JogCutterTable, ProblemsAreFoundInTheirOrder) {
    EXPECT_EQ(sound().problem(), std::nullopt);
    EXPECT_EQ(JogCutterTable{}.problem(), std::nullopt);
    struct Case {
        const char* name;
        void (*edit)(JogCutterTable&);
        const char* text;
    } cases[] = {
        {"count before range", [](JogCutterTable& t) { t.scratchSpeed.pop_back(); t.scratchTimeMs[0] = -5; },
         "scratch times 3 / speeds 2"},
        {"touch count", [](JogCutterTable& t) { t.touchFlags.push_back(true); }, "touch times / flags"},
        {"mute count", [](JogCutterTable& t) { t.muteFlags.clear(); }, "mute times / flags"},
        {"above 60000", [](JogCutterTable& t) { t.touchTimeMs[1] = 60000.5; }, "a time out of range"},
        {"negative", [](JogCutterTable& t) { t.muteTimeMs[0] = -0.001; }, "a time out of range"},
        {"not finite", [](JogCutterTable& t) { t.scratchTimeMs[2] = INFINITY; }, "a time out of range"},
        {"falling", [](JogCutterTable& t) { t.scratchTimeMs[2] = 99; }, "times not in order"},
        // The scratch list is finished (order fault) before the touch list's range fault.
        {"list by list", [](JogCutterTable& t) { t.scratchTimeMs[2] = 99; t.touchTimeMs[0] = -1; },
         "times not in order"},
        // Within one list the range check runs first.
        {"range before order", [](JogCutterTable& t) { t.scratchTimeMs[1] = 50; t.scratchTimeMs[2] = 70000; },
         "a time out of range"},
        {"speed", [](JogCutterTable& t) { t.scratchSpeed[2] = 100.1f; }, "a speed out of range"},
        {"speed nan", [](JogCutterTable& t) { t.scratchSpeed[0] = float(NAN); }, "a speed out of range"},
    };
    for (const auto& c : cases) {
        auto t = sound();
        c.edit(t);
        EXPECT_EQ(t.problem(), std::optional<std::string>(c.text)) << c.name;
    }
}

TEST(JogCutterBank, PacksTablesIntoDescriptors) {
    JogCutterTable a, b;
    a.scratchTimeMs = {0, 10};
    a.scratchSpeed = {1.5f, -2};
    a.touchTimeMs = {5};
    a.touchFlags = {true};
    b.muteTimeMs = {1, 2, 3};
    b.muteFlags = {true, false, true};
    auto bank = JogCutterBank::make({a, b});
    ASSERT_TRUE(bank);
    const auto& v = bank->view();
    ASSERT_EQ(v.tables, 2);
    const std::vector<int32_t> expect = {0, 2, 0, 2, 2, 1, 0, 1, 3, 0, 1, 0, 3, 0, 2, 0, 3, 0, 1, 0, 3, 3, 1, 3};
    EXPECT_EQ(std::vector<int32_t>(v.desc, v.desc + 24), expect);
    EXPECT_EQ(std::vector<double>(v.doubles, v.doubles + 6), (std::vector<double>{0, 10, 5, 1, 2, 3}));
    EXPECT_EQ(v.floats[1], -2.0f);
    EXPECT_EQ(std::vector<uint8_t>(v.flags, v.flags + 4), (std::vector<uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(v.field(1, JogCutterBankView::muteTime), 3);

    // The blocks outlive the bank.
    const double* doubles = v.doubles;
    bank.reset();
    EXPECT_EQ(doubles[5], 3.0);

    auto empty = JogCutterBank::make({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->tables(), 0);
    EXPECT_NE(empty->view().doubles, nullptr);

    std::vector<JogCutterTable> set(13, sound());
    EXPECT_TRUE(JogCutterBank::installable(set));
    set[4].scratchSpeed[0] = 101;
    EXPECT_FALSE(JogCutterBank::installable(set));
    EXPECT_FALSE(JogCutterBank::installable(std::vector<JogCutterTable>(12, sound())));
}

TEST(JogCutter, PatternTimesScaleWithTempo) {
    EXPECT_EQ(JogCutter::samples(500, 48000, 1.0 / 120), 24000);
    EXPECT_EQ(JogCutter::samples(500, 48000, 1.0 / 240), 12000);
    EXPECT_EQ(JogCutter::samples(NAN, 48000, 1.0 / 120), 0);
    EXPECT_EQ(JogCutter::samples(1e12, 48000, 1.0 / 120), 0);
}

TEST(JogCutter, TriggerTempo) {
    JogCutter c;
    JogCutterMaster none;
    EXPECT_EQ(c.triggerBPM(160, none), 80.0f);
    EXPECT_EQ(c.triggerBPM(149.9, none), 149.9f);
    EXPECT_EQ(c.triggerBPM(0, none), 120.0f);
    EXPECT_EQ(c.triggerBPM(NAN, none), 120.0f);
    JogCutterMaster m;
    m.exists = true;
    m.bpm = 150;
    EXPECT_EQ(c.triggerBPM(100, m), 75.0f);  // the master's tempo, at the threshold
    c.halveSpeed = false;
    EXPECT_EQ(c.triggerBPM(100, m), 150.0f);
}

TEST(JogCutter, StartWaitsForTheMastersNextBar) {
    JogCutterMaster m;
    m.exists = true;
    m.valid = true;
    m.position = 7.9;
    EXPECT_FALSE(JogCutter::startsNow(5.5, m));
    m.position = 8.0;
    EXPECT_TRUE(JogCutter::startsNow(5.5, m));
    m.position = 7.9;
    EXPECT_TRUE(JogCutter::startsNow(8.0, m));
    EXPECT_TRUE(JogCutter::startsNow(-INFINITY, m));
    m.isSelf = true;
    EXPECT_TRUE(JogCutter::startsNow(5.5, m));
    m.isSelf = false;
    m.valid = false;
    EXPECT_TRUE(JogCutter::startsNow(5.5, m));
    m.valid = true;
    m.position = INFINITY;
    EXPECT_TRUE(JogCutter::startsNow(5.5, m));
}

TEST(JogCutter, SpinAndIndexRules) {
    struct {
        double speed, normal;
        bool takes;
    } spins[] = {{-0.1, 1, true}, {0.5, 1, false}, {1.5, 1, true}, {0, -1, true}, {-0.5, -1, false}, {-2, -1, true}};
    for (auto s : spins) EXPECT_EQ(JogCutter::spinTakesOver(s.speed, s.normal), s.takes) << s.speed << " " << s.normal;
    struct {
        int64_t v;
        std::optional<int> i;
    } indices[] = {{12, 12}, {13, std::nullopt}, {112, 6}, {118, 12}, {119, std::nullopt}, {-1, std::nullopt}, {0, 0}};
    for (auto c : indices) EXPECT_EQ(JogCutter::index(c.v), c.i) << c.v;
}

TEST(JogCutterMaster, PlayHeadBeatRoundsUpToAMillisecond) {
    auto beatOf = [](double seconds) { return seconds * 2; };
    EXPECT_DOUBLE_EQ(JogCutterMaster::playHeadBeat(48001, 48000, beatOf), 2.002);
    EXPECT_EQ(JogCutterMaster::playHeadBeat(48001, 0, beatOf), 0);
    EXPECT_EQ(JogCutterMaster::playHeadBeat(NAN, 48000, beatOf), 0);
}

TEST(JogCutterAttenuator, RampsOpenAndClosedOverAMillisecond) {
    EXPECT_EQ(JogCutterAttenuator::lengthFor(48000), 48);
    EXPECT_EQ(JogCutterAttenuator::lengthFor(44100), 44);
    EXPECT_EQ(JogCutterAttenuator::lengthFor(NAN), 0);

    JogCutterAttenuator a;
    a.setRate(48000, false);
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(a.next(), 0.0f);  // at rest, closed
    a.block(false);
    for (int i = 0; i <= 46; ++i) ASSERT_FLOAT_EQ(a.next(), JogCutterAttenuator::gain(i, 48)) << i;
    EXPECT_EQ(JogCutterAttenuator::gain(0, 48), 0.0f);
    EXPECT_EQ(a.next(), 1.0f);  // the 48th sample
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(a.next(), 1.0f);

    // Closing runs back down to 0 and stays there.
    a.block(true);
    float previous = 1;
    for (int i = 0; i < 47; ++i) {
        float g = a.next();
        ASSERT_LE(g, previous);
        previous = g;
    }
    EXPECT_EQ(a.next(), 0.0f);
    EXPECT_EQ(a.next(), 0.0f);

    // The same rate again keeps the ramp; open starts fully open.
    JogCutterAttenuator b;
    b.setRate(48000, true);
    EXPECT_TRUE(b.isOpen());
    EXPECT_EQ(b.next(), 1.0f);
    JogCutterAttenuator tiny;
    tiny.setRate(1000, false);  // length 1: no ramp
    EXPECT_EQ(tiny.next(), 1.0f);
}

}  // namespace
}  // namespace jog_cutter_tables_test
}  // namespace sorvane
