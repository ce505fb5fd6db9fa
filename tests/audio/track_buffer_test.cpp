// Track buffers decoded from files through the platform decoder, and wrapped samples.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "audio/engine/analysis_progress.h"
#include "audio/deck/track_buffer.h"
#include "support/synth.h"

namespace sorvane {
namespace track_buffer_test {
namespace {

TEST(TrackBuffer, DecodesAWholeFileAtTheAskedRate) {
    test::TempDir dir;
    const auto path = dir / "Song.final.wav";
    test::writeWav(path, test::toStereo(test::sine(440, 2.0, 44100), 44100), 16);
    std::vector<int> reports;
    auto sink = std::make_shared<AnalysisProgressSink>([&](int p) { reports.push_back(p); });
    Result<Ref<TrackBuffer>, TrackLoadError> loaded = fail(TrackLoadError{});
    {
        AnalysisProgressSink::Binding binding(sink);
        loaded = TrackBuffer::load(path, 48000);
    }
    ASSERT_TRUE(loaded.ok()) << loaded.error().description();
    const auto& t = *loaded.value();
    EXPECT_EQ(t.title(), "Song.final");
    EXPECT_DOUBLE_EQ(t.sampleRate(), 48000);
    EXPECT_NEAR(double(t.frames()), 2.0 * 48000, 64);
    EXPECT_NEAR(t.duration(), 2.0, 0.002);
    EXPECT_FALSE(reports.empty());
    EXPECT_LT(reports.back(), 100);  // the decoder never reports 100 itself
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
}

// A stream whose header gives no usable length (as recorders in progress write it) decodes to
// its end: the length estimate never cuts the track.
TEST(TrackBuffer, DecodesToTheEndWhateverTheHeaderClaims) {
    test::TempDir dir;
    const auto path = dir / "open.wav";
    test::writeWav(path, test::toStereo(test::sine(440, 1.0, 48000), 48000), 16);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const auto data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        const char unknown[4] = {'\xff', '\xff', '\xff', '\xff'};
        f.seekp(std::streamoff(data + 4));
        f.write(unknown, 4);
        f.seekp(4);
        f.write(unknown, 4);
    }
    auto t = TrackBuffer::load(path, 48000);
    ASSERT_TRUE(t.ok()) << t.error().description();
    EXPECT_EQ(t.value()->frames(), 48000);
}

TEST(TrackBuffer, ErrorsCarryTheirTexts) {
    test::TempDir dir;
    auto stopped = TrackBuffer::load(dir / "a.wav", 48000);
    ASSERT_FALSE(stopped.ok());  // missing file: the platform's own error
    EXPECT_EQ(stopped.error().kind, TrackLoadError::Kind::platform);

    const auto path = dir / "b.wav";
    test::writeWav(path, test::toStereo(test::sine(440, 1.0, 44100), 44100), 16);
    auto s = TrackBuffer::load(path, 48000, [] { return true; });
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().kind, TrackLoadError::Kind::stopped);
    EXPECT_EQ(s.error().description(), "decoding b.wav was stopped");

    TrackLoadError e;
    e.url = "x/Track.mp3";
    e.kind = TrackLoadError::Kind::empty;
    EXPECT_EQ(e.description(), "Track.mp3 decoded to zero frames");
    e.kind = TrackLoadError::Kind::converter;
    EXPECT_EQ(e.description(), "cannot convert Track.mp3 to the engine format");
    EXPECT_TRUE(VideoFileAudio::isVideo("clip.MOV"));
    EXPECT_FALSE(VideoFileAudio::isVideo("song.wav"));
}

TEST(TrackBuffer, MonoAndNativeDecodes) {
    test::TempDir dir;
    const auto path = dir / "m.wav";
    test::Stereo st;
    st.sampleRate = 22050;
    st.left = test::sine(100, 0.5, 22050, 0.5);
    st.right = std::vector<float>(st.left.size(), 0.0f);
    test::writeWav(path, st, 32);
    auto mono = TrackBuffer::decodeMono(path, 11025);
    ASSERT_TRUE(mono.ok());
    EXPECT_NEAR(double(mono.value().size()), 0.5 * 11025, 32);
    auto native = TrackBuffer::decodeNative(path);
    ASSERT_TRUE(native.ok());
    EXPECT_EQ(native.value().rate, 22050);
    ASSERT_EQ(native.value().channels.size(), 2u);
    EXPECT_EQ(native.value().channels[1][100], 0.0f);
    EXPECT_NEAR(native.value().channels[0][55], st.left[55], 1e-6);
}

TEST(TrackBuffer, CopyingConstructor) {
    auto t = TrackBuffer::copy("t", "t.wav", 48000, nullptr, nullptr, 0);
    EXPECT_EQ(t->frames(), 1);
    EXPECT_EQ(t->left()[0], 0.0f);
    const float l[3] = {1, 2, 3}, r[3] = {4, 5, 6};
    auto u = TrackBuffer::copy("u", "u.wav", 48000, l, r, 3);
    EXPECT_EQ(u->frames(), 3);
    EXPECT_EQ(u->right()[2], 6.0f);
}

}  // namespace
}  // namespace track_buffer_test
}  // namespace sorvane

#include "audio/output/device_output.h"
#include "audio/engine/mix_engine.h"
#include "platform/audio_backend.h"

namespace sorvane {
namespace track_buffer_test {
namespace {

// A file through the decoder, the engine and the null device comes back sample-aligned at the
// gain of the mixer laws (the default output level, everything else open).
TEST(TrackBuffer, FileThroughTheEngineComesBackAligned) {
    constexpr double rate = 44100;
    test::TempDir dir;
    const auto path = dir / "in.wav";
    test::Stereo in;
    in.sampleRate = rate;
    in.left = test::whiteNoise(1.5, rate, 0.4, 3);
    in.right = test::sine(220, 1.5, rate, 0.3);
    test::writeWav(path, in, 32);
    auto engine = std::make_shared<MixEngine>(rate, 4);
    auto track = TrackBuffer::load(path, rate);
    ASSERT_TRUE(track.ok());
    NullAudioBackend device(NullAudioBackend::Clock::manual);
    auto output = DeviceOutput::create(device, *DeviceOutput::defaultOutputDevice(device), engine, 512).value();
    ASSERT_TRUE(output->start().ok());
    test::Stereo out;
    bool capture = false;
    device.setSink([&](const float* const* ch, int, int frames) {
        if (!capture) return;
        out.left.insert(out.left.end(), ch[0], ch[0] + frames);
        out.right.insert(out.right.end(), ch[1], ch[1] + frames);
    });
    engine->load(track.value(), 1);
    engine->send(EngineCommand::crossfader(0));
    engine->send(EngineCommand::deckDouble(CommandKind::seek, 1, 0.25));
    device.pump(22016);  // the crossfader settles
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    capture = true;
    device.pump(22050);
    const float g = float(std::pow(10.0, -9.0 / 20.0));
    const size_t start = size_t(0.25 * rate);
    float worst = 0;
    for (size_t i = 1000; i < 22050; ++i) {  // after the start fade
        worst = std::max(worst, std::fabs(out.left[i] - g * in.left[start + i]));
        worst = std::max(worst, std::fabs(out.right[i] - g * in.right[start + i]));
    }
    EXPECT_LT(worst, 1e-4f);
}

}  // namespace
}  // namespace track_buffer_test
}  // namespace sorvane
