// Colour routing of the deck channels, the bus colour knob law and the smart colour presets
// with their deck parts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/fx/color_routing.h"
#include "audio/fx/smart_cfx.h"
#include "platform/realtime.h"
#include "support/synth.h"

namespace sorvane {
namespace color_routing_test {
namespace {

constexpr double kRate = 48000;

TEST(ColorRouting, SeedingSettingAndReadingChannels) {
    ColorFXRouting r;
    r.singleType = ColorEffect::space;
    r.singleOn = false;
    r.seedChannels(4);
    ColorFXState s = r.state();
    s.multi = true;
    for (int d = 1; d <= 4; ++d) {
        EXPECT_EQ(s.type(d), ColorEffect::space) << d;
        EXPECT_FALSE(s.isOn(d)) << d;
    }
    EXPECT_TRUE(s.isOn(5));  // never seeded
    // The second seeding copies the on bits only.
    r.singleType = ColorEffect::jet;
    r.singleOn = true;
    r.seedChannels(4);
    s = r.state();
    s.multi = true;
    EXPECT_EQ(s.type(1), ColorEffect::space);
    EXPECT_TRUE(s.isOn(1));

    ColorFXRouting fresh;
    fresh.setType(ColorEffect::pitch, 1);  // deck 2
    EXPECT_EQ((fresh.channelTypes >> 4) & 0xF, 4u);
    EXPECT_TRUE(fresh.channelsChosen);
    fresh.setType(ColorEffect::crush, 11);  // deck 12: sixteen fields exist
    fresh.setType(ColorEffect::crush, 16);  // no such channel
    fresh.setOn(false, 8);                  // the on mask has eight bits
    fresh.seedChannels(0);
    s = fresh.state();
    s.multi = true;
    EXPECT_EQ(s.type(12), ColorEffect::crush);
    EXPECT_EQ(s.isOn(12), s.singleOn);
    EXPECT_EQ(s.channelOnMask, 0xFF);
    s.channelTypes |= uint64_t(12) << 8;  // field 2 holds no valid effect
    EXPECT_EQ(s.type(3), ColorEffect::filter);
    s.multi = false;
    EXPECT_EQ(s.type(12), s.singleType);
}

TEST(BusColor, KnobSmoothingDeadZoneAndAmounts) {
    BusColorFX bus(kRate);
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    bus.knob = 1;
    const float smoothed[] = {0.7f, 0.82f, 0.892f, 0.9352f};
    const float amounts[] = {0.375f, 0.625f, 0.775f, 0.865f};
    for (int k = 0; k < 4; ++k) {
        // Off: the knob is still smoothed.
        bus.process(l.data(), r.data(), 64, ColorEffect::filter, false, 0.5f, 120);
        EXPECT_NEAR(bus.smoothed, smoothed[k], 1e-5) << k;
        EXPECT_NEAR(bus.amount(), amounts[k], 1e-4) << k;
    }
    EXPECT_FLOAT_EQ(l[10], 0.1f);

    BusColorFX centre(kRate);
    centre.knob = 0.51f;
    std::vector<float> x = test::sine(440, 0.1, kRate, 0.5);
    std::vector<float> y = x;
    for (size_t i = 0; i < x.size(); i += 256) {
        const int n = int(std::min<size_t>(256, x.size() - i));
        centre.process(x.data() + i, y.data() + i, n, ColorEffect::crush, true, 1, 120);
    }
    const auto ref = test::sine(440, 0.1, kRate, 0.5);
    EXPECT_EQ(x, ref);  // inside the dead zone the bus is untouched

    BusColorFX odd(kRate);
    odd.knob = NAN;
    odd.process(l.data(), r.data(), 64, ColorEffect::filter, true, NAN, 120);
    EXPECT_FLOAT_EQ(odd.smoothed, 0.5f);
}

TEST(BusColor, NonFiniteOutputBecomesSilence) {
    BusColorFX bus(kRate);
    bus.knob = 0;
    for (int k = 0; k < 30; ++k) {
        std::vector<float> l(64, 0.2f), r(64, 0.2f);
        realtime::RenderScope scope;
        bus.process(l.data(), r.data(), 64, ColorEffect::space, true, 0.5f, 120);
    }
    std::vector<float> l(64, INFINITY), r(64, NAN);
    bus.process(l.data(), r.data(), 64, ColorEffect::space, true, 0.5f, 120);
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(std::isfinite(l[i]));
        EXPECT_TRUE(std::isfinite(r[i]));
    }
}

TEST(SmartCFX, DeckPartsAndPresetTable) {
    using P = SmartCFXPreset;
    EXPECT_EQ(SmartCFX::rollBeats(P::noiseChopper, 0.09f), 0);
    EXPECT_EQ(SmartCFX::rollBeats(P::noiseChopper, 0.1f), 0.5);
    EXPECT_EQ(SmartCFX::rollBeats(P::noiseChopper, 0.4f), 0.25);
    EXPECT_EQ(SmartCFX::rollBeats(P::noiseChopper, 0.7f), 0.125);
    EXPECT_EQ(SmartCFX::rollBeats(P::twister, 1), 0);
    EXPECT_EQ(SmartCFX::keySemitones(P::cyberPitch, -0.15f), -1);
    EXPECT_EQ(SmartCFX::keySemitones(P::cyberPitch, 0.5f), 4);
    EXPECT_EQ(SmartCFX::keySemitones(P::cyberPitch, 1), 7);
    EXPECT_EQ(SmartCFX::keySemitones(P::cyberPitch, 0.09f), 0);
    EXPECT_EQ(SmartCFX::keySemitones(P::vaporize, 1), 0);
    EXPECT_EQ(SmartCFX::fromRaw(8), std::nullopt);
    EXPECT_STREQ(SmartCFX::name(P::noiseChopper), "NOISE CHOPPER");
    EXPECT_EQ(SmartCFX::unitID(P::reflectEcho), 5);
    EXPECT_EQ(SmartCFX::unitID(P::twister), 1);
}

TEST(SmartCFX, ChannelDrivesItsUnitsFromTheKnob) {
    SmartCFXChannel ch(kRate);
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    {
        realtime::RenderScope scope;
        ch.process(l.data(), r.data(), 256, SmartCFXPreset::mobiusEcho, -1, 120);
    }
    EXPECT_EQ(ch.firstForTesting().effect, BeatEffect::mobiusSaw);
    EXPECT_EQ(ch.firstForTesting().beatIndex, -8);  // 4 beats, reversed
    EXPECT_EQ(ch.secondForTesting().effect, BeatEffect::echo);
    EXPECT_EQ(ch.secondForTesting().beatIndex, 3);
    EXPECT_FLOAT_EQ(ch.secondForTesting().depth, 0.8f);

    SmartCFXChannel two(kRate);
    two.process(l.data(), r.data(), 256, SmartCFXPreset::reflectEcho, 0.5f, 120);
    EXPECT_TRUE(two.secondForTesting().on);
    two.process(l.data(), r.data(), 256, SmartCFXPreset::phantomEcho, 0.5f, 120);
    EXPECT_EQ(two.secondForTesting().effect, BeatEffect::delay);
    EXPECT_FALSE(two.secondForTesting().on);

    SmartCFXChannel vapor(kRate);
    vapor.process(l.data(), r.data(), 256, SmartCFXPreset::vaporize, 1, 120);
    EXPECT_EQ(vapor.firstForTesting().effect, BeatEffect::reverb);
    EXPECT_FLOAT_EQ(vapor.firstForTesting().depth, 1);
}

TEST(SmartCFX, CentredKnobLeavesTheSignalAndLetsTailsRing) {
    SmartCFXChannel ch(kRate);
    auto x = test::sine(440, 0.5, kRate, 0.4);
    std::vector<float> l = x, r = x;
    for (size_t i = 0; i < l.size(); i += 256)
        ch.process(l.data() + i, r.data() + i, int(std::min<size_t>(256, l.size() - i)), SmartCFXPreset::phantomEcho,
                   0, 120);
    EXPECT_EQ(l, x);  // never started: untouched
    EXPECT_FALSE(ch.isActive());

    for (size_t i = 0; i < l.size(); i += 256)
        ch.process(l.data() + i, r.data() + i, int(std::min<size_t>(256, l.size() - i)), SmartCFXPreset::phantomEcho,
                   -0.3f, 120);
    std::vector<float> silent(256, 0), silentR(256, 0);
    ch.process(silent.data(), silentR.data(), 256, SmartCFXPreset::phantomEcho, 0, 120);
    EXPECT_FALSE(ch.firstForTesting().on);
    EXPECT_TRUE(ch.isActive());  // the echo tail rings out
    float peak = 0;
    for (float v : silent) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 1e-3f);
}

}  // namespace
}  // namespace color_routing_test
}  // namespace sorvane
