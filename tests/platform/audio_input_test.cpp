// The capture side of the audio devices: the test device's input fed from a buffer, the null
// device's silence, channel maps and a device that vanishes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_backend.h"

namespace sorvane {
namespace audio_input_test {
namespace {

struct Heard {
    std::vector<std::vector<float>> channels;
    int calls = 0;
    static void callback(void* context, const float* const* ch, int count, int frames) {
        auto* self = static_cast<Heard*>(context);
        self->channels.resize(size_t(count));
        for (int c = 0; c < count; ++c) self->channels[size_t(c)].insert(self->channels[size_t(c)].end(), ch[c], ch[c] + frames);
        ++self->calls;
    }
};

TEST(AudioInput, TestDeviceDeliversTheMappedChannelsOfItsBuffer) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "card";
    d.name = "Interface";
    d.outputChannels = 2;
    d.inputChannels = 4;
    d.nominalRate = 44100;
    backend.addDevice(d);
    ASSERT_EQ(backend.inputDevices().size(), 1u);
    backend.input = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    Heard heard;
    AudioInputConfig config;
    config.deviceId = backend.inputDevices()[0].id;
    config.channelMap = {3, 1};
    config.callback = &Heard::callback;
    config.context = &heard;
    bool vanished = false;
    config.onVanished = [&] { vanished = true; };
    auto stream = backend.openInput(config);
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(stream.value()->sampleRate(), 44100);
    backend.pump(2);  // not started: nothing heard
    EXPECT_EQ(heard.calls, 0);
    ASSERT_TRUE(stream.value()->start().ok());
    backend.pump(2);
    backend.pump(2);  // past the buffer's end: silence
    ASSERT_EQ(heard.channels.size(), 2u);
    EXPECT_EQ(heard.channels[0], (std::vector<float>{4, 4, 4, 0}));
    EXPECT_EQ(heard.channels[1], (std::vector<float>{2, 2, 2, 0}));
    backend.vanish();
    EXPECT_TRUE(vanished);
    EXPECT_FALSE(stream.value()->running());
    backend.pump(2);
    EXPECT_EQ(heard.calls, 2);
}

TEST(AudioInput, ChannelsOutsideTheDeviceAreRefused) {
    TestAudioBackend backend;
    AudioDeviceDescription d;
    d.key = "card";
    d.name = "Interface";
    d.inputChannels = 2;
    backend.addDevice(d);
    AudioInputConfig config;
    config.deviceId = backend.inputDevices()[0].id;
    config.channelMap = {2};
    Heard heard;
    config.callback = &Heard::callback;
    config.context = &heard;
    auto refused = backend.openInput(config);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().step, "set ChannelMap");
    config.deviceId = 42;
    EXPECT_EQ(backend.openInput(config).error().step, "set CurrentDevice");
}

TEST(AudioInput, NullDeviceHearsSilenceInStepWithItsOutput) {
    NullAudioBackend backend(NullAudioBackend::Clock::manual);
    const auto inputs = backend.inputDevices();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].inputChannels, 2);
    Heard heard;
    AudioInputConfig in;
    in.deviceId = inputs[0].id;
    in.channelMap = {0, 1};
    in.callback = &Heard::callback;
    in.context = &heard;
    auto input = backend.openInput(in);
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.value()->start().ok());
    AudioStreamConfig out;
    out.deviceId = NullAudioBackend::deviceId;
    out.periodFrames = 128;
    out.callback = [](void*, const AudioBufferRef*, int, int) {};
    auto output = backend.openOutput(out);
    ASSERT_TRUE(output.ok());
    ASSERT_TRUE(output.value()->start().ok());
    EXPECT_EQ(backend.pump(1000), 1000);
    ASSERT_EQ(heard.channels.size(), 2u);
    EXPECT_EQ(heard.channels[0].size(), 1000u);
    for (float x : heard.channels[1]) EXPECT_EQ(x, 0.0f);
    input.value()->stop();
    backend.pump(128);
    EXPECT_EQ(heard.channels[0].size(), 1000u);
}

TEST(AudioInput, AlsaListsCaptureDevicesWithoutFailing) {
    auto alsa = makeAlsaBackend();
    for (const auto& d : alsa->inputDevices()) {
        EXPECT_GT(d.inputChannels, 0);
        EXPECT_EQ(d.outputChannels, 0);
        EXPECT_FALSE(d.key.empty());
    }
}

}  // namespace
}  // namespace audio_input_test
}  // namespace sorvane
