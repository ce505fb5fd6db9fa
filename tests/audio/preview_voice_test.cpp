// The browser's pre-listen voice, its loader's tickets and notices, and the automatic cue levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/engine/preview_loader.h"
#include "audio/engine/preview_voice.h"
#include "audio/output/device_output.h"
#include "engine_support.h"
#include "platform/audio_backend.h"
#include "platform/realtime.h"
#include "platform/strings.h"

namespace sorvane {
namespace preview_voice_test {
namespace {

Ref<TrackBuffer> constantTrack(float value, double seconds, double rate) {
    std::vector<float> x(size_t(seconds * rate), value);
    return TrackBuffer::copy("c", "c.wav", rate, x.data(), x.data(), int64_t(x.size()));
}

// Renders one block on the voice inside a render scope; returns a released buffer, if any.
const TrackBuffer* renderBlock(PreviewVoice& v, std::vector<float>& l, std::vector<float>& r, int n) {
    l.assign(size_t(n), 0);
    r.assign(size_t(n), 0);
    realtime::RenderScope scope;
    return v.render(n, l.data(), r.data());
}

TEST(PreviewVoice, StartsAtTheTimeInTheBuffersRateAndFadesIn) {
    PreviewVoice v(48000);
    auto t = constantTrack(1.0f, 40, 44100);
    t->retain();
    EXPECT_EQ(v.play(t.get(), 30), nullptr);
    EXPECT_DOUBLE_EQ(v.positionFrames(), 30 * 44100.0);
    EXPECT_DOUBLE_EQ(v.stepForTesting(), 0.91875);
    std::vector<float> l, r;
    EXPECT_EQ(renderBlock(v, l, r, 256), nullptr);
    // Volume 0.5, 1/240 per sample: 0.5 after 120 samples.
    EXPECT_NEAR(l[59], 60.0f / 240, 1e-5f);
    EXPECT_NEAR(l[119], 0.5f, 1e-5f);
    EXPECT_EQ(l[200], 0.5f);
    EXPECT_TRUE(v.state().playing);
    EXPECT_NEAR(v.state().position, 30 + 256 * 0.91875 / 44100, 1e-9);
    const TrackBuffer* old = v.play(nullptr, 0);
    EXPECT_EQ(old, t.get());
    old->release();
}

TEST(PreviewVoice, StopFadesToSilenceAndHandsTheBufferBack) {
    PreviewVoice v(48000);
    auto t = constantTrack(1.0f, 2, 48000);
    t->retain();
    v.play(t.get(), 0);
    std::vector<float> l, r;
    renderBlock(v, l, r, 512);
    v.stop();
    const TrackBuffer* back = renderBlock(v, l, r, 512);
    EXPECT_EQ(back, t.get());
    EXPECT_NEAR(l[0], 0.5f - 1.0f / 240, 1e-5f);
    EXPECT_LT(l[119], 1e-5f);  // about 120 samples: the gain stops at exactly 0
    EXPECT_EQ(l[121], 0.0f);
    EXPECT_EQ(l[400], 0.0f);
    EXPECT_FALSE(v.state().playing);
    EXPECT_FALSE(v.hasTrack());
    back->release();
}

TEST(PreviewVoice, SeekPastTheEndEndsAtOnceAndBadValuesChangeNothing) {
    PreviewVoice v(48000);
    auto t = constantTrack(1.0f, 1, 48000);
    t->retain();
    v.play(t.get(), std::nan(""));
    EXPECT_EQ(v.positionFrames(), 0);
    v.seek(1e9);
    EXPECT_EQ(v.positionFrames(), 47999);
    v.setVolume(std::nanf(""));
    EXPECT_EQ(v.state().volume, 0.5f);
    v.setVolume(3);
    EXPECT_EQ(v.state().volume, 1.0f);
    std::vector<float> l, r;
    const TrackBuffer* back = renderBlock(v, l, r, 64);
    EXPECT_EQ(back, t.get());
    EXPECT_EQ(l[0], 0.0f);
    back->release();
}

struct PreviewRig {
    std::shared_ptr<MixEngine> engine = std::make_shared<MixEngine>(48000, 2);
    TestAudioBackend backend;
    std::unique_ptr<DeviceOutput> output;
    std::deque<std::function<void()>> jobs;
    PreviewRig() {
        AudioDeviceDescription d;
        d.key = "test:2";
        d.name = "Speakers";
        d.outputChannels = 2;
        d.nominalRate = 48000;
        backend.addDevice(d);
        auto created = DeviceOutput::create(backend, DeviceOutput::outputDevices(backend).at(0), engine, 256);
        EXPECT_TRUE(created.ok());
        output = std::move(created.value());
        output->setRouting(OutputRouting::standard(2));
        EXPECT_TRUE(output->start().ok());
    }
    void pump(int frames) {
        for (int done = 0; done < frames; done += 256) ASSERT_TRUE(backend.pump(256));
    }
    PreviewLoader::Run runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runJobs() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    float lastPeak(int frames) const {
        const auto& c = backend.captured[0];
        return test::peakOf(c, c.size() - size_t(frames), c.size());
    }
};

TEST(PreviewOnDevice, StartStartStopLeavesSilence) {
    PreviewRig rig;
    // On a two-channel device the pre-listen plays into the master.
    rig.engine->preview(test::sineTrack(440, 2, 48000, 0.5f), 0);
    rig.pump(4800);
    EXPECT_GT(rig.lastPeak(2400), 0.2f);
    rig.engine->preview(test::sineTrack(660, 2, 48000, 0.5f), 0);
    rig.pump(4800);
    EXPECT_NEAR(test::frequencyOf(rig.backend.captured[0], rig.backend.captured[0].size() - 2400,
                                  rig.backend.captured[0].size(), 48000),
                660, 1);
    rig.engine->previewControl(PreviewControlKind::stop);
    rig.pump(4800);
    EXPECT_EQ(rig.lastPeak(4000), 0.0f);
    EXPECT_FALSE(rig.engine->previewState().playing);
    rig.engine->collectGarbage();
}

TEST(PreviewOnDevice, ADecodeThatFinishesAfterAStopOrANewerStartNeverPlays) {
    PreviewRig rig;
    auto decode = [](const std::filesystem::path& url, double rate) -> Result<Ref<TrackBuffer>, TrackLoadError> {
        return test::sineTrack(url == "a.wav" ? 440 : 660, 2, rate, 0.5f);
    };
    PreviewLoader loader(*rig.engine, rig.runner(), decode);
    loader.start("a.wav", 0);
    loader.stop();
    rig.runJobs();  // the decode of a.wav finishes late
    rig.pump(4800);
    EXPECT_EQ(rig.lastPeak(4800), 0.0f);
    EXPECT_FALSE(rig.engine->previewState().playing);

    loader.start("a.wav", 0);
    loader.start("b.wav", 0);
    rig.runJobs();  // a.wav finishes after b.wav was asked for: only b plays
    rig.pump(4800);
    const auto& c = rig.backend.captured[0];
    EXPECT_NEAR(test::frequencyOf(c, c.size() - 2400, c.size(), 48000), 660, 1);
    EXPECT_TRUE(rig.engine->previewState().playing);
}

TEST(PreviewOnDevice, AnUndecodableFileStopsThePreviewWithANotice) {
    PreviewRig rig;
    PreviewLoader loader(*rig.engine, rig.runner(), [](const std::filesystem::path& url, double rate) {
        if (url == "broken.mp3") return Result<Ref<TrackBuffer>, TrackLoadError>(fail(TrackLoadError{TrackLoadError::Kind::empty, url, {}}));
        return Result<Ref<TrackBuffer>, TrackLoadError>(test::sineTrack(440, 2, rate, 0.5f));
    });
    std::vector<PreviewLoader::Notice> notices;
    loader.onNotice = [&](const PreviewLoader::Notice& n) { notices.push_back(n); };
    loader.start("good.wav", 0);
    rig.runJobs();
    rig.pump(2400);
    EXPECT_TRUE(rig.engine->previewState().playing);
    loader.start("broken.mp3", 0);
    rig.runJobs();
    rig.pump(4800);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].key, "preview.message.failed");
    EXPECT_TRUE(hasString(notices[0].key));
    EXPECT_EQ(notices[0].url, "broken.mp3");
    EXPECT_FALSE(rig.engine->previewState().playing);
    EXPECT_EQ(rig.lastPeak(4000), 0.0f);
}

TEST(PreviewOnDevice, RealUndecodableFileGivesANotice) {
    PreviewRig rig;
    const auto path = std::filesystem::temp_directory_path() / "sorvane-preview-not-audio.mp3";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not audio", f);
        std::fclose(f);
    }
    PreviewLoader loader(*rig.engine, rig.runner());
    int notices = 0;
    loader.onNotice = [&](const PreviewLoader::Notice&) { ++notices; };
    loader.start(path, 0);
    rig.runJobs();
    EXPECT_EQ(notices, 1);
    rig.pump(512);
    EXPECT_FALSE(rig.engine->previewState().playing);
    std::filesystem::remove(path);
}

