// The microphone channel: known signals through the ring into the master, the talkover ducking,
// the feedback analysis and its notches, the booth send, and the whole road from a capture
// device through the engine to the output device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/input/live_ring.h"
#include "audio/input/mic_channel.h"
#include "audio/input/mic_input.h"
#include "audio/output/device_output.h"
#include "engine_support.h"
#include "platform/audio_backend.h"
#include "platform/realtime.h"

namespace sorvane {
namespace mic_channel_test {
namespace {

constexpr double kRate = 48000;

std::vector<float> sine(double hz, int frames, float amplitude) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) x[size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * hz * i / kRate));
    return x;
}

// Sines of several frequencies and a little noise: a signal any delay or gain error shows in.
std::vector<float> program(int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.05;
        const double t = i / kRate;
        x[size_t(i)] = float(0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 1375 * t) +
                             0.1 * std::sin(2 * std::numbers::pi * 6100 * t) + noise);
    }
    return x;
}

double snrDB(const std::vector<float>& want, const std::vector<float>& got, size_t from, size_t to, double gain) {
    double signal = 0, error = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = gain * want[i];
        signal += w * w;
        error += (got[i] - w) * (got[i] - w);
    }
    return 10 * std::log10(signal / std::max(error, 1e-30));
}

// A microphone channel fed block by block from a signal (mono or two microphones), with the
// music pair given per block.
struct Strip {
    MicChannel mic{kRate, 4096};
    LiveRing ring{2, 192000, 288, 2400};
    std::vector<float> outL, outR, boothL, boothR;
    static constexpr int block = 256;

    void send(MicControl c) { mic.apply(c); }
    // Runs `frames` frames; `music` (both sides) may be empty for silence.
    void run(const std::vector<float>& in1, const std::vector<float>& in2, const std::vector<float>& music,
             bool booth = false) {
        const int frames = int(in1.size());
        outL.assign(size_t(frames), 0);
        outR.assign(size_t(frames), 0);
        boothL.assign(size_t(frames), 0);
        boothR.assign(size_t(frames), 0);
        for (int o = 0; o < frames; o += block) {
            const int n = std::min(block, frames - o);
            const float* ch[2] = {in1.data() + o, (in2.empty() ? in1 : in2).data() + o};
            ring.write(ch, n);
            if (!music.empty())
                for (int i = 0; i < n; ++i) outL[size_t(o + i)] = outR[size_t(o + i)] = music[size_t(o + i)];
            realtime::RenderScope scope;
            mic.render(n, outL.data() + o, outR.data() + o, booth ? boothL.data() + o : nullptr,
                       booth ? boothR.data() + o : nullptr, ring, 0);
        }
    }
};

float peakOf(const std::vector<float>& x, size_t from, size_t to) { return test::peakOf(x, from, to); }

TEST(MicChannel, SineThroughAFlatChannelArrivesAtTheTrimLawsGain) {
    for (float level : {1.0f, 0.8f, 0.5f}) {
        Strip s;
        s.send(MicControl::of(MicControlKind::on, true));
        s.send(MicControl::of(MicControlKind::lowCut, false));
        s.send(MicControl::knob(MicControlKind::level, level));
        const auto in = sine(1000, int(kRate), 0.4f);
        s.run(in, {}, {});
        const float want = 0.4f * samplerTrim(level);
        EXPECT_NEAR(peakOf(s.outL, 24000, 48000), want, want * 1e-3) << level;
        EXPECT_NEAR(peakOf(s.outR, 24000, 48000), want, want * 1e-3) << level;
        // Written and read in blocks of 256, the ring delays by two blocks.
        std::vector<float> shifted(in.size(), 0);
        for (size_t i = 512; i < in.size(); ++i) shifted[i - 512] = s.outL[i];
        EXPECT_GT(snrDB(in, shifted, 24000, 47000, samplerTrim(level)), 60) << level;
    }
    EXPECT_NEAR(samplerTrim(0.8f), 0.64094, 1e-5);
}

