// The mix by measurement: EQ kill and isolator on a deck, crossfader law, mute ramp, master cue,
// booth mono, mono master, limiter, and external-mixer and mono-split routing on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include "audio/dsp/crateline_eq.h"
#include "audio/output/device_output.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "platform/audio_backend.h"

namespace sorvane {
namespace engine_mix_test {
namespace {

constexpr double kRate = 48000;
const float kL = float(std::pow(10.0, -9.0 / 20.0));

struct Mix {
    MixEngine engine{kRate, 4};
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(6);
    void render(int frames, int channels = 6) {
        std::vector<std::vector<float>> buf(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
        std::vector<float*> ptr;
        for (auto& b : buf) ptr.push_back(b.data());
        for (int done = 0; done < frames; done += 256) {
            std::vector<float*> at;
            for (auto* p : ptr) at.push_back(p + done);
            engine.render(std::min(256, frames - done), at.data(), channels, nullptr);
        }
        for (int c = 0; c < channels; ++c) out[size_t(c)].insert(out[size_t(c)].end(), buf[size_t(c)].begin(), buf[size_t(c)].end());
    }
    void play(int deck, Ref<TrackBuffer> track, int side = 0) {
        engine.load(track, deck);
        engine.send(EngineCommand::crossfaderAssign(deck, side));
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, deck));
    }
    float peak(int c, size_t from, size_t to) const { return test::peakOf(out[size_t(c)], from, to); }
};

TEST(EngineMix, ChannelFaderCurvesAndTheirRounding) {
    const float* t = MixerSettings::channelFaderTables();
    // Fader positions that land exactly halfway between two table entries read the upper one.
    int halfwayChecks = 0, wrong = 0;
    for (int k = 0; k + 1 < 1024; k += 2) {
        const float t0 = (float(k) + 0.5f) / 1023.0f;
        for (float f : {t0, std::nextafter(t0, 0.0f), std::nextafter(t0, 1.0f)}) {
            if (f * 1023.0f != float(k) + 0.5f) continue;
            for (int curve = 0; curve <= 2; ++curve) {
                if (t[curve * 1024 + k] == t[curve * 1024 + k + 1]) continue;
                wrong += MixEngine::channelFaderGain(t, curve, f) != t[curve * 1024 + k + 1];
                ++halfwayChecks;
            }
            break;
        }
    }
    EXPECT_GT(halfwayChecks, 0);
    EXPECT_EQ(wrong, 0) << "of " << halfwayChecks << " halfway positions";
    for (int curve = 0; curve <= 2; ++curve)
        EXPECT_EQ(MixEngine::channelFaderGain(t, curve, 1.0f), t[curve * 1024 + 1023]) << curve;
    // The smart fader's curve: flat from 0.672, exponential down to 0.328, cubic below.
    EXPECT_EQ(MixEngine::channelFaderGain(t, 3, 0.672f), 1.0f);
    EXPECT_NEAR(MixEngine::channelFaderGain(t, 3, 0.5f), std::exp(-0.172 * 4.2023), 1e-5);
    EXPECT_NEAR(MixEngine::channelFaderGain(t, 3, 0.164f), 0.2357 / 8, 1e-6);
    EXPECT_EQ(MixEngine::channelFaderGain(t, 4, 0.3f), 0.3f);
}

TEST(EngineMix, BoothTurnsMonoOverAThreePointThreeMillisecondRamp) {
    // 25000 Hz x 3.3 ms is 82.5 samples: the ramp takes 83, the halfway case rounded up.
    for (const auto& [rate, rampSamples] : {std::pair{25000.0, 83}, std::pair{48000.0, 158}}) {
        MixEngine engine(rate, 4);
        const size_t n = static_cast<size_t>(rate);
        std::vector<float> left(n), right(n, 0.0f);
        for (size_t i = 0; i < left.size(); ++i) left[i] = 0.5f * float(std::sin(0.01 * double(i)) + 1.5);
        engine.load(TrackBuffer::copy("l", "l.wav", rate, left.data(), right.data(), int64_t(left.size())), 1);
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        std::vector<std::vector<float>> buf(6, std::vector<float>(512));
        float* ch[6];
        for (int c = 0; c < 6; ++c) ch[c] = buf[size_t(c)].data();
        engine.render(512, ch, 6, nullptr);
        engine.send(EngineCommand::booth(BoothSettings{true, false}));
        engine.render(512, ch, 6, nullptr);
        int firstMono = -1;
        for (int i = 0; i < 512 && firstMono < 0; ++i)
            if (buf[4][size_t(i)] == buf[5][size_t(i)] && buf[4][size_t(i)] != 0) firstMono = i;
        EXPECT_EQ(firstMono, rampSamples - 1) << rate;
        EXPECT_GT(buf[4][0], buf[5][0]) << rate;  // still mostly the left side as the ramp begins
    }
}

TEST(EngineMix, EqKillAndIsolatorCutTheBand) {
    Mix m;
    m.play(1, test::sineTrack(60, 3, kRate));
    m.engine.send(EngineCommand::eq(1, 0, 0));  // low fully cut
    m.render(48000);
    const double db = 20 * std::log10(m.peak(0, 36000, 48000) / (0.5 * kL));
    // The deck's EQ is the channel EQ of the laws: the same cut as its probe measures.
    EXPECT_NEAR(db, CratelineEQProbe::gainDB(60, true, 0.5, 0.5, 0, kRate, 1), 0.3);
    EXPECT_LT(db, -20);
    MixerSettings iso;
    iso.isolator = true;
    m.engine.send(EngineCommand::mixerSettings(iso));
    m.render(24000);
    EXPECT_LT(m.peak(0, 60000, 72000), 0.02 * 0.5 * kL);  // isolator low knob 0 kills the band
    m.engine.send(EngineCommand::eq(1, 0, 0.5f));
    m.render(24000);
    EXPECT_NEAR(m.peak(0, 84000, 96000), 0.5 * kL, 0.01);
}

TEST(EngineMix, CrossfaderCurveAndMute) {
    Mix m;
    MixerSettings linear;
    linear.crossfaderCurve = 0;
    m.engine.send(EngineCommand::mixerSettings(linear));
    m.play(1, test::sineTrack(440, 4, kRate), -1);
    m.engine.send(EngineCommand::crossfader(0.75f));
    m.render(48000);  // the smoothed crossfader settles
    EXPECT_NEAR(m.peak(0, 36000, 48000), 0.25 * 0.5 * kL, 0.002);
    EXPECT_NEAR(m.engine.snapshot(1).peak, 0.25 * 0.5 * kL, 0.005);  // the channel meter is post-fader
    EXPECT_NEAR(m.engine.snapshot(1).prePeak, 0.5 * kL, 0.005);
    m.engine.send(EngineCommand::mute(1, true));
    m.render(256);
    EXPECT_TRUE(m.engine.deckMuted(1));
    EXPECT_LT(std::fabs(m.out[0].back()), 0.01f);  // faded to silence over that one block
    m.render(256);
    EXPECT_EQ(m.peak(0, 48256, 48512), 0.0f);
}

TEST(EngineMix, MasterCueMonoBoothAndLimiter) {
    Mix m;
    m.play(1, test::sineTrack(440, 4, kRate));
    m.engine.send(EngineCommand::headphoneMix(0, 1));  // headphones: cue bus only
    m.render(9600);
    EXPECT_EQ(m.peak(2, 4800, 9600), 0.0f);  // nothing cued
    m.engine.send(EngineCommand::masterCue(true));
    m.render(9600);
    EXPECT_TRUE(m.engine.masterCueOn());
    EXPECT_NEAR(m.peak(2, 14400, 19200), 0.5 * kL, 0.002);

    // Booth to mono: left and right become their mean over a 3.3 ms ramp.
    Mix b;
    const size_t n = size_t(kRate);
    std::vector<float> l(n), r(n, 0.0f);
    for (size_t i = 0; i < n; ++i) l[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 300 * double(i) / kRate));
    b.play(1, TrackBuffer::copy("lr", "lr.wav", kRate, l.data(), r.data(), int64_t(n)));
    b.engine.send(EngineCommand::booth({true, false}));
    b.render(9600);
    EXPECT_NEAR(b.peak(4, 4800, 9600), 0.25 * kL, 0.002);
    EXPECT_NEAR(b.peak(5, 4800, 9600), 0.25 * kL, 0.002);
    EXPECT_NEAR(b.peak(1, 4800, 9600), 0.0, 1e-6);  // the master stays stereo

