// The engine end to end on the test device: known signals in, measured output out. Every pump
// runs inside a render scope, so the real-time guard checks the whole road.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/engine/audio_start.h"
#include "audio/output/device_output.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "platform/audio_backend.h"

namespace sorvane {
namespace engine_device_test {
namespace {

constexpr double kRate = 48000;
const float kOutputLevel = float(std::pow(10.0, -9.0 / 20.0));  // the mixer's default output level

struct Rig {
    std::shared_ptr<MixEngine> engine = std::make_shared<MixEngine>(kRate, 4);
    TestAudioBackend backend;
    NullAudioBackend fallback{NullAudioBackend::Clock::manual};
    std::unique_ptr<DeviceOutput> output;

    explicit Rig(int channels) {
        AudioDeviceDescription d;
        d.key = "test:" + std::to_string(channels);
        d.name = "Test device";
        d.outputChannels = channels;
        d.nominalRate = kRate;
        d.rateRanges = {{44100, 96000}};
        d.periodRange = std::pair{64, 4096};
        backend.addDevice(d);
        auto info = DeviceOutput::outputDevices(backend).at(0);
        auto created = DeviceOutput::create(backend, info, engine, 256, &fallback);
        EXPECT_TRUE(created.ok());
        output = std::move(created.value());
        output->setRouting(OutputRouting::standard(channels));
        EXPECT_TRUE(output->start().ok());
    }
    void pump(int frames, int period = 256) {
        for (int done = 0; done < frames; done += period) ASSERT_TRUE(backend.pump(std::min(period, frames - done)));
    }
    // Deck 1 through the middle of the crossfader (thru) with a sine loaded and playing.
    void playSine(double hz = 440, float amplitude = 0.5f) {
        engine->load(test::sineTrack(hz, 3, kRate, amplitude), 1);
        engine->send(EngineCommand::crossfaderAssign(1, 0));
        engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    }
    const std::vector<float>& channel(int c) const { return backend.captured.at(size_t(c)); }
};

TEST(EngineOnDevice, SinePlaysAtItsPitchAndTheLawsLevel) {
    Rig rig(6);
    rig.output->setRouting(OutputRouting::make(0, 2, 4));
    rig.playSine(440, 0.5f);
    rig.pump(int(kRate));  // one second
    const auto& left = rig.channel(0);
    const auto& right = rig.channel(1);
    ASSERT_EQ(left.size(), size_t(kRate));
    EXPECT_NEAR(test::frequencyOf(left, 4800, left.size(), kRate), 440.0, 0.05);
    // Trim 1, flat EQ, fader open, thru, master level 1: only the output level acts.
    EXPECT_NEAR(test::peakOf(left, 24000, 48000), 0.5f * kOutputLevel, 0.002);
    EXPECT_NEAR(test::peakOf(right, 24000, 48000), 0.5f * kOutputLevel, 0.002);
    // The booth follows the master before the master level: the same here.
    EXPECT_NEAR(test::peakOf(rig.channel(4), 24000, 48000), 0.5f * kOutputLevel, 0.002);
    const auto s = rig.engine->snapshot(1);
    EXPECT_TRUE(s.loaded);
    EXPECT_TRUE(s.playing);
    EXPECT_NEAR(s.position, 1.0, 0.01);
    EXPECT_DOUBLE_EQ(s.rate, 1.0);
}

TEST(EngineOnDevice, PauseStopsWithinOneBlock) {
    Rig rig(2);
    rig.playSine();
    rig.pump(4800);
    rig.engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    rig.pump(256);
    const auto a = rig.engine->snapshot(1);
    EXPECT_FALSE(a.playing);
    rig.pump(256);
    EXPECT_DOUBLE_EQ(rig.engine->snapshot(1).position, a.position);
    // The motion fade leaves silence soon after.
    EXPECT_LT(test::peakOf(rig.channel(0), 4800 + 256 + 256 - 32, 4800 + 512), 1e-4f);
}

TEST(EngineOnDevice, HotCueJumpsToItsFrame) {
    Rig rig(2);
    rig.playSine();
    rig.engine->send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 3, 2.0));
    rig.pump(256);
    EXPECT_EQ(rig.engine->snapshot(1).hotCueMask, 1 << 3);
    rig.engine->send(EngineCommand::deckSlot(CommandKind::hotCue, 1, 3, true));
    rig.pump(256);
    const auto s = rig.engine->snapshot(1);
    EXPECT_NEAR(s.position, 2.0 + 256 / kRate, 1.5 / kRate);
    EXPECT_EQ(s.lastOperatedCue, 3);
    EXPECT_TRUE(s.playing);
}

TEST(EngineOnDevice, HeadphoneCueIsBeforeTheFader) {
    Rig rig(4);
    rig.playSine(440, 0.5f);
    rig.engine->send(EngineCommand::deckFloat(CommandKind::fader, 1, 0));
    rig.engine->send(EngineCommand::deckBool(CommandKind::headphoneCue, 1, true));
    rig.pump(24000);
    EXPECT_LT(test::peakOf(rig.channel(0), 12000, 24000), 1e-4f);
    EXPECT_NEAR(test::peakOf(rig.channel(2), 12000, 24000), 0.5f * kOutputLevel, 0.002);
    EXPECT_NEAR(test::peakOf(rig.channel(3), 12000, 24000), 0.5f * kOutputLevel, 0.002);
}

TEST(EngineOnDevice, TwoChannelDeviceHasNoCueBus) {
    Rig rig(2);
    rig.playSine();
    rig.engine->send(EngineCommand::deckFloat(CommandKind::fader, 1, 0));
    rig.engine->send(EngineCommand::deckBool(CommandKind::headphoneCue, 1, true));
    rig.pump(12000);
    EXPECT_EQ(rig.backend.captured.size(), 2u);
    EXPECT_LT(test::peakOf(rig.channel(0), 6000, 12000), 1e-4f);
    EXPECT_GT(rig.engine->snapshot(1).position, 0.2);
}

TEST(EngineOnDevice, VanishedDeviceFallsBackToTheNullDevice) {
    Rig rig(2);
    rig.playSine();
    rig.pump(2560);
    rig.backend.vanish();
    EXPECT_TRUE(rig.output->onFallback());
    EXPECT_FALSE(rig.backend.pump(256));
    rig.engine->send(EngineCommand::deckDouble(CommandKind::seek, 1, 1.5));
    EXPECT_EQ(rig.fallback.pump(256), 256);
    EXPECT_NEAR(rig.engine->snapshot(1).position, 1.5 + 256 / kRate, 2 / kRate);
}

TEST(EngineOnDevice, LoadsRetireOffTheRenderThread) {
    Rig rig(2);
    auto first = test::sineTrack(440, 1, kRate);
    auto second = test::sineTrack(220, 1, kRate);
    rig.engine->load(first, 1);
    rig.pump(256);
    EXPECT_EQ(first->retainCount(), 3);  // this test, the deck and the engine's register of deck loads
    rig.engine->load(second, 1);
    rig.pump(256);
    EXPECT_EQ(first->retainCount(), 2);  // retired, not yet released
    rig.engine->collectGarbage();
    EXPECT_EQ(first->retainCount(), 1);
    rig.engine->unload(1);
    rig.pump(256);
    rig.engine->collectGarbage();
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_FALSE(rig.engine->snapshot(1).loaded);
}

TEST(EngineOnDevice, BlocksOfTheDeviceAndTheEngine) {
    Rig rig(2);
    const int64_t before = rig.engine->blocksRendered();
    ASSERT_TRUE(rig.backend.pump(10000));
    EXPECT_EQ(rig.engine->blocksRendered() - before, 3);  // 8192 (4096 + 4096) and 1808
    EXPECT_EQ(rig.engine->lastBlockFrames(), 1808);
    EXPECT_EQ(rig.channel(0).size(), 10000u);
}

TEST(EngineOnDevice, BuffersAreNeverLeftStale) {
    Rig rig(4);
    rig.playSine();
    rig.backend.nullBuffer = 1;
    ASSERT_TRUE(rig.backend.pump(256));
    // A missing buffer: nothing renders, and every other buffer is cleared.
    for (int c : {0, 2, 3}) EXPECT_EQ(test::peakOf(rig.channel(c), 0, 256), 0.0f) << c;
    rig.backend.nullBuffer = -1;
    rig.backend.bufferCount = 2;  // fewer buffers than channels
    ASSERT_TRUE(rig.backend.pump(2400));
    EXPECT_GT(test::peakOf(rig.channel(0), 256 + 1200, 256 + 2400), 0.1f);
    rig.backend.noBufferList = true;  // no buffer list: the engine still advances
    const double before = rig.engine->snapshot(1).position;
    ASSERT_TRUE(rig.backend.pump(480));
    EXPECT_NEAR(rig.engine->snapshot(1).position - before, 0.01, 1e-6);
}

}  // namespace
}  // namespace engine_device_test
}  // namespace sorvane