TEST(MicChannel, MonoHearsOnlyTheFirstMicrophoneStereoSumsBoth) {
    const auto silent = std::vector<float>(size_t(kRate / 2), 0.0f);
    const auto voice = sine(700, int(kRate / 2), 0.2f);
    Strip mono;
    mono.send(MicControl::of(MicControlKind::on, true));
    mono.run(silent, voice, {});
    EXPECT_LT(peakOf(mono.outL, 0, mono.outL.size()), 1e-6f);

    Strip stereo;
    stereo.send(MicControl::of(MicControlKind::on, true));
    stereo.send(MicControl::number(MicControlKind::micCount, 2));
    stereo.run(voice, voice, {});
    EXPECT_NEAR(peakOf(stereo.outL, 12000, 24000), 0.4f, 0.01f);
    EXPECT_NEAR(peakOf(stereo.outR, 12000, 24000), 0.4f, 0.01f);
}

TEST(MicChannel, TalkoverLevelsSnapToTheirTable) {
    EXPECT_EQ(TalkoverLevel::nearest(-10), -12);
    EXPECT_EQ(TalkoverLevel::nearest(-9), -6);  // a tie goes to the less negative level
    EXPECT_EQ(TalkoverLevel::nearest(-100), -24);
    EXPECT_EQ(TalkoverLevel::nearest(std::nan("")), -18);
    EXPECT_EQ(TalkoverLevel::dB(4), -24);
    EXPECT_EQ(TalkoverLevel::dB(5), 0);
    EXPECT_EQ(micStartIndex(MicEffect::reverb), 3);
    EXPECT_EQ(micStartIndex(MicEffect::pitch), 5);
    EXPECT_EQ(micStartIndex(MicEffect::echo), 5);
}

TEST(MicChannel, TalkoverDucksTheMusicWhileTheDJTalks) {
    const int frames = int(kRate);
    const auto voice = sine(1000, frames, 0.3f);
    const auto music = sine(440, frames, 0.5f);
    Strip s;
    s.send(MicControl::of(MicControlKind::on, true));
    s.send(MicControl::of(MicControlKind::talkover, true));
    s.send(MicControl::number(MicControlKind::talkoverMode, int(TalkoverMode::normal)));
    s.send(MicControl::talkoverLevel(std::nan("")));  // ignored: stays at -18 dB
    // Music alone at first: nothing ducks.
    s.run(std::vector<float>(size_t(frames), 0.0f), {}, music);
    EXPECT_NEAR(peakOf(s.outL, 24000, 48000), 0.5f, 1e-4f);
    EXPECT_FALSE(s.mic.meter().talkingOver);
    // The voice: the music falls to -18 dB with a 12 ms time constant.
    s.run(voice, {}, music);
    EXPECT_NEAR(s.mic.duckForTesting(), 0.12589253, 1e-4);
    EXPECT_TRUE(s.mic.meter().talkingOver);
    // Voice stops: the music comes back with a 150 ms time constant.
    s.run(std::vector<float>(size_t(frames), 0.0f), {}, music);
    EXPECT_GT(s.mic.duckForTesting(), 0.99);
}

TEST(MicChannel, AdvancedTalkoverDucksOnlyTheVoiceBand) {
    // Without the booth send the booth pair is the ducked music alone.
    const int frames = int(kRate);
    const auto voice = sine(1500, frames, 0.3f);
    struct Case {
        double hz;
        float want;
    };
    for (const auto& c : {Case{100, 0.5f}, Case{1000, 0.5f * 0.12589253f}, Case{10000, 0.5f}}) {
        Strip s;
        s.send(MicControl::of(MicControlKind::on, true));
        s.send(MicControl::of(MicControlKind::talkover, true));
        s.send(MicControl::of(MicControlKind::toBooth, false));
        s.run(voice, {}, sine(c.hz, frames, 0.5f), true);
        EXPECT_NEAR(peakOf(s.boothL, 36000, 48000), c.want, 0.03f) << c.hz;
    }
}

TEST(MicChannel, BoothIsTheDuckedMasterPlusTheBoothSend) {
    const int frames = int(kRate / 2);
    const auto voice = sine(1000, frames, 0.3f);
    const auto music = sine(440, frames, 0.25f);
    Strip on;
    on.send(MicControl::of(MicControlKind::on, true));
    on.run(voice, {}, music, true);
    for (size_t i = 12000; i < size_t(frames); i += 997) EXPECT_NEAR(on.boothL[i], on.outL[i], 1e-6f);

    Strip off;
    off.send(MicControl::of(MicControlKind::on, true));
    off.send(MicControl::of(MicControlKind::toBooth, false));
    off.run(voice, {}, music, true);
    // The booth trim has ramped away within a millisecond: the booth is the music alone.
    for (size_t i = 1000; i < size_t(frames); i += 313) EXPECT_EQ(off.boothL[i], music[i]);
    EXPECT_GT(peakOf(off.outL, 12000, size_t(frames)), 0.5f);
}