    // A loud master is held under full scale by the limiter; without it, clipped.
    Mix loud;
    MixerSettings hot;
    hot.outputLevelDB = 0;
    loud.engine.send(EngineCommand::mixerSettings(hot));
    loud.play(1, test::sineTrack(440, 4, kRate, 0.9f));
    loud.play(2, test::sineTrack(440, 4, kRate, 0.9f));
    loud.render(48000);
    EXPECT_LE(loud.peak(0, 0, 48000), 1.0f);
    EXPECT_LT(loud.peak(0, 36000, 48000), 1.0f);
    EXPECT_NEAR(loud.engine.masterPeak(), 1.0f, 1e-6);
}

TEST(DeviceRouting, ExternalPairsAndMonoSplit) {
    auto engine = std::make_shared<MixEngine>(kRate, 4);
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "ext";
    d.name = "KMX-V10";
    d.outputChannels = 12;
    d.rateRanges = {{48000, 48000}};
    backend.addDevice(d);
    auto out = DeviceOutput::create(backend, DeviceOutput::outputDevices(backend)[0], engine, 256).value();
    OutputRouting ext;
    ext.external = true;
    ext.applyExternalDefaults("KMX-V10", 12);  // deck 1 on channels 4 and 5
    out->setRouting(ext);
    ASSERT_TRUE(out->start().ok());
    engine->load(test::sineTrack(440, 2, kRate), 1);
    engine->send(EngineCommand::deckFloat(CommandKind::fader, 1, 0));  // the pair is before the fader
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(backend.pump(240));
    EXPECT_NEAR(test::peakOf(backend.captured[4], 2400, 4800), 0.5 * kL, 0.002);
    EXPECT_EQ(test::peakOf(backend.captured[0], 0, 4800), 0.0f);  // no master bus in this mode

    auto engine2 = std::make_shared<MixEngine>(kRate, 4);
    TestAudioBackend mono;
    AudioDeviceDescription two;
    two.key = "two";
    two.name = "Two";
    two.outputChannels = 2;
    mono.addDevice(two);
    auto out2 = DeviceOutput::create(mono, DeviceOutput::outputDevices(mono)[0], engine2, 256).value();
    out2->setRouting(OutputRouting::monoSplitFor(2));
    ASSERT_TRUE(out2->start().ok());
    const size_t n = size_t(kRate);
    std::vector<float> l(n, 0.25f), r(n, 0.25f);
    engine2->load(TrackBuffer::copy("dc", "dc.wav", kRate, l.data(), r.data(), int64_t(n)), 1);
    engine2->send(EngineCommand::crossfaderAssign(1, 0));
    engine2->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    ASSERT_TRUE(mono.pump(4800));
    EXPECT_NEAR(mono.captured[0][4000], 2 * 0.25f * kL, 1e-4);  // master left + right on channel 0
}

}  // namespace
}  // namespace engine_mix_test
}  // namespace sorvane

