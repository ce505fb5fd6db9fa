#include <gtest/gtest.h>

#include "model/model_harness.h"

namespace audio_output_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {

AudioDeviceDescription device(const std::string& name, int channels = 2, double rate = 48000) {
    AudioDeviceDescription d;
    d.key = name;
    d.name = name;
    d.outputChannels = channels;
    d.nominalRate = rate;
    d.rateRanges = {{44100, 44100}, {48000, 48000}};
    d.periodRange = std::make_pair(64, 2048);
    return d;
}

// Counts every attempt to open a device.
class CountingBackend : public TestAudioBackend {
public:
    Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& c) override {
        ++opens;
        if (failDevice && c.deviceId == *failDevice) return fail(AudioBackendError{"set CurrentDevice", -16});
        return TestAudioBackend::openOutput(c);
    }
    int opens = 0;
    std::optional<uint32_t> failDevice;
};

std::optional<AudioDeviceInfo> named(AudioBackend& b, const std::string& name) {
    for (auto& d : DeviceOutput::outputDevices(b))
        if (d.name == name) return d;
    return std::nullopt;
}

}  // namespace

TEST(AudioOutput, TheChosenDeviceSetsTheEngineRateAndItsRoutingIsRemembered) {
    Harness h;
    h.backend.addDevice(device("Built-in"));
    h.backend.addDevice(device("Party Box", 4, 44100));
    h.defaults().set("audioOutput", "Party Box");
    AppModel& m = h.start();
    EXPECT_TRUE(m.audioRunning());
    ASSERT_TRUE(m.currentOutput());
    EXPECT_EQ(m.currentOutput()->name, "Party Box");
    EXPECT_DOUBLE_EQ(m.engine().sampleRate(), 44100);
    EXPECT_EQ(m.outputRouting().headphones, 2);  // four channels: headphones on the second pair
    EXPECT_EQ(m.audioStatus().toStdString(), L("status.audio", {std::string("Party Box"), int64_t(4)}));

    OutputRouting r = m.outputRouting();
    r.headphones = -1;
    r.booth = 2;
    m.setRouting(r);
    auto saved = h.defaults().dictionaryValue("audioRouting");
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::get<std::string>(saved->at("Party Box").v).rfind("0,-1,2,0,", 0), 0u);
    h.restart();
    EXPECT_EQ(h.model->outputRouting().booth, 2);
    EXPECT_EQ(h.model->outputRouting().headphones, -1);
}

TEST(AudioOutput, StoredRoutingTextsOfOtherLengthsGiveTheDefault) {
    auto d = Defaults::inMemory();
    AudioDeviceInfo info{1, "Two", 2, 44100};
    d->set("audioRouting", DefaultsDictionary{{"Two", "0,2,-1,1"}, {"Two|monoSplit", "x"}});
    EXPECT_EQ(AppModel::savedRouting(*d, info, AppMode::performance, false).headphones, -1);
    EXPECT_EQ(AppModel::savedRouting(*d, info, AppMode::performance, true).headphones, 1);
    EXPECT_TRUE(AppModel::savedRouting(*d, info, AppMode::performance, true).monoSplit);
}

