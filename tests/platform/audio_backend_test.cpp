// The audio device layer: the null device's manual clock and sink, the test device's failure
// modes, and the ALSA backend's enumeration (which may find no card at all).
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/audio_backend.h"
#include "platform/audio_backend_alsa.h"
#include "platform/realtime.h"

namespace sorvane {
namespace audio_backend_test {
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

// An ALSA playback device inside the process (alsa-lib's I/O plugin interface). It takes each
// period at once and can vanish as a pulled-out USB card does: writes then fail with ENODEV.
struct InProcessAlsaDevice {
    snd_pcm_ioplug_t io{};
    snd_pcm_ioplug_callback_t callbacks{};
    int fds[2] = {-1, -1};
    std::atomic<bool> gone{false};
    std::atomic<int64_t> frames{0};

    snd_pcm_t* open() {
        if (::pipe(fds) != 0) return nullptr;
        callbacks.start = [](snd_pcm_ioplug_t*) { return 0; };
        callbacks.stop = [](snd_pcm_ioplug_t*) { return 0; };
        callbacks.pointer = [](snd_pcm_ioplug_t* p) { return snd_pcm_sframes_t(p->appl_ptr % p->buffer_size); };
        callbacks.transfer = [](snd_pcm_ioplug_t* p, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                                snd_pcm_uframes_t size) {
            auto* self = static_cast<InProcessAlsaDevice*>(p->private_data);
            if (self->gone.load()) return snd_pcm_sframes_t(-ENODEV);
            self->frames += int64_t(size);
            return snd_pcm_sframes_t(size);
        };
        io.version = SND_PCM_IOPLUG_VERSION;
        io.name = "Sorvane test device";
        io.poll_fd = fds[1];  // always writable
        io.poll_events = POLLOUT;
        io.callback = &callbacks;
        io.private_data = this;
        if (snd_pcm_ioplug_create(&io, "sorvane-test", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
        const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
        const unsigned int formats[] = {SND_PCM_FORMAT_FLOAT_LE};
        snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
        snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
        snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
        snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
        snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 16);
        snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
        return io.pcm;
    }
    ~InProcessAlsaDevice() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void waitForFrames(int64_t atLeast) const {
        while (frames.load() < atLeast) std::this_thread::yield();
    }
};

TEST(AlsaAudioBackend, StartAfterTheDeviceVanishedJoinsTheEndedThread) {
    InProcessAlsaDevice device;
    snd_pcm_t* pcm = device.open();
    ASSERT_NE(pcm, nullptr);
    Counter counter;
    std::atomic<int> vanished{0};
    std::atomic<bool> stopInHandler{false};
    AudioOutputStream* self = nullptr;
    auto config = configFor(0, counter, 2, 256);
    config.onVanished = [&] {
        ++vanished;
        if (stopInHandler.load()) self->stop();  // on the callback thread itself
    };
    auto opened = openAlsaStream(pcm, config);
    ASSERT_TRUE(opened.ok()) << opened.error().step << " " << opened.error().status;
    AudioOutputStream& stream = **opened;
    self = &stream;

    // start → vanish → start, twice: once ended by the vanish alone, once stopped from the
    // vanish handler.
    for (bool inHandler : {false, true}) {
        SCOPED_TRACE(inHandler);
        stopInHandler = inHandler;
        const int before = vanished.load();
        device.gone = false;
        ASSERT_TRUE(stream.start().ok());
        device.waitForFrames(device.frames.load() + 2048);
        device.gone = true;
        while (stream.running()) std::this_thread::yield();
        EXPECT_EQ(vanished.load(), before + 1);
        // The device is back: a new start joins the ended thread instead of ending the program.
        device.gone = false;
        const int64_t frames = device.frames.load();
        ASSERT_TRUE(stream.start().ok());
        device.waitForFrames(frames + 2048);
        EXPECT_TRUE(stream.running());
        stream.stop();
        EXPECT_FALSE(stream.running());
    }
    // A vanish followed by a stop joins the thread there; the stream then closes cleanly.
    stopInHandler = false;
    ASSERT_TRUE(stream.start().ok());
    device.gone = true;
    while (stream.running()) std::this_thread::yield();
    stream.stop();
    EXPECT_EQ(vanished.load(), 3);
    EXPECT_TRUE(counter.inScope.load());
}

}  // namespace
}  // namespace audio_backend_test
}  // namespace sorvane
