// Decoding progress of track loads inside an analysis job.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "audio/engine/analysis_progress.h"
#include "audio/deck/track_buffer.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"

namespace sorvane {
namespace track_progress_test {
namespace {

// A FLAC file whose stream header gives its length as unknown (total samples 0), as a stream
// written on the fly does.
void writeFlacOfUnknownLength(const std::filesystem::path& path, const std::vector<float>& mono) {
    EncodeSettings settings;
    settings.format = AudioFileFormat::flac;
    settings.sampleRate = 44100;
    settings.channels = 2;
    ASSERT_TRUE(encodeAudioFile(path, {mono, mono}, settings).ok());
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // STREAMINFO starts at byte 8; its 36-bit sample count ends at byte 25.
    bytes[21] = char(uint8_t(bytes[21]) & 0xF0);
    for (int i = 22; i < 26; ++i) bytes[size_t(i)] = 0;
    f.seekp(0);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// The decoder reports at most 99: the end of the analysis (100) is reported by whoever finishes
// the job, so the browser never drops a track's progress while its decode is still running.
TEST(TrackProgress, NeverReportsTheEndItself) {
    test::TempDir dir;
    const auto mono = test::sine(440, 3.0, 44100);
    const auto known = dir / "known.wav";
    test::writeWav(known, test::toStereo(mono, 44100), 16);
    const auto unknown = dir / "unknown.flac";
    writeFlacOfUnknownLength(unknown, mono);
    for (const auto& path : {known, unknown}) {
        std::vector<int> reports;
        auto sink = std::make_shared<AnalysisProgressSink>([&](int p) { reports.push_back(p); });
        {
            AnalysisProgressSink::Binding binding(sink);
            auto t = TrackBuffer::load(path, 44100);
            ASSERT_TRUE(t.ok()) << t.error().description();
            EXPECT_EQ(t.value()->frames(), 3 * 44100);
        }
        for (int p : reports) EXPECT_LT(p, 100) << path;
        for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
    }
}

// Asked for no rate (0 or below), a load keeps the file's own rate and says so; a rate that is
// not a number is refused.
TEST(TrackProgress, NoRateKeepsTheFilesRate) {
    test::TempDir dir;
    const auto path = dir / "r.wav";
    test::writeWav(path, test::toStereo(test::sine(440, 0.5, 22050), 22050), 16);
    for (double none : {0.0, -48000.0}) {
        auto t = TrackBuffer::load(path, none);
        ASSERT_TRUE(t.ok()) << t.error().description();
        EXPECT_EQ(t.value()->sampleRate(), 22050) << none;
        EXPECT_NEAR(t.value()->duration(), 0.5, 1e-3) << none;
    }
    auto nan = TrackBuffer::load(path, NAN);
    ASSERT_FALSE(nan.ok());
    EXPECT_EQ(nan.error().kind, TrackLoadError::Kind::converter);
}

}  // namespace
}  // namespace track_progress_test
}  // namespace sorvane
