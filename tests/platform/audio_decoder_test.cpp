#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <random>
#include <string>
#include <vector>

#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"
#include "support/video_file.h"

namespace audio_decoder_test {

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

constexpr double kRate = 44100;

// Left and right differ so that a swap or a mix shows.
test::Stereo twoTones(double seconds, double rate = kRate) {
    test::Stereo s;
    s.sampleRate = rate;
    s.left = test::sine(440, seconds, rate, 0.5);
    s.right = test::sine(660, seconds, rate, 0.3);
    return s;
}

// A short decaying burst at `at` in otherwise silent stereo.
test::Stereo clickAt(size_t at, size_t frames, double rate = kRate) {
    test::Stereo s;
    s.sampleRate = rate;
    s.left.assign(frames, 0.0f);
    for (int i = 0; i < 24; ++i) s.left[at + size_t(i)] = float((i % 2 ? -0.9 : 0.9) * std::exp(-i / 5.0));
    s.right = s.left;
    return s;
}

size_t peakIndex(const std::vector<float>& x) {
    size_t best = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

double rmsDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(to - from));
}

void encode(const fs::path& path, const test::Stereo& s, AudioFileFormat format, int bits = 16,
            bool infoHeader = true) {
    EncodeSettings settings;
    settings.format = format;
    settings.sampleRate = s.sampleRate;
    settings.bits = bits;
    settings.bitRate = 256000;
    settings.mp3InfoHeader = infoHeader;
    auto r = encodeAudioFile(path, {s.left, s.right}, settings);
    ASSERT_TRUE(r.ok()) << r.error().description();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

DecodedAudio decodeOk(const fs::path& path, double rate = 0, int channels = 2) {
    DecodeOptions o;
    o.sampleRate = rate;
    o.channels = channels;
    auto r = decodeAudioFile(path, o);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description());
    return r.ok() ? std::move(r).value() : DecodedAudio{};
}

}  // namespace

TEST(AudioDecoder, RoundTripsOfEachFormat) {
    struct Case {
        const char* name;
        AudioFileFormat format;
        int bits;
        bool viaTestWriter;  // written by the test helper's own WAV writer
        double rate;
        double tolerance;    // RMS
        const char* codec;
        int64_t extraFrames;  // decoded beyond the source (AAC keeps its end padding)
        int64_t slack;        // FFmpeg's Ogg Vorbis writer can end its last granule a block early
    };
    using F = AudioFileFormat;
    const Case cases[] = {
        {"a.wav", F::wav, 16, true, kRate, 1e-4, "pcm_s16le", 0, 0},
        {"b.wav", F::wav, 32, true, kRate, 0.0, "pcm_f32le", 0, 0},
        {"c.wav", F::wav, 24, false, kRate, 1e-6, "pcm_s24le", 0, 0},
        {"d.flac", F::flac, 16, false, kRate, 1e-4, "flac", 0, 0},
        {"e.flac", F::flac, 24, false, 96000, 1e-6, "flac", 0, 0},
        {"f.mp3", F::mp3, 16, false, kRate, 0.02, "mp3", 0, 0},
        {"g.aiff", F::aiff, 16, false, kRate, 1e-4, "pcm_s16be", 0, 0},
        {"h.m4a", F::alac, 24, false, 48000, 1e-6, "alac", 0, 0},
        {"i.m4a", F::aac, 16, false, kRate, 0.04, "aac", 956, 0},
        {"j.ogg", F::vorbis, 16, false, kRate, 0.02, "vorbis", 0, 256},
        {"k.opus", F::opus, 16, false, 48000, 0.02, "opus", 0, 0},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = twoTones(1.0, c.rate);
        const auto path = dir / c.name;
        if (c.viaTestWriter) test::writeWav(path, source, c.bits);
        else encode(path, source, c.format, c.bits);
        const auto d = decodeOk(path);
        ASSERT_EQ(d.channels.size(), 2u);
        // Gapless: the lossy formats too come back at the encoded length, in place.
        ASSERT_NEAR(double(d.frames), double(int64_t(source.frames()) + c.extraFrames), double(c.slack));
        EXPECT_EQ(d.sampleRate, c.rate);
        EXPECT_EQ(d.info.sampleRate, c.rate);
        EXPECT_EQ(d.info.channels, 2);
        EXPECT_EQ(d.info.codec, c.codec);
        EXPECT_NEAR(d.info.durationSeconds, 1.0, 0.05);
        const size_t compared = source.frames() - size_t(c.slack);
        EXPECT_LE(rmsDifference(d.channels[0], source.left, 0, compared), c.tolerance);
        EXPECT_LE(rmsDifference(d.channels[1], source.right, 0, compared), c.tolerance);
    }
}

