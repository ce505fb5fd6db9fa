// The audio device layer: the null device's manual clock and sink, the test device's failure
// modes, and the ALSA backend's enumeration (which may find no card at all).
#include <gtest/gtest.h>

#include <atomic>

#include "platform/audio_backend.h"
#include "platform/realtime.h"

namespace sorvane {
namespace {

struct Counter {
    std::atomic<int64_t> frames{0};
    std::atomic<int> calls{0};
    std::atomic<bool> inScope{true};
    static void callback(void* ctx, const AudioBufferRef* buffers, int count, int frames) {
        auto* self = static_cast<Counter*>(ctx);
        self->frames += frames;
        ++self->calls;
        if (!realtime::inRenderScope()) self->inScope = false;
        for (int c = 0; c < count; ++c)
            if (buffers[c].data)
                for (int i = 0; i < frames; ++i) buffers[c].data[i] = float(c + 1);
    }
};

AudioStreamConfig configFor(uint32_t id, Counter& counter, int channels = 2, uint32_t period = 256) {
    AudioStreamConfig c;
    c.deviceId = id;
    c.sampleRate = 48000;
    c.channels = channels;
    c.periodFrames = period;
    c.callback = &Counter::callback;
    c.context = &counter;
    return c;
}

TEST(NullAudioBackend, ManualClockRunsPeriodsAndFeedsTheSink) {
    NullAudioBackend backend(NullAudioBackend::Clock::manual, 2);
    auto devices = backend.outputDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].kind, AudioDeviceKind::null);
    Counter counter;
    auto stream = backend.openOutput(configFor(NullAudioBackend::deviceId, counter));
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(backend.pump(1000), 0);  // not started
    ASSERT_TRUE((*stream)->start().ok());
    int64_t sunk = 0;
    float lastRight = 0;
    backend.setSink([&](const float* const* ch, int count, int frames) {
        sunk += frames;
        lastRight = count > 1 ? ch[1][frames - 1] : 0;
    });
    EXPECT_EQ(backend.pump(1000), 1000);
    EXPECT_EQ(counter.frames.load(), 1000);
    EXPECT_EQ(counter.calls.load(), 4);  // 256, 256, 256, 232
    EXPECT_EQ(sunk, 1000);
    EXPECT_EQ(lastRight, 2.0f);
    EXPECT_TRUE(counter.inScope.load());
    (*stream)->stop();
    EXPECT_EQ(backend.pump(256), 0);
}

TEST(NullAudioBackend, FastClockRunsOnItsOwnThread) {
    NullAudioBackend backend(NullAudioBackend::Clock::fast, 2);
    Counter counter;
    auto stream = backend.openOutput(configFor(NullAudioBackend::deviceId, counter));
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->start().ok());
    while (counter.calls.load() < 10) {
    }
    (*stream)->stop();
    const int calls = counter.calls.load();
    EXPECT_GE(calls, 10);
    EXPECT_EQ(counter.calls.load(), calls);  // stopped means no more callbacks
    EXPECT_TRUE(counter.inScope.load());
}

TEST(TestAudioBackend, FailuresAndVanishing) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "t4";
    d.name = "Four";
    d.outputChannels = 4;
    d.rateRanges = {{44100, 48000}};
    d.periodRange = std::pair{64, 1024};
    backend.addDevice(d);
    AudioDeviceDescription none;
    none.key = "t0";
    none.name = "Input only";
    backend.addDevice(none);
    EXPECT_EQ(backend.outputDevices().size(), 1u);  // devices without outputs are not listed
    backend.failRateRanges = true;
    backend.failPeriodRange = true;
    EXPECT_TRUE(backend.outputDevices()[0].rateRanges.empty());
    EXPECT_FALSE(backend.outputDevices()[0].periodRange);
    backend.failDeviceList = true;
    EXPECT_TRUE(backend.outputDevices().empty());
    EXPECT_FALSE(backend.defaultOutputDevice());
    backend.failDeviceList = false;

    Counter counter;
    const uint32_t id = audioDeviceId("t4");
    EXPECT_FALSE(backend.openOutput(configFor(999, counter)).ok());
    backend.failStartStatus = -16;
    auto stream = backend.openOutput(configFor(id, counter, 4));
    ASSERT_TRUE(stream.ok());
    auto started = (*stream)->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().step, "AudioOutputUnitStart");
    EXPECT_EQ(started.error().status, -16);
    backend.failStartStatus = 0;
    ASSERT_TRUE((*stream)->start().ok());
    backend.bufferCount = 3;
    ASSERT_TRUE(backend.pump(100));
    EXPECT_EQ(backend.captured[2][99], 3.0f);
    EXPECT_EQ(backend.captured[3][99], 0.0f);  // no buffer was handed for it
    bool vanished = false;
    auto second = backend.openOutput([&] {
        auto c = configFor(id, counter, 4);
        c.onVanished = [&] { vanished = true; };
        return c;
    }());
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE((*second)->start().ok());
    backend.vanish();
    EXPECT_TRUE(vanished);
    EXPECT_FALSE(backend.pump(100));
    EXPECT_TRUE(backend.outputDevices().empty());
}

TEST(AlsaAudioBackend, EnumeratesWithStableIdentifiers) {
    auto backend = makeAlsaBackend();
    const auto first = backend->outputDevices();
    const auto second = backend->outputDevices();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].id, second[i].id);
        EXPECT_EQ(first[i].id, audioDeviceId(first[i].key));
        EXPECT_GT(first[i].outputChannels, 0);
        EXPECT_NE(first[i].kind, AudioDeviceKind::null);
    }
    Counter counter;
    auto stream = backend->openOutput(configFor(0xDEADBEEF, counter));
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error().step, "set CurrentDevice");
}

}  // namespace
}  // namespace sorvane
