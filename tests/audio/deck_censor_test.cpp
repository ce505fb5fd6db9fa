#include "audio/deck/deck_censor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/deck/track_buffer.h"

namespace sorvane {
namespace deck_censor_test {
namespace {

constexpr double kRate = 48000;
constexpr double kBeat = 24000;  // 120 BPM

struct Censor : ::testing::Test {
    static inline Ref<TrackBuffer> flat, ramp;
    static void SetUpTestSuite() {
        std::vector<float> a(size_t(10 * kRate), 0.5f), b(size_t(10 * kRate));
        for (size_t i = 0; i < b.size(); ++i) b[i] = float(double(i) / 1e6);
        flat = TrackBuffer::copy("flat", "flat.wav", kRate, a.data(), a.data(), int64_t(a.size()));
        ramp = TrackBuffer::copy("ramp", "ramp.wav", kRate, b.data(), b.data(), int64_t(b.size()));
    }
    static void TearDownTestSuite() { flat = ramp = nullptr; }

    DeckVoice v{kRate, EngineTuning{}};
    void use(const Ref<TrackBuffer>& t) {
        v.attach(t.get());
        v.gridBPM = 120;
    }
    void TearDown() override { v.detach(); }

    // The output at a play head s frames into the section.
    float at(const DeckCensor::Live& live, double s) {
        v.position = live.in + s;
        float l, r;
        DeckCensor::read(v, v.position, l, r);
        DeckCensor::censored(v, live, l, r);
        EXPECT_EQ(l, r);
        return l;
    }
};

TEST_F(Censor, EchoStepsEveryHalfBeatAndFallsBySixTenths) {
    use(flat);
    const DeckCensor::Live live{true, 5 * kRate, 9 * kRate, DeckCensor::echo, kBeat};
    const double wet = 1 - std::pow(0.6, 8);  // 0.5 × 0.8 × (1 + 0.6 + ... + 0.6^7)
    EXPECT_FLOAT_EQ(at(live, 0), 0.5f);  // the crossfade starts dry
    EXPECT_NEAR(at(live, 64), 0.5 + (wet - 0.5) * 0.5, 1e-6);
    EXPECT_NEAR(at(live, 128), wet, 1e-6);
    EXPECT_NEAR(at(live, 11999), wet, 1e-6);
    EXPECT_NEAR(at(live, 12000), wet * 0.6, 1e-6);  // echo step 12000 frames
    EXPECT_NEAR(at(live, 24000), wet * 0.36, 1e-6);
    EXPECT_NEAR(at(live, 4 * kRate - 64), 0.5 + (wet * std::pow(0.6, 15) - 0.5) * 0.5, 1e-6);  // fading out
}

TEST_F(Censor, VinylBrakeTransAndReverseRoll) {
    use(flat);
    const DeckCensor::Live brake{true, kRate, 3 * kRate, DeckCensor::vinylBrake, 0.75 * kBeat};
    EXPECT_NEAR(at(brake, 9000), 0.5, 1e-6);       // full level for the first three quarters
    EXPECT_NEAR(at(brake, 15750), 0.25, 1e-6);     // then down to silence
    EXPECT_NEAR(at(brake, 18000), 0.0, 1e-6);

    const DeckCensor::Live gate{true, kRate, 3 * kRate, DeckCensor::trans, 0.125 * kBeat};
    EXPECT_NEAR(at(gate, 3000 + 1000), 0.5, 1e-6);
    EXPECT_NEAR(at(gate, 3000 + 1470), 0.25, 1e-6);  // falling edge
    EXPECT_NEAR(at(gate, 3000 + 2000), 0.0, 1e-6);
    EXPECT_NEAR(at(gate, 3000 + 2970), 0.25, 1e-6);  // rising edge

    use(ramp);  // sample value = frame / 10^6
    const DeckCensor::Live roll{true, kRate, 3 * kRate, DeckCensor::revRoll, kBeat};
    EXPECT_NEAR(at(roll, 1000), (kRate - 1001) / 1e6, 1e-6);  // the beat before the IN, backwards
    EXPECT_NEAR(at(roll, kBeat + 1000), (kRate - 1001) / 1e6, 1e-6);  // again each beat
}

TEST_F(Censor, TheFirstSectionTheBlockTouchesGoesLive) {
    use(flat);
    double starts[] = {55100, 50000, 100000}, ends[] = {56000, 55100, 110000};
    int effects[] = {DeckCensor::echo, DeckCensor::trans, DeckCensor::vinylBrake}, beats[] = {0, 1, 4};
    const DeckCensor::SectionsView view{starts, ends, effects, beats, 3};
    v.position = 55000;
    auto live = DeckCensor::prepare(v, view, true, 1.0, 256);
    EXPECT_TRUE(live.live);
    EXPECT_EQ(live.in, 55100);  // first in store order, though the play head is in the second
    effects[0] = DeckCensor::trans;
    starts[0] = 57000;
    ends[0] = 58000;
    live = DeckCensor::prepare(v, view, true, 1.0, 256);
    EXPECT_EQ(live.in, 50000);
    EXPECT_DOUBLE_EQ(live.param, 0.25 * kBeat);
    v.position = 105000;
    EXPECT_DOUBLE_EQ(DeckCensor::prepare(v, view, true, 1.0, 256).param, 0.75 * kBeat);
    v.gridBPM = 0;
    EXPECT_DOUBLE_EQ(DeckCensor::prepare(v, view, true, 1.0, 256).param, 0.75 * 0.5 * kRate);

    EXPECT_FALSE(DeckCensor::prepare(v, view, false, 1.0, 256).live);
    EXPECT_FALSE(DeckCensor::prepare(v, view, true, 0.0, 256).live);
    v.reverse = true;
    EXPECT_FALSE(DeckCensor::prepare(v, view, true, 1.0, 256).live);

    struct {
        int effect, step;
        double beats;
    } steps[] = {{DeckCensor::trans, 0, 0.125}, {DeckCensor::trans, 9, 0.25}, {DeckCensor::vinylBrake, 0, 0.0625},
                 {DeckCensor::vinylBrake, 3, 0.5},  {DeckCensor::vinylBrake, 4, 0.75}, {DeckCensor::vinylBrake, 5, 1},
                 {DeckCensor::vinylBrake, 10, 32},  {DeckCensor::vinylBrake, 99, 32}, {DeckCensor::echo, 3, 1},
                 {DeckCensor::revRoll, 0, 1}};
    for (auto s : steps) EXPECT_EQ(DeckCensor::effectBeats(s.effect, s.step), s.beats) << s.effect << " " << s.step;
}

}  // namespace
}  // namespace deck_censor_test
}  // namespace sorvane