TEST(MicChannel, FeedbackAnalysisReportsTheSinesBinAndLevel) {
    // The analysis windows 2048 samples with a Hann window whose coefficients sum to 1024, so the
    // square root of a bin's power over 1024 is a sine's peak level when it sits on the bin.
    struct Case {
        double hz;
        int bin;
        double minAmp, maxAmp;
    };
    const double binWidth = kRate / 2048;
    for (const auto& c : {Case{1000, 43, 0.25 * 0.84, 0.25}, Case{43 * binWidth, 43, 0.25 * 0.999, 0.25 * 1.001}}) {
        Strip s;
        s.send(MicControl::of(MicControlKind::on, true));
        s.send(MicControl::of(MicControlKind::lowCut, false));
        s.send(MicControl::of(MicControlKind::feedbackReducer, true));
        s.run(sine(c.hz, int(kRate / 5), 0.25f), {}, {});
        const auto a = s.mic.lastAnalysis();
        ASSERT_GT(a.runs, 2);
        EXPECT_EQ(a.bin, c.bin) << c.hz;
        EXPECT_GE(a.amplitude, c.minAmp) << c.hz;
        EXPECT_LE(a.amplitude, c.maxAmp) << c.hz;
        EXPECT_NEAR(a.frequency, c.hz, 3) << c.hz;
    }
}

TEST(MicChannel, ARingingToneGetsANotchAfterAboutAQuarterSecond) {
    Strip s;
    s.send(MicControl::of(MicControlKind::on, true));
    s.send(MicControl::of(MicControlKind::lowCut, false));
    s.send(MicControl::of(MicControlKind::feedbackReducer, true));
    s.run(sine(2000, int(kRate * 0.2), 0.3f), {}, {});
    EXPECT_EQ(s.mic.meter().notches, 0);
    s.run(sine(2000, int(kRate * 0.3), 0.3f), {}, {});
    auto m = s.mic.meter();
    ASSERT_EQ(m.notches, 1);
    EXPECT_NEAR(m.notchFrequencies.at(0), 2000, 5);
    // The notch cuts the tone by about 24 dB.
    s.run(sine(2000, int(kRate * 0.2), 0.3f), {}, {});
    EXPECT_LT(peakOf(s.outL, 4800, 9600), 0.3f * 0.1f);
    // A tone 1 % away adds no notch; the heavy type widens the notch in place.
    s.run(sine(2020, int(kRate * 0.6), 0.3f), {}, {});
    EXPECT_EQ(s.mic.meter().notches, 1);
    s.send(MicControl::number(MicControlKind::feedbackType, int(FeedbackReducerType::heavy)));
    EXPECT_NEAR(s.mic.meter().notchFrequencies.at(0), 2000, 5);
    // Off: the list empties.
    s.send(MicControl::of(MicControlKind::feedbackReducer, false));
    s.run(std::vector<float>(256, 0.0f), {}, {});
    EXPECT_EQ(s.mic.meter().notches, 0);
}

TEST(MicChannel, SevenRingingTonesLeaveSixNotchesTheFirstReplaced) {
    Strip s;
    s.send(MicControl::of(MicControlKind::on, true));
    s.send(MicControl::of(MicControlKind::lowCut, false));
    s.send(MicControl::of(MicControlKind::feedbackReducer, true));
    const double tones[] = {700, 1100, 1700, 2600, 3900, 5200, 7300};
    for (double hz : tones) s.run(sine(hz, int(kRate * 0.5), 0.3f), {}, {});
    const auto m = s.mic.meter();
    ASSERT_EQ(m.notches, 6);
    EXPECT_NEAR(m.notchFrequencies[0], 7300, 10);
    EXPECT_NEAR(m.notchFrequencies[1], 1100, 5);
}

// ---- The whole road: capture device, ring, engine, output device ---------------------------

struct MicRig {
    std::shared_ptr<MixEngine> engine = std::make_shared<MixEngine>(kRate, 2);
    TestAudioBackend backend;
    std::unique_ptr<DeviceOutput> output;
    std::unique_ptr<MicInput> input;
    static constexpr int period = 512;