TEST(PreviewOnDevice, HeadphonesTakeThePreviewOnAFourChannelDevice) {
    auto engine = std::make_shared<MixEngine>(48000, 2);
    std::vector<float> ch[4];
    for (auto& c : ch) c.assign(4800, 0);
    float* ptrs[4] = {ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()};
    engine->preview(test::sineTrack(440, 2, 48000, 0.5f), 0);
    engine->render(4800, ptrs, 4, nullptr);
    EXPECT_EQ(test::peakOf(ch[0], 0, 4800), 0.0f);
    EXPECT_GT(test::peakOf(ch[2], 2400, 4800), 0.2f);
    engine->previewControl(PreviewControlKind::toHeadphones, 0, false);
    engine->render(4800, ptrs, 4, nullptr);
    EXPECT_GT(test::peakOf(ch[0], 2400, 4800), 0.2f);
}

TEST(AutoCueLevel, LevelsIndicesAndFirstSound) {
    ASSERT_EQ(AutoCueLevel::levelsDB.size(), 8u);
    EXPECT_EQ(AutoCueLevel::levelsDB[0], -36);
    EXPECT_EQ(AutoCueLevel::levelsDB[7], -78);
    EXPECT_EQ(AutoCueLevel::levelsDB[size_t(AutoCueLevel::cratelineDefault)], -60);
    EXPECT_EQ(AutoCueLevel::index(0), 4);
    EXPECT_EQ(AutoCueLevel::index(3), 2);
    EXPECT_EQ(AutoCueLevel::cratelineNumber(8), 5);
    EXPECT_EQ(AutoCueLevel::cratelineNumber(0), 1);

    // Silence, then a quiet sound at frame 1000 and a loud one at frame 5000 (44.1 kHz).
    std::vector<float> x(44100, 0.0f);
    x[1000] = 0.001f;  // -60 dBFS
    x[5000] = 0.5f;
    auto t = TrackBuffer::copy("s", "s.wav", 44100, x.data(), x.data(), int64_t(x.size()));
    EXPECT_DOUBLE_EQ(*AutoCueLevel::cue(4, *t, std::nullopt), 294.0 * 3 / 44100);   // 1000 -> 882
    EXPECT_DOUBLE_EQ(*AutoCueLevel::cue(0, *t, std::nullopt), 294.0 * 17 / 44100);  // 5000 -> 4998
    EXPECT_EQ(AutoCueLevel::cue(AutoCueLevel::memory, *t, 2.5), 2.5);
    EXPECT_EQ(AutoCueLevel::cue(AutoCueLevel::memory, *t, std::nullopt), std::nullopt);
    EXPECT_EQ(AutoCueLevel::cue(9, *t, 1.0), std::nullopt);
    auto silent = constantTrack(0, 1, 44100);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(AutoCueLevel::cue(i, *silent, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace preview_voice_test
}  // namespace sorvane