TEST(AudioDecoder, ChannelMapping) {
    test::TempDir dir;
    const auto stereo = twoTones(0.25);
    test::writeWav(dir / "stereo.wav", stereo, 32);
    test::Stereo monoAsStereo = stereo;  // a mono file: write one channel with a 1-channel encoder
    EncodeSettings mono;
    mono.channels = 1;
    mono.bits = 32;
    ASSERT_TRUE(encodeAudioFile(dir / "mono.wav", {stereo.left}, mono).ok());

    const auto toMono = decodeOk(dir / "stereo.wav", 0, 1);
    ASSERT_EQ(toMono.channels.size(), 1u);
    for (size_t i = 0; i < stereo.frames(); i += 97)
        ASSERT_FLOAT_EQ(toMono.channels[0][i], (stereo.left[i] + stereo.right[i]) * 0.5f) << i;

    const auto duplicated = decodeOk(dir / "mono.wav", 0, 2);
    ASSERT_EQ(duplicated.channels.size(), 2u);
    EXPECT_EQ(duplicated.info.channels, 1);
    EXPECT_EQ(duplicated.channels[0], stereo.left);
    EXPECT_EQ(duplicated.channels[1], stereo.left);

    const auto own = decodeOk(dir / "mono.wav", 0, 0);
    EXPECT_EQ(own.channels.size(), 1u);
    EXPECT_EQ(own.channels[0], stereo.left);
}

TEST(AudioDecoder, ResamplingKeepsLengthAndTiming) {
    test::TempDir dir;
    const size_t frames = 44100, at = 30000;
    test::writeWav(dir / "click.wav", clickAt(at, frames), 16);
    std::vector<std::pair<int64_t, int64_t>> progress;
    DecodeOptions o;
    o.sampleRate = 48000;
    o.blockFrames = 8192;
    o.progress = [&](int64_t done, int64_t total) { progress.emplace_back(done, total); };
    auto r = decodeAudioFile(dir / "click.wav", o);
    ASSERT_TRUE(r.ok()) << r.error().description();
    const double expected = double(frames) * 48000 / 44100;  // 48000
    EXPECT_NEAR(double(r->frames), expected, 2.0);
    EXPECT_EQ(r->sampleRate, 48000);
    EXPECT_NEAR(double(peakIndex(r->channels[0])), double(at) * 48000 / 44100, 2.0);
    // Progress after each block, in source frames, rising to the whole file.
    ASSERT_GE(progress.size(), 5u);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back().first, int64_t(frames));
    EXPECT_EQ(progress.back().second, int64_t(frames));
}

// The gapless policy, measured end to end on our own encoder: with the Xing/LAME header the click
// decodes where it was encoded; without it the decoder's and encoder's delay stay in front.
TEST(AudioDecoder, Mp3ClickDecodesAtItsEncodedTime) {
    test::TempDir dir;
    const size_t frames = 88200, at = 22050;
    const auto click = clickAt(at, frames);
    encode(dir / "gapless.mp3", click, AudioFileFormat::mp3);
    encode(dir / "plain.mp3", click, AudioFileFormat::mp3, 16, false);

    const auto gapless = decodeOk(dir / "gapless.mp3");
    EXPECT_EQ(gapless.frames, int64_t(frames));
    EXPECT_NEAR(double(peakIndex(gapless.channels[0])), double(at), 2.0);
    EXPECT_EQ(gapless.info.encoderDelay, 576 + 529);
    EXPECT_GT(gapless.info.encoderPadding, 0);

    const auto plain = decodeOk(dir / "plain.mp3");
    EXPECT_EQ(plain.info.encoderDelay, 0);
    EXPECT_EQ(plain.info.encoderPadding, 0);
    EXPECT_NEAR(double(peakIndex(plain.channels[0])), double(at + 576 + 529), 2.0);
    EXPECT_EQ(plain.frames % 1152, 0);
}