    explicit MicRig(double inputRate = kRate) {
        AudioDeviceDescription d;
        d.key = "test:mic";
        d.name = "Test interface";
        d.outputChannels = 2;
        d.inputChannels = 2;
        d.nominalRate = inputRate;
        backend.addDevice(d);
        auto info = DeviceOutput::outputDevices(backend).at(0);
        auto created = DeviceOutput::create(backend, info, engine, period);
        EXPECT_TRUE(created.ok());
        output = std::move(created.value());
        output->setRouting(OutputRouting::standard(2));
        EXPECT_TRUE(output->start().ok());
        auto made = MicInput::create(backend, MicInput::inputDevices(backend).at(0), engine->micRing(), kRate, 1,
                                     std::nullopt);
        EXPECT_TRUE(made.ok());
        input = std::move(made.value());
        EXPECT_TRUE(input->start().ok());
    }
    void pump(int frames) {
        for (int done = 0; done < frames; done += period) ASSERT_TRUE(backend.pump(std::min(period, frames - done)));
    }
};

TEST(MicOnDevice, MasterEqualsTheMicrophoneAtTheLawsGainAfterTwoPeriods) {
    MicRig rig;
    // A silent track playing on deck 1 through its open channel.
    std::vector<float> silence(size_t(kRate * 3), 0.0f);
    rig.engine->load(TrackBuffer::copy("silence", "silence.wav", kRate, silence.data(), silence.data(),
                                       int64_t(silence.size())),
                     1);
    rig.engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    rig.engine->send(MicControl::of(MicControlKind::lowCut, false).command());
    rig.engine->send(MicControl::of(MicControlKind::on, true).command());
    rig.pump(int(kRate / 2));  // the microphone's switch settles
    const size_t start = rig.backend.captured[0].size();
    const auto voice = program(int(kRate));
    rig.backend.input = {voice};
    rig.backend.inputRead = 0;
    rig.pump(int(kRate));
    rig.engine->collectGarbage();

    // The input path's latency: the capture period written, then one more before the reader's
    // threshold (last write + read + 2 frames) is met: 2 x 512 frames.
    constexpr size_t latency = 2 * MicRig::period;
    for (int side = 0; side < 2; ++side) {
        const auto& out = rig.backend.captured[size_t(side)];
        std::vector<float> got(voice.size(), 0.0f);
        for (size_t i = 0; i + latency < voice.size(); ++i) got[i] = out[start + latency + i];
        EXPECT_GT(snrDB(voice, got, 0, voice.size() - latency, 1.0), 60) << side;
        // Nothing before the delay.
        EXPECT_LT(test::peakOf(out, start, start + latency), 1e-6f);
    }
    EXPECT_GT(rig.engine->micMeter().peak, 0.3f);
    EXPECT_GT(rig.input->callbackCount(), 0);
}

TEST(MicOnDevice, AVanishedCaptureDeviceLeavesTheChannelQuiet) {
    MicRig rig;
    rig.engine->send(MicControl::of(MicControlKind::lowCut, false).command());
    rig.engine->send(MicControl::of(MicControlKind::on, true).command());
    rig.backend.input = {sine(1000, int(kRate * 2), 0.5f)};
    rig.pump(int(kRate / 2));
    EXPECT_GT(test::peakOf(rig.backend.captured[0], size_t(kRate / 4), size_t(kRate / 2)), 0.45f);
    rig.backend.vanish();
    EXPECT_TRUE(rig.input->vanished());
    // The output device keeps running on its own here (a test device vanishes as a whole, so
    // reopen one): the ring runs dry once and the channel plays silence, never a stale block.
    AudioDeviceDescription d;
    d.key = "test:out";
    d.name = "Speakers";
    d.outputChannels = 2;
    d.nominalRate = kRate;
    rig.backend.addDevice(d);
    rig.output.reset();
    auto info = DeviceOutput::outputDevices(rig.backend).at(0);
    auto created = DeviceOutput::create(rig.backend, info, rig.engine, MicRig::period);
    ASSERT_TRUE(created.ok());
    rig.output = std::move(created.value());
    ASSERT_TRUE(rig.output->start().ok());
    const size_t from = rig.backend.captured[0].size();
    rig.pump(int(kRate / 2));
    const auto& out = rig.backend.captured[0];
    // What was captured before plays out (at most the ring's two periods), then silence.
    EXPECT_LT(test::peakOf(out, from + 2 * MicRig::period, out.size()), 1e-6f);
    EXPECT_GE(rig.engine->micRing()->underruns(), 1);
}

