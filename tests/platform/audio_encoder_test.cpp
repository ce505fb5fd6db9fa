#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"

namespace audio_encoder_test {

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

std::vector<std::vector<float>> decodeFile(const fs::path& path, int channels = 0) {
    DecodeOptions o;
    o.channels = channels;
    auto r = decodeAudioFile(path, o);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description());
    return r.ok() ? r->channels : std::vector<std::vector<float>>{};
}

std::vector<fs::path> folderEntries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Integer formats take the decoder's own scale (x · 2^(bits−1)), so values on that grid come back
// exactly; out-of-range values clip and non-finite ones become silence.
TEST(AudioEncoder, LosslessFormatsRoundTripExactlyWithClipping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> input = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 1.5f, -2.0f, nan, inf, 1000.0f / 32768.0f};
    struct Case {
        const char* name;
        AudioFileFormat format;
        int bits;
        std::vector<float> expected;
    };
    const float top16 = 32767.0f / 32768.0f, top24 = 8388607.0f / 8388608.0f;
    const Case cases[] = {
        {"a.wav", AudioFileFormat::wav, 16, {0, 0.5f, -0.5f, 0.25f, -1, top16, -1, 0, 0, 1000.0f / 32768.0f}},
        {"b.wav", AudioFileFormat::wav, 24, {0, 0.5f, -0.5f, 0.25f, -1, top24, -1, 0, 0, 1000.0f / 32768.0f}},
        {"c.wav", AudioFileFormat::wav, 32, {0, 0.5f, -0.5f, 0.25f, -1, 1.5f, -2, 0, 0, 1000.0f / 32768.0f}},
        {"d.flac", AudioFileFormat::flac, 16, {0, 0.5f, -0.5f, 0.25f, -1, top16, -1, 0, 0, 1000.0f / 32768.0f}},
        {"e.flac", AudioFileFormat::flac, 24, {0, 0.5f, -0.5f, 0.25f, -1, top24, -1, 0, 0, 1000.0f / 32768.0f}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeSettings s;
        s.format = c.format;
        s.bits = c.bits;
        const std::vector<float> right(c.expected.rbegin(), c.expected.rend());  // on the grid already
        ASSERT_TRUE(encodeAudioFile(dir / c.name, {input, right}, s).ok());
        const auto d = decodeFile(dir / c.name);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0], c.expected);
        EXPECT_EQ(d[1], right);
    }
}

TEST(AudioEncoder, StreamedBlocksMatchOneCall) {
    test::TempDir dir;
    const auto tone = test::sine(330, 0.7, 48000, 0.6);
    const auto noise = test::whiteNoise(0.7, 48000, 0.3);
    EncodeSettings s;
    s.format = AudioFileFormat::flac;
    s.sampleRate = 48000;
    ASSERT_TRUE(encodeAudioFile(dir / "whole.flac", {tone, noise}, s).ok());

    auto writer = AudioFileWriter::open(dir / "blocks.flac", s);
    ASSERT_TRUE(writer.ok());
    size_t done = 0, block = 1;
    while (done < tone.size()) {
        const size_t n = std::min(block, tone.size() - done);
        const float* planes[2] = {tone.data() + done, noise.data() + done};
        ASSERT_TRUE((*writer)->write(planes, int64_t(n)).ok());
        done += n;
        block = block * 3 + 7;  // 1, 10, 37, ... crossing the encoder's frame size unevenly
    }
    ASSERT_TRUE((*writer)->write(nullptr, 0).ok());
    ASSERT_TRUE((*writer)->finish().ok());
    EXPECT_EQ(decodeFile(dir / "blocks.flac"), decodeFile(dir / "whole.flac"));
    EXPECT_EQ((*writer)->finish().error().kind, EncodeError::Kind::state);
}

TEST(AudioEncoder, Mp3IsGaplessAndCarriesItsDelayHeader) {
    test::TempDir dir;
    for (double rate : {44100.0, 48000.0}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(channels));
            const auto tone = test::sine(1000, 0.5, rate, 0.5);
            EncodeSettings s;
            s.format = AudioFileFormat::mp3;
            s.sampleRate = rate;
            s.channels = channels;
            s.bitRate = 192000;
            std::vector<std::vector<float>> planes(size_t(channels), tone);
            const auto path = dir / "t.mp3";
            ASSERT_TRUE(encodeAudioFile(path, planes, s).ok());
            const auto bytes = readAll(path);
            EXPECT_TRUE(bytes.find("Info") != std::string::npos || bytes.find("Xing") != std::string::npos);
            const auto d = decodeFile(path);
            ASSERT_EQ(int(d.size()), channels);
            EXPECT_EQ(d[0].size(), tone.size());
        }
    }
}