TEST(AudioOutput, ADeviceThatFailsToOpenNeverCostsTheWorkingOutput) {
    Harness h;
    CountingBackend backend;
    backend.addDevice(device("Built-in"));
    backend.addDevice(device("Broken"));
    AppModel::Seams s;
    s.backend = &backend;
    s.nullBackend = &h.null;
    s.clock = &h.clock;
    s.loadPool = &h.loads;
    s.analysisPool = &h.analyses;
    s.startTimers = false;
    s.midi = &h.midi;
    s.probePool = &h.probes;
    AppModel m(s);
    ASSERT_TRUE(m.audioRunning());
    ASSERT_EQ(m.currentOutput()->name, "Built-in");
    ASSERT_TRUE(backend.pump(256));

    const auto broken = named(backend, "Broken");
    backend.failDevice = broken->id;
    const int before = backend.opens;
    m.selectOutput(*broken);
    EXPECT_EQ(backend.opens, before + 1);
    // The built-in output never stopped: it still renders, and the model says where sound goes.
    EXPECT_TRUE(backend.pump(256));
    EXPECT_TRUE(m.audioRunning());
    EXPECT_EQ(m.currentOutput()->name, "Built-in");
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("notice.audio.fallback", {std::string("Broken"), std::string("Built-in")}));

    // Retries back off: none at once, one after 3 s, the next only after 6 s more.
    // The watchdog's device calls run on the probe executor, off the main thread.
    auto watch = [&] {
        m.watchdog();
        h.drain();
    };
    watch();
    EXPECT_EQ(backend.opens, before + 1);
    h.clock.advance(3.1);
    watch();
    EXPECT_EQ(backend.opens, before + 2);
    h.clock.advance(3.1);
    watch();
    EXPECT_EQ(backend.opens, before + 2);
    h.clock.advance(3.1);
    backend.failDevice.reset();  // plugged in properly now
    watch();
    EXPECT_EQ(backend.opens, before + 3);
    EXPECT_EQ(m.currentOutput()->name, "Broken");
    EXPECT_FALSE(m.notice());
    EXPECT_TRUE(backend.pump(256));
}

TEST(AudioOutput, ASavedDeviceThatFailsAtStartFallsBackToTheDefault) {
    Harness h;
    CountingBackend backend;
    backend.addDevice(device("Built-in"));
    backend.addDevice(device("Broken"));
    backend.failDevice = audioDeviceId("Broken");
    h.defaults().set("audioOutput", "Broken");
    AppModel::Seams s;
    s.backend = &backend;
    s.nullBackend = &h.null;
    s.clock = &h.clock;
    s.loadPool = &h.loads;
    s.analysisPool = &h.analyses;
    s.startTimers = false;
    AppModel m(s);
    EXPECT_TRUE(m.audioRunning());
    EXPECT_EQ(m.currentOutput()->name, "Built-in");
    EXPECT_TRUE(m.notice());
    EXPECT_TRUE(backend.pump(256));
    EXPECT_EQ(h.null.pump(256), 0);  // the null device is not running alongside
}

// A start without any sound card: playback still runs on the null device, and the start says
// once, as a problem, that nothing is heard and where a device is chosen; the device that turns
// up later clears it.
TEST(AudioOutput, WithoutAnOutputTheStartSaysSoOnceWithTheWayToChooseOne) {
    Harness h;
    AppModel& m = h.start();
    EXPECT_FALSE(m.audioRunning());
    EXPECT_EQ(m.audioStatus().toStdString(), L("status.audio.none"));
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("notice.audio.none"));
    EXPECT_EQ(m.noticeTone(), AppModel::NoticeTone::warning);
    // The scan's word on the empty music folder comes beside it, not over it.
    h.drain();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(),
              L("library.folderEmpty", {h.musicFolder().string()}) + " " + L("notice.audio.none"));
    EXPECT_EQ(m.noticeTone(), AppModel::NoticeTone::warning);
    EXPECT_EQ(h.null.pump(512), 512);  // the clock still advances
    m.setNotice(std::nullopt);
    m.watchdog();
    h.drain();
    EXPECT_FALSE(m.notice());  // once: the watchdog does not say it again

    h.backend.addDevice(device("USB Card"));
    m.watchdog();
    h.drain();
    ASSERT_EQ(m.audioDevices().size(), 1u);
    EXPECT_TRUE(m.audioRunning());

    // A saved device that cannot open at start says why, and where to choose another.
    h.backend.failOpen = true;
    h.restart();
    ASSERT_TRUE(h.model->notice());
    EXPECT_FALSE(h.model->audioRunning());
    EXPECT_NE(h.model->notice()->toStdString().find(L("notice.audio.choose")), std::string::npos);
}


}  // namespace audio_output_test