TEST(AudioDecoder, DecodesToTheEndPastAShortHeaderAndOverJunk) {
    test::TempDir dir;
    const auto source = twoTones(3.0);
    encode(dir / "x.mp3", source, AudioFileFormat::mp3);
    std::string bytes;
    {
        std::ifstream in(dir / "x.mp3", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The Info header's frame count (flags 0x0F: frames first) claims half the stream.
    const size_t tag = bytes.find("Info");
    ASSERT_NE(tag, std::string::npos);
    ASSERT_EQ(bytes[tag + 7] & 1, 1);
    uint32_t count = uint32_t(uint8_t(bytes[tag + 8])) << 24 | uint32_t(uint8_t(bytes[tag + 9])) << 16 |
                     uint32_t(uint8_t(bytes[tag + 10])) << 8 | uint32_t(uint8_t(bytes[tag + 11]));
    count /= 2;
    for (int i = 0; i < 4; ++i) bytes[tag + 8 + size_t(i)] = char(count >> (24 - 8 * i));
    writeBytes(dir / "short-header.mp3", bytes);
    // Two files back to back: the second one's ID3 tag and Info frame sit in the middle.
    writeBytes(dir / "twice.mp3", bytes + bytes);

    const auto shortHeader = decodeOk(dir / "short-header.mp3");
    EXPECT_LT(shortHeader.info.estimatedFrames, int64_t(source.frames()) * 2 / 3);
    EXPECT_EQ(shortHeader.frames, int64_t(source.frames()));

    const auto twice = decodeOk(dir / "twice.mp3");
    EXPECT_GE(twice.frames, 2 * int64_t(source.frames()) - 4096);
    // The tone carries on to the end of the second copy.
    const auto& left = twice.channels[0];
    const std::vector<float> silent(20000, 0.0f);
    EXPECT_GT(rmsDifference(std::vector<float>(left.end() - 24000, left.end() - 4000), silent, 0, 20000), 0.3);
}

TEST(AudioDecoder, BadFilesGiveTypedErrors) {
    test::TempDir dir;
    std::mt19937 rng(5);
    std::string garbage(20000, '\0');
    for (auto& c : garbage) c = char(rng());
    writeBytes(dir / "garbage.mp3", garbage);
    writeBytes(dir / "empty.wav", "");
    writeBytes(dir / "text.flac", "this is not audio at all\n");
    writeBytes(dir / "subtitles.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n");
    // A header cut short.
    test::writeWav(dir / "full.wav", twoTones(0.5), 16);
    {
        std::ifstream in(dir / "full.wav", std::ios::binary);
        std::string head(30, '\0');
        in.read(head.data(), 30);
        writeBytes(dir / "cut-header.wav", head);
    }
    // Streams cut in the middle: half of a 3 s file.
    const auto tones = twoTones(3.0);
    encode(dir / "full.flac", tones, AudioFileFormat::flac);
    encode(dir / "full.mp3", tones, AudioFileFormat::mp3);
    for (const char* name : {"full.flac", "full.mp3"}) {
        const auto from = dir / name, to = dir / (std::string("cut-") + name);
        fs::copy_file(from, to);
        fs::resize_file(to, fs::file_size(from) / 2);
    }
    // A WAV cut in its data: FFmpeg alone would load it short.
    fs::copy_file(dir / "full.wav", dir / "cut-data.wav");
    fs::resize_file(dir / "cut-data.wav", fs::file_size(dir / "full.wav") / 3);

    struct Case {
        std::string name;
        DecodeError::Kind kind;
    };
    const Case cases[] = {
        {"missing.wav", DecodeError::Kind::open},
        {"", DecodeError::Kind::open},  // the folder itself
        {"garbage.mp3", DecodeError::Kind::open},
        {"empty.wav", DecodeError::Kind::open},
        {"text.flac", DecodeError::Kind::noAudio},  // FFmpeg reads plain text as a text stream
        {"subtitles.srt", DecodeError::Kind::noAudio},
        {"cut-header.wav", DecodeError::Kind::open},
        {"cut-flac", DecodeError::Kind::read},
        {"cut-mp3", DecodeError::Kind::read},
        {"cut-data.wav", DecodeError::Kind::read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = c.name.empty() ? dir.path() : dir / c.name;
        if (c.name == "cut-flac") path = dir / "cut-full.flac";
        if (c.name == "cut-mp3") path = dir / "cut-full.mp3";
        DecodeOptions o;
        auto r = decodeAudioFile(path, o);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(int(r.error().kind), int(c.kind)) << r.error().description();
        EXPECT_EQ(r.error().path, path.string());
        EXPECT_FALSE(r.error().description().empty());
    }
}

TEST(AudioDecoder, ErrorTextKeepsFFmpegsMessage) {
    test::TempDir dir;
    writeBytes(dir / "x.wav", "RIFF\x10\0\0\0WAVEfmt ");
    auto r = decodeAudioFile(dir / "x.wav", {});
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_NE(r.error().description().find("x.wav"), std::string::npos);
}

TEST(AudioDecoder, ZeroFramesIsEmpty) {
    test::TempDir dir;
    test::Stereo nothing;
    test::writeWav(dir / "nothing.wav", nothing, 16);
    auto r = decodeAudioFile(dir / "nothing.wav", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, DecodeError::Kind::empty);
    EXPECT_EQ(r.error().description(), "nothing.wav decoded to zero frames");
}

TEST(AudioDecoder, StopIsPolledBeforeEachBlock) {
    test::TempDir dir;
    test::writeWav(dir / "t.wav", twoTones(1.0), 16);
    for (int stopAt : {1, 3}) {
        int calls = 0, blocks = 0;
        DecodeOptions o;
        o.blockFrames = 4096;
        o.shouldStop = [&] { return ++calls >= stopAt; };
        o.progress = [&](int64_t, int64_t) { ++blocks; };
        auto r = decodeAudioFile(dir / "t.wav", o);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, DecodeError::Kind::stopped);
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(blocks, stopAt - 1);
    }
}

TEST(AudioDecoder, ReaderDeliversBlocksUntilTheEnd) {
    test::TempDir dir;
    const auto source = twoTones(0.5);
    encode(dir / "t.flac", source, AudioFileFormat::flac);
    auto opened = AudioFileReader::open(dir / "t.flac", 0, 2);
    ASSERT_TRUE(opened.ok());
    auto& reader = **opened;
    EXPECT_EQ(reader.info().container, "flac");
    EXPECT_EQ(reader.info().estimatedFrames, int64_t(source.frames()));
    std::vector<std::vector<float>> planes;
    int64_t total = 0;
    for (;;) {
        auto got = reader.read(planes, 1000);
        ASSERT_TRUE(got.ok());
        if (*got == 0) break;
        EXPECT_LE(*got, 1000 + 4608);  // at most one decoded frame beyond the request
        total += *got;
    }
    EXPECT_EQ(total, int64_t(source.frames()));
    EXPECT_EQ(planes[0].size(), source.frames());
    EXPECT_EQ(reader.sourceFramesRead(), int64_t(source.frames()));
    auto again = reader.read(planes, 1000);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, 0);
}

TEST(AudioDecoder, RefusesBadRequests) {
    test::TempDir dir;
    test::writeWav(dir / "t.wav", twoTones(0.1), 16);
    for (double rate : {std::nan(""), 1e12, 0.5})
        EXPECT_EQ(AudioFileReader::open(dir / "t.wav", rate, 2).error().kind, DecodeError::Kind::converter) << rate;
    EXPECT_EQ(AudioFileReader::open(dir / "t.wav", 44100, 3).error().kind, DecodeError::Kind::converter);
    EXPECT_EQ(AudioFileReader::open(dir / "t.wav", 44100, -1).error().kind, DecodeError::Kind::converter);
}

TEST(AudioDecoder, NamesThatLookLikeUrlsStayLocalFiles) {
    test::TempDir dir;
    // A local file whose name carries a protocol prefix is read as that file.
    fs::create_directories(dir / "http:");
    test::writeWav(dir / "http:" / "x.wav", twoTones(0.1), 16);
    EXPECT_TRUE(decodeAudioFile(dir / "http:" / "x.wav", {}).ok());
    auto r = decodeAudioFile("http://127.0.0.1:9/x.wav", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, DecodeError::Kind::open);
}

TEST(AudioDecoder, AudioOfVideoContainers) {
    test::TempDir dir;
    const auto source = twoTones(1.0);
    test::writeVideoFile(dir / "clip.mov", &source, 1.0);
    test::writeVideoFile(dir / "clip.mp4", &source, 1.0);
    test::writeVideoFile(dir / "silent.mp4", nullptr, 1.0);

    const auto mov = decodeOk(dir / "clip.mov", 48000);
    EXPECT_NEAR(double(mov.frames), 48000, 2);
    const auto mp4 = decodeOk(dir / "clip.mp4");
    EXPECT_GE(mp4.frames, int64_t(source.frames()));
    EXPECT_LE(mp4.frames, int64_t(source.frames()) + 1024);
    EXPECT_EQ(mp4.info.codec, "aac");
    EXPECT_LE(rmsDifference(mp4.channels[0], source.left, 0, source.frames()), 0.05);

    auto r = decodeAudioFile(dir / "silent.mp4", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, DecodeError::Kind::noAudio);
    EXPECT_EQ(r.error().description(), "silent.mp4 has no audio track");
}

TEST(AudioDecoder, ManyChannelsKeepTheirOrder) {
    // A 10-channel float WAV, channel c holding the constant (c + 1) / 16: more channels than an
    // FFmpeg frame has data pointers.
    test::TempDir dir;
    const int channels = 10, frames = 1000;
    std::string b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(char(v >> (8 * i)));
    };
    const uint32_t data = uint32_t(frames * channels * 4);
    b += "RIFF"; put(36 + data, 4); b += "WAVEfmt "; put(16, 4);
    put(3, 2); put(channels, 2); put(44100, 4); put(44100 * channels * 4, 4); put(channels * 4, 2); put(32, 2);
    b += "data"; put(data, 4);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const float v = float(c + 1) / 16.0f;
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put(bits, 4);
        }
    writeBytes(dir / "ten.wav", b);

    const auto own = decodeOk(dir / "ten.wav", 0, 0);
    ASSERT_EQ(own.channels.size(), size_t(channels));
    for (int c = 0; c < channels; ++c) {
        ASSERT_EQ(own.channels[size_t(c)].size(), size_t(frames));
        EXPECT_EQ(own.channels[size_t(c)][500], float(c + 1) / 16.0f) << c;
    }
    // A down-mix needs a layout FFmpeg knows; either way the answer is typed, never a crash.
    DecodeOptions o;
    auto stereo = decodeAudioFile(dir / "ten.wav", o);
    if (stereo.ok()) EXPECT_EQ(stereo->frames, frames);
    else EXPECT_EQ(stereo.error().kind, DecodeError::Kind::converter);
}

