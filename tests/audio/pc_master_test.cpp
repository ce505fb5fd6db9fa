// PC master out: which controllers offer it, the ring between the two devices' clocks, and the
// master reaching the built-in device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/input/live_ring.h"
#include "audio/output/pc_master_output.h"
#include "engine_support.h"
#include "platform/audio_backend.h"

namespace sorvane {
namespace pc_master_test {
namespace {

TEST(PcMasterOutRules, UnitIndexKeyAndChoice) {
    struct Case {
        const char* name;
        std::optional<int> index;
    };
    const Case cases[] = {{"Halvorn DJ KDC-FLX4", 27}, {"HALVORN KDC-FLX4", 27}, {"CASTELLANE OMBRA-DUO", 30},
                          {"Built-in Output", std::nullopt}, {"KDC-SX2 2IN2OUT", 4}, {"HALVORN DJ ", std::nullopt},
                          {"kdc-rr", 0}};
    for (const auto& c : cases) EXPECT_EQ(PcMasterOutRules::unitIndex(c.name), c.index) << c.name;
    EXPECT_EQ(PcMasterOutRules::key(5), "PCSpeakerSelected_5");
    EXPECT_TRUE(PcMasterOutRules::selected(std::nullopt));
    EXPECT_TRUE(PcMasterOutRules::selected(true));
    EXPECT_FALSE(PcMasterOutRules::selected(false));
    EXPECT_TRUE(PcMasterOutRules::plays("HALVORN KDC-FLX4", true, true, false));
    EXPECT_FALSE(PcMasterOutRules::plays("HALVORN KDC-FLX4", true, false, false));  // export mode
    EXPECT_FALSE(PcMasterOutRules::plays("HALVORN KDC-FLX4", true, true, true));    // external mixer
    EXPECT_FALSE(PcMasterOutRules::plays("Built-in Output", true, true, false));
}

TEST(PcMasterOutput, NeedsABuiltInDevice) {
    TestAudioBackend backend;
    AudioDeviceDescription usb;
    usb.key = "usb";
    usb.name = "Controller";
    usb.outputChannels = 4;
    usb.kind = AudioDeviceKind::usb;
    backend.addDevice(usb);
    EXPECT_EQ(PcMasterOutput::builtInOutputDevice(backend), std::nullopt);
    AudioDeviceDescription speakers;
    speakers.key = "pch";
    speakers.name = "Speakers";
    speakers.outputChannels = 2;
    speakers.kind = AudioDeviceKind::builtIn;
    backend.addDevice(speakers);
    const auto found = PcMasterOutput::builtInOutputDevice(backend);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Speakers");
    EXPECT_TRUE(PcMasterOutput::isBuiltIn(backend, found->id));
    EXPECT_FALSE(PcMasterOutput::isBuiltIn(backend, audioDeviceId("usb")));
}

TEST(PcMasterOutput, RingWaitsFor770FramesAndJumpsBackFromBeyond80ms) {
    // 48 kHz: the engine writes 512-frame blocks, the built-in device reads 256.
    const std::shared_ptr<MixEngine> engine = std::make_shared<MixEngine>(48000, 1);
    LiveRing& ring = *engine->pcMasterRing();
    EXPECT_EQ(ring.capacity(), 24000);
    EXPECT_EQ(ring.prime(), 480);
    EXPECT_EQ(ring.maxLatency(), 3840);
    std::vector<float> block(512), out(256), out2(256);
    float next = 0;
    auto write = [&](int frames) {
        std::vector<float> x(static_cast<size_t>(frames));
        for (auto& v : x) v = next++;
        const float* ch[2] = {x.data(), x.data()};
        ring.write(ch, frames);
    };
    float* o[2] = {out.data(), out2.data()};
    write(258);
    write(512);
    // 770 buffered: 512 + 256 + 2.
    EXPECT_EQ(ring.read(o, 256), 256);
    EXPECT_EQ(out[0], 0.0f);
    // Far more than 80 ms buffered: the reader jumps back to 770 behind the writer.
    for (int i = 0; i < 10; ++i) write(512);
    const int64_t w = 770 + 10 * 512;
    ASSERT_EQ(ring.read(o, 256), 256);
    EXPECT_EQ(out[0], float(w - 770));
}

TEST(PcMasterOutput, PlaysTheMasterTheEngineCopies) {
    auto engine = std::make_shared<MixEngine>(48000, 2);
    TestAudioBackend builtIn;
    AudioDeviceDescription speakers;
    speakers.key = "pch";
    speakers.name = "Speakers";
    speakers.outputChannels = 2;
    speakers.nominalRate = 48000;
    speakers.kind = AudioDeviceKind::builtIn;
    builtIn.addDevice(speakers);
    auto made = PcMasterOutput::create(builtIn, *PcMasterOutput::builtInOutputDevice(builtIn), engine->pcMasterRing(),
                                       48000);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(made.value()->start().ok());
    engine->send(EngineCommand::pcMasterOut(true));
    engine->load(test::sineTrack(1000, 2, 48000, 0.5f), 1);
    engine->send(EngineCommand::crossfaderAssign(1, 0));
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    std::vector<float> l(512), r(512), master;
    float* ch[2] = {l.data(), r.data()};
    for (int i = 0; i < 94; ++i) {
        engine->render(512, ch, 2, nullptr);
        master.insert(master.end(), l.begin(), l.end());
        ASSERT_TRUE(builtIn.pump(256));
        ASSERT_TRUE(builtIn.pump(256));
    }
    const auto& heard = builtIn.captured[0];
    ASSERT_EQ(heard.size(), master.size());
    // The speakers play the same master, a constant number of frames later.
    const float peak = test::peakOf(master, 24000, 48000);
    EXPECT_GT(peak, 0.15f);  // 0.5 at the mixer's output level
    EXPECT_NEAR(test::peakOf(heard, 24000, 48000), peak, 1e-4f);
    int lag = -1;
    for (int d = 0; d < 2048 && lag < 0; ++d) {
        bool same = true;
        for (size_t i = 30000; i < 30200 && same; ++i) same = std::fabs(heard[i] - master[i - size_t(d)]) < 1e-6f;
        if (same) lag = d;
    }
    EXPECT_GE(lag, 0);
    EXPECT_LE(lag, 3840);
    EXPECT_EQ(builtIn.captured[1][30000], heard[30000]);
    engine->collectGarbage();
}

}  // namespace
}  // namespace pc_master_test
}  // namespace sorvane