TEST(MicInputDevice, ChoosesResolvesAndMapsChannels) {
    std::vector<MicDeviceInfo> list = {{1, "A", 2, 48000}, {2, "B", 0, 48000}, {3, "C", 2, 44100},
                                       {4, "D", 1, 48000}, {3, "E", 4, 48000}};
    EXPECT_EQ(MicInput::resolve("", list).kind, MicDeviceChoice::Kind::chooseFirst);
    EXPECT_EQ(MicInput::resolve("B", list).kind, MicDeviceChoice::Kind::gone);
    EXPECT_EQ(MicInput::resolve("B", list).name, "B");
    EXPECT_EQ(MicInput::resolve("C", list).device.id, 3u);
    const auto order = MicInput::chooserOrder(list, 3);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0].name, "C");
    EXPECT_EQ(order[1].name, "E");
    EXPECT_EQ(order[2].name, "A");
    EXPECT_EQ(order[3].name, "B");
    EXPECT_EQ(order[4].name, "D");
    EXPECT_EQ(MicInput::chooserOrder(list, std::nullopt), list);
}

TEST(MicInputDevice, OpensWithTheRightRatioChannelsAndErrors) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "in";
    d.name = "Interface";
    d.inputChannels = 4;
    d.nominalRate = 44100;
    backend.addDevice(d);
    const auto device = MicInput::inputDevices(backend).at(0);
    auto ring = std::make_shared<LiveRing>(2, 192000, 288, 2400);

    auto stereo = MicInput::create(backend, device, ring, 48000, 3, 4);
    ASSERT_TRUE(stereo.ok());
    EXPECT_EQ(stereo.value()->clientChannels(), 2);
    EXPECT_EQ(backend.openedChannelMap, (std::vector<int>{2, 3}));
    EXPECT_DOUBLE_EQ(ring->ratio(), 0.91875);

    auto monoRing = std::make_shared<LiveRing>(1, 192000, 288, 2400);
    auto mono = MicInput::create(backend, device, monoRing, 48000, 1, 2);
    ASSERT_TRUE(mono.ok());
    EXPECT_EQ(mono.value()->clientChannels(), 1);  // a second channel on a one-channel ring is ignored

    auto bad = MicInput::create(backend, device, ring, 48000, 5, std::nullopt);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().description(), "Interface channel 5 has no input channels");
    MicDeviceInfo none{9, "Speakers", 0, 48000};
    EXPECT_EQ(MicInput::create(backend, none, ring, 48000, 1, std::nullopt).error().description(),
              "Speakers has no input channels");
}

TEST(MicInputDevice, ALongCallbackDeliversAtMost8192Frames) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "in";
    d.name = "Interface";
    d.inputChannels = 1;
    d.nominalRate = 48000;
    backend.addDevice(d);
    auto ring = std::make_shared<LiveRing>(2, 192000, 288, 2400);
    auto input = MicInput::create(backend, MicInput::inputDevices(backend).at(0), ring, 48000, 1, std::nullopt);
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.value()->start().ok());
    backend.input = {std::vector<float>(10000, 0.25f)};
    backend.pump(10000);  // no output stream: only the input runs
    EXPECT_EQ(ring->fill(), 8192);
    EXPECT_EQ(input.value()->callbackCount(), 1);
}

TEST(MicInputDevice, TheNullDeviceHearsSilence) {
    NullAudioBackend backend(NullAudioBackend::Clock::manual);
    auto engine = std::make_shared<MixEngine>(kRate, 2);
    auto info = DeviceOutput::defaultOutputDevice(backend);
    auto output = DeviceOutput::create(backend, *info, engine, 256);
    ASSERT_TRUE(output.ok());
    ASSERT_TRUE(output.value()->start().ok());
    auto devices = MicInput::inputDevices(backend);
    ASSERT_EQ(devices.size(), 1u);
    auto input = MicInput::create(backend, devices[0], engine->micRing(), kRate, 1, 2);
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.value()->start().ok());
    engine->send(MicControl::of(MicControlKind::on, true).command());
    backend.pump(48000);
    EXPECT_GT(input.value()->callbackCount(), 100);
    EXPECT_GT(engine->micRing()->framesRead(), 40000);
    EXPECT_EQ(engine->micMeter().peak, 0.0f);
}

}  // namespace
}  // namespace mic_channel_test
}  // namespace sorvane