namespace sorvane {
namespace engine_mix_test {
namespace {

TEST(EngineMix, MetronomeClicksFollowThePreviewOutput) {
    // The clicks go where the pre-listen plays: the headphones unless the preview was sent to the
    // master; the metronome's own headphones setting is kept and published but does not route.
    struct Case {
        std::optional<bool> previewToHeadphones;  // none: the engine's default
        bool metronomeHeadphones;
        int channels;
        bool onCue;
    } cases[] = {
        {std::nullopt, false, 6, true},  // by default the audience does not hear the clicks
        {std::nullopt, true, 6, true},
        {true, false, 6, true},
        {false, true, 6, false},
        {false, false, 6, false},
        {true, true, 2, false},  // a two-channel device has only the master
    };
    for (const auto& c : cases) {
        Mix m;
        const size_t n = size_t(4 * kRate);
        std::vector<float> quiet(n, 0.0f);
        m.play(1, TrackBuffer::copy("q", "q.wav", kRate, quiet.data(), quiet.data(), int64_t(n)));
        m.engine.send(EngineCommand::setGrid(1, 120, 0.1, 0.1));
        m.engine.send(EngineCommand::deckFloat(CommandKind::fader, 1, 0));  // clicks are not faded
        m.engine.send(EngineCommand::metronomeLevel(1, 3));
        m.engine.send(EngineCommand::metronome(0.5f, 0, c.metronomeHeadphones));
        if (c.previewToHeadphones) m.engine.previewControl(PreviewControlKind::toHeadphones, 0, *c.previewToHeadphones);
        m.render(int(kRate), c.channels);
        EXPECT_EQ(m.engine.metronomeSettings().headphones, c.metronomeHeadphones);
        EXPECT_FLOAT_EQ(m.engine.metronomeSettings().volume, 0.5f);
        const float master = m.peak(0, 0, size_t(kRate));
        const float cue = c.channels >= 4 ? m.peak(2, 0, size_t(kRate)) : 0.0f;
        if (c.onCue) {
            EXPECT_EQ(master, 0.0f) << c.channels;
            EXPECT_GT(cue, 0.01f);
        } else {
            EXPECT_GT(master, 0.01f) << c.channels;
            EXPECT_EQ(cue, 0.0f);  // headphones mix 0: cue only, nothing cued
        }
    }
}

}  // namespace
}  // namespace engine_mix_test
}  // namespace sorvane