namespace sorvane {
namespace engine_device_test {
namespace {

TEST(DeviceQueries, FailedReadsGiveEmptyOrDefaultAnswers) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "q";
    d.name = "Q";
    d.outputChannels = 2;
    d.rateRanges = {{44100, 48000}, {96000, 96000}};
    d.periodRange = std::pair{100, 600};
    backend.addDevice(d);
    const uint32_t id = audioDeviceId("q");
    EXPECT_EQ(DeviceOutput::availableSampleRates(backend, id), (std::vector<double>{44100, 48000, 96000}));
    EXPECT_EQ(DeviceOutput::availableBufferSizes(backend, id), (std::vector<int>{128, 256, 512}));
    backend.failRateRanges = true;
    backend.failPeriodRange = true;
    EXPECT_TRUE(DeviceOutput::availableSampleRates(backend, id).empty());
    EXPECT_EQ(DeviceOutput::availableBufferSizes(backend, id), (std::vector<int>{256}));
    EXPECT_FALSE(DeviceOutput::pick(backend, std::string("zzz")) == std::nullopt);  // falls back to the default
    backend.failDeviceList = true;
    EXPECT_FALSE(DeviceOutput::pick(backend, std::nullopt));
}

TEST(DeviceQueries, OneChannelDeviceInPairFormIsSilent) {
    Rig rig(1);
    rig.playSine();
    rig.pump(4800);
    EXPECT_EQ(test::peakOf(rig.channel(0), 0, 4800), 0.0f);
    EXPECT_GT(rig.engine->snapshot(1).position, 0.09);
}

TEST(AudioStart, PicksTheSavedDeviceRateAndBuffer) {
    TestAudioBackend backend;
    for (const char* name : {"Speakers", "Club Mixer"}) {
        AudioDeviceDescription d;
        d.key = name;
        d.name = name;
        d.outputChannels = 4;
        d.nominalRate = 44100;
        d.rateRanges = {{44100, 96000}};
        d.periodRange = std::pair{128, 1024};
        backend.addDevice(d);
    }
    AudioStartSettings s;
    s.output = "club";
    s.sampleRate = 96000;
    s.bufferFrames = 512;
    auto plan = planAudioStart(backend, s);
    ASSERT_TRUE(plan.device);
    EXPECT_EQ(plan.device->name, "Club Mixer");
    EXPECT_DOUBLE_EQ(plan.engineRate, 96000);
    EXPECT_EQ(plan.bufferFrames, 512u);
    s.output = "nothing like it";
    s.sampleRate = 22050;  // not offered: the device keeps its rate
    s.bufferFrames = 64;   // not offered: 256
    plan = planAudioStart(backend, s);
    EXPECT_EQ(plan.device->name, "Speakers");
    EXPECT_DOUBLE_EQ(plan.engineRate, 44100);
    EXPECT_EQ(plan.bufferFrames, 256u);
}

TEST(AudioStart, NoDeviceOrAFailingOneRunsOnTheNullDevice) {
    TestAudioBackend backend;
    NullAudioBackend null(NullAudioBackend::Clock::manual);
    auto plan = planAudioStart(backend, {});
    EXPECT_FALSE(plan.device);
    EXPECT_DOUBLE_EQ(plan.engineRate, 44100);
    auto engine = std::make_shared<MixEngine>(plan.engineRate, 4);
    auto started = startAudio(backend, null, plan, engine, std::nullopt);
    ASSERT_TRUE(started.output);
    EXPECT_TRUE(started.onNullDevice);
    EXPECT_FALSE(started.deviceError);
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    EXPECT_EQ(null.pump(512), 512);
    EXPECT_EQ(engine->blocksRendered(), 2);

    AudioDeviceDescription d;
    d.key = "broken";
    d.name = "Broken";
    d.outputChannels = 2;
    d.rateRanges = {{48000, 48000}};
    backend.addDevice(d);
    backend.failStartStatus = -16;
    started.output.reset();
    auto plan2 = planAudioStart(backend, {});
    auto engine2 = std::make_shared<MixEngine>(plan2.engineRate, 4);
    auto again = startAudio(backend, null, plan2, engine2, std::nullopt);
    ASSERT_TRUE(again.output);
    EXPECT_TRUE(again.onNullDevice);
    ASSERT_TRUE(again.deviceError);
    EXPECT_EQ(again.deviceError->description(), "AudioOutputUnitStart failed: OSStatus -16");
}

}  // namespace
}  // namespace engine_device_test
}  // namespace sorvane