TEST(AudioDecoder, FormatChangesMidStream) {
    // Two MP3s back to back, stereo 44100 Hz then mono 48000 Hz: the converter follows the change
    // and the output stays at the asked rate and channel count.
    test::TempDir dir;
    encode(dir / "a.mp3", twoTones(1.0, 44100), AudioFileFormat::mp3);
    EncodeSettings mono;
    mono.format = AudioFileFormat::mp3;
    mono.sampleRate = 48000;
    mono.channels = 1;
    mono.bitRate = 128000;
    ASSERT_TRUE(encodeAudioFile(dir / "b.mp3", {test::sine(440, 1.0, 48000, 0.5)}, mono).ok());
    std::string bytes;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        std::ifstream in(dir / name, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    writeBytes(dir / "both.mp3", bytes);
    for (int channels : {0, 2}) {
        SCOPED_TRACE(channels);
        const auto d = decodeOk(dir / "both.mp3", 44100, channels);
        ASSERT_EQ(d.channels.size(), 2u);
        // 1 s + the second file resampled with its delay and padding (49536 frames at 48000 Hz
        // become 45511); unresampled it would be 4000 frames more.
        EXPECT_NEAR(double(d.frames), 44100.0 + 45511 + 1058, 1200) << d.frames;
        // The second half (mono, resampled) reaches both channels.
        const auto& r = d.channels[1];
        const std::vector<float> silent(20000, 0.0f);
        EXPECT_GT(rmsDifference(std::vector<float>(r.end() - 24000, r.end() - 4000), silent, 0, 20000), 0.2);
    }
}

// ---- Hostile headers (reproductions found by fuzzing) -------------------------------------------

namespace {

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// A mono 8-bit WAV declaring `rate`, with 4096 frames of silence.
std::string u8WavAt(uint32_t rate) {
    std::string b = fromHex("524946462410000057415645666d74201000000001000100");
    for (int i = 0; i < 2; ++i)  // sample rate, then bytes per second (one byte per frame)
        for (int k = 0; k < 4; ++k) b += char((rate >> (8 * k)) & 0xFF);
    return b + fromHex("010008006461746100100000") + std::string(4096, char(0x80));
}

// Bytes the allocator has handed out and not yet taken back (heap and mapped blocks).
int64_t allocatedBytes() {
    const auto m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

// Peak resident size of the process so far, in bytes.
int64_t peakResident() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return int64_t(u.ru_maxrss) * 1024;
}

}  // namespace

TEST(AudioDecoder, StreamRatesOutsideOneKilohertzTo768AreRefused) {
    test::TempDir dir;
    // 45 bytes declaring 750,000,001 Hz: the resampler would build a filter bank of gigabytes.
    writeBytes(dir / "750MHz.wav",
               fromHex("524946462500000057415645666d742010000000010001008117b42c8117b42c01000800646174610100000080"));
    auto huge = decodeAudioFile(dir / "750MHz.wav", {});
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().kind, DecodeError::Kind::rate);
    EXPECT_EQ(huge.error().description(),
              "750MHz.wav has an unsupported sample rate: the stream's sample rate (750000001 Hz) is outside 1 kHz to "
              "768 kHz");
    const struct {
        uint32_t rate;
        bool ok;
    } rows[] = {{1, false}, {999, false}, {1000, true}, {768000, true}, {768001, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        const fs::path file = dir / ("r" + std::to_string(row.rate) + ".wav");
        writeBytes(file, u8WavAt(row.rate));
        for (double out : {0.0, 48000.0}) {  // at 48 kHz, 1 Hz would expand each sample 48,000-fold
            DecodeOptions o;
            o.sampleRate = out;
            auto r = decodeAudioFile(file, o);
            EXPECT_EQ(r.ok(), row.ok) << (r.ok() ? "" : r.error().description());
            if (!row.ok && !r.ok()) {
                EXPECT_EQ(r.error().kind, DecodeError::Kind::rate);
            }
        }
    }
}

TEST(AudioDecoder, ReservationIsBoundedByTheFileSize) {
    test::TempDir dir;
    // 45 bytes whose data chunk claims 115,000,000 frames: reserving from the header alone would
    // take 460 MB per output channel before a single sample is read.
    writeBytes(dir / "claims.wav",
               fromHex("524946462500000057415645666d74201000000001000100401f0000401f00000100080064617461c0c2da0680"));
    const int64_t before = allocatedBytes();
    int64_t during = before;
    DecodeOptions o;
    o.shouldStop = [&] {  // polled once the reservation is made
        during = std::max(during, allocatedBytes());
        return false;
    };
    auto r = decodeAudioFile(dir / "claims.wav", o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, DecodeError::Kind::read);  // it ends after one sample: truncated
    EXPECT_LT(during - before, int64_t(16) << 20);

    // An honest long file still gets its reservation in one piece and decodes in full.
    test::writeWav(dir / "long.wav", twoTones(20.0), 16);
    int64_t capacityAtFirstBlock = 0;
    DecodeOptions whole;
    whole.blockFrames = 4096;
    whole.progress = [&](int64_t, int64_t) {
        if (capacityAtFirstBlock == 0) capacityAtFirstBlock = allocatedBytes() - before;
    };
    const auto decoded = decodeAudioFile(dir / "long.wav", whole);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->frames, int64_t(20.0 * kRate));
    EXPECT_GE(capacityAtFirstBlock, int64_t(2 * 20.0 * kRate * sizeof(float)));
}

TEST(AudioDecoder, NoTagMakesFFmpegAllocateGigabytes) {
    test::TempDir dir;
    // 59 bytes whose LIST/INFO chunk declares a tag of about 2 GB.
    writeBytes(dir / "tag.wav", fromHex("524946463300000057415645666d74201000000001000100401f0000401f0000010008004c495354f"
                                        "0ffffff494e464f4953465400ffff7f616263"));
    const int64_t before = peakResident();
    auto r = decodeAudioFile(dir / "tag.wav", {});
    EXPECT_FALSE(r.ok());
    EXPECT_LT(peakResident() - before, int64_t(300) << 20);
}

}  // namespace audio_decoder_test