TEST(AudioEncoder, RefusesBadSettingsWithTypedErrors) {
    struct Case {
        const char* name;
        EncodeSettings settings;
        EncodeError::Kind kind;
    };
    auto with = [](auto change) {
        EncodeSettings s;
        change(s);
        return s;
    };
    using F = AudioFileFormat;
    using K = EncodeError::Kind;
    const Case cases[] = {
        {"zero rate", with([](auto& s) { s.sampleRate = 0; }), K::settings},
        {"fractional rate", with([](auto& s) { s.sampleRate = 44100.5; }), K::settings},
        {"nan rate", with([](auto& s) { s.sampleRate = std::nan(""); }), K::settings},
        {"no channels", with([](auto& s) { s.channels = 0; }), K::settings},
        {"wav 8 bits", with([](auto& s) { s.bits = 8; }), K::settings},
        {"flac 32 bits", with([](auto& s) { s.format = F::flac; s.bits = 32; }), K::settings},
        {"mp3 three channels", with([](auto& s) { s.format = F::mp3; s.channels = 3; }), K::settings},
        {"mp3 bit rate", with([](auto& s) { s.format = F::mp3; s.bitRate = 1000000; }), K::settings},
        {"mp3 96 kHz", with([](auto& s) { s.format = F::mp3; s.sampleRate = 96000; }), K::settings},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = AudioFileWriter::open(dir / "x.out", c.settings);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind) << r.error().description();
        EXPECT_FALSE(r.error().message.empty());
    }
    EXPECT_TRUE(folderEntries(dir.path()).empty());  // no temporary file left behind

    auto missingFolder = AudioFileWriter::open(dir / "no" / "such" / "x.wav", {});
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().kind, K::create);

    auto r = encodeAudioFile(dir / "y.wav", {{0.0f, 0.1f}, {0.0f}}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, K::settings);
}

TEST(AudioEncoder, ExistingFileIsReplacedOnlyByAFinishedWriter) {
    test::TempDir dir;
    const auto target = dir / "keep.wav";
    {
        std::ofstream f(target, std::ios::binary);
        f << "previous contents";
    }
    const auto tone = test::sine(440, 0.1, 44100);
    const float* planes[2] = {tone.data(), tone.data()};
    {
        auto writer = AudioFileWriter::open(target, {});
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE((*writer)->write(planes, int64_t(tone.size())).ok());
        EXPECT_EQ(readAll(target), "previous contents");
        // Dropped without finish().
    }
    EXPECT_EQ(readAll(target), "previous contents");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<fs::path>{"keep.wav"});

    auto writer = AudioFileWriter::open(target, {});
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE((*writer)->write(planes, int64_t(tone.size())).ok());
    ASSERT_TRUE((*writer)->finish().ok());
    EXPECT_EQ(folderEntries(dir.path()), std::vector<fs::path>{"keep.wav"});
    const auto d = decodeFile(target);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].size(), tone.size());
    EXPECT_EQ((*writer)->write(planes, 1).error().kind, EncodeError::Kind::state);
}

// A recording named as long as the file system allows (255 bytes) is written and replaced: the
// temp file's name must not outgrow the limit.
TEST(AudioEncoder, LongestFileNamesAreWritten) {
    test::TempDir dir;
    std::string name;
    for (int i = 0; i < 120; ++i) name += "\xC3\xA9";  // "é"
    name += std::string(255 - 4 - name.size(), 'x') + ".wav";
    const auto target = dir / name;
    const auto tone = test::sine(440, 0.05, 44100);
    for (int round = 0; round < 2; ++round) ASSERT_TRUE(encodeAudioFile(target, {tone, tone}, {}).ok()) << round;
    EXPECT_EQ(folderEntries(dir.path()), std::vector<fs::path>{name});
    EXPECT_EQ(decodeFile(target).at(0).size(), tone.size());
}

}  // namespace audio_encoder_test
