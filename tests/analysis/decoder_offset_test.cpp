#include "analysis/decoder_offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/synth.h"

namespace sorvane {
namespace decoder_offset_test {
namespace {

using H = DecoderOffset::MP3Header;
using Bytes = std::vector<uint8_t>;

// A first frame: header bytes, side information of the right size, then an optional
// Xing/Info header with its flags, fields and an encoder extension.
struct FrameSpec {
    uint8_t b1 = 0xFB;  // MPEG-1 layer III
    uint8_t b3 = 0x64;  // stereo
    size_t side = 32;
    const char* tag = "Info";
    uint8_t flags = 0x0F;
    const char* encoder = "LAME";
    int delay = 576;
    size_t extensionBytes = 36;
    size_t junkBefore = 0;
};

Bytes frame(const FrameSpec& s) {
    Bytes b(s.junkBefore, 0x12);
    b.insert(b.end(), {0xFF, s.b1, 0x90, s.b3});
    b.insert(b.end(), s.side, 0);
    if (s.tag) {
        b.insert(b.end(), s.tag, s.tag + 4);
        b.insert(b.end(), {0, 0, 0, s.flags});
        size_t fields = ((s.flags & 1) ? 4 : 0) + ((s.flags & 2) ? 4 : 0) + ((s.flags & 4) ? 100 : 0) +
                        ((s.flags & 8) ? 4 : 0);
        b.insert(b.end(), fields, 0x33);
        Bytes ext(s.extensionBytes, 0);
        for (size_t i = 0; i < 4 && i < ext.size(); ++i) ext[i] = uint8_t(s.encoder[i]);
        if (ext.size() > 22) {
            ext[21] = uint8_t(s.delay >> 4);
            ext[22] = uint8_t((s.delay & 0x0F) << 4);
        }
        b.insert(b.end(), ext.begin(), ext.end());
    } else {
        b.insert(b.end(), 200, 0x55);
    }
    return b;
}

TEST(DecoderOffset, ClassifiesFirstFrames) {
    struct Case {
        const char* name;
        FrameSpec spec;
        H expected;
    };
    FrameSpec lame;
    FrameSpec noDelay;
    noDelay.delay = 0;
    FrameSpec xingOther;
    xingOther.tag = "Xing";
    xingOther.encoder = "Lavf";
    FrameSpec plain;
    plain.tag = nullptr;
    FrameSpec mpeg2Mono;  // tag at offset 13
    mpeg2Mono.b1 = 0xF3;
    mpeg2Mono.b3 = 0xC4;
    mpeg2Mono.side = 9;
    FrameSpec mpeg1Mono;
    mpeg1Mono.b3 = 0xC0;
    mpeg1Mono.side = 17;
    FrameSpec mpeg2Stereo;
    mpeg2Stereo.b1 = 0xE3;
    mpeg2Stereo.side = 17;
    FrameSpec shortTail;  // fewer than 24 bytes of extension
    shortTail.tag = "Xing";
    shortTail.extensionBytes = 23;
    FrameSpec fewFields;  // only a frame count
    fewFields.flags = 0x01;
    FrameSpec afterJunk;
    afterJunk.junkBefore = 7;
    FrameSpec wrongSide;  // MPEG-1 stereo, but the tag sits where a mono frame would have it
    wrongSide.side = 17;
    Case cases[] = {
        {"lame", lame, H::lame},
        {"lame without delay", noDelay, H::infoNoDelay},
        {"xing of another encoder", xingOther, H::otherInfo},
        {"plain", plain, H::plain},
        {"mpeg2 mono", mpeg2Mono, H::lame},
        {"mpeg1 mono", mpeg1Mono, H::lame},
        {"mpeg2 stereo", mpeg2Stereo, H::lame},
        {"short extension", shortTail, H::infoNoDelay},
        {"frame count only", fewFields, H::lame},
        {"sync after junk", afterJunk, H::lame},
        {"tag not at side offset", wrongSide, H::plain},
    };
    for (const auto& c : cases) {
        Bytes b = frame(c.spec);
        EXPECT_EQ(DecoderOffset::classify(b.data(), b.size()), c.expected) << c.name;
    }
    // The LAME extension of an MPEG-1 stereo frame with all four fields starts 36 + 8 + 112 in.
    Bytes b = frame(lame);
    EXPECT_EQ(std::string(b.begin() + 156, b.begin() + 160), "LAME");

    Bytes none(100, 0x11);
    EXPECT_EQ(DecoderOffset::classify(none.data(), none.size()), H::unknown);
    Bytes tiny = {0xFF, 0xFB, 0x90, 0x64};
    EXPECT_EQ(DecoderOffset::classify(tiny.data(), tiny.size()), H::unknown);
    Bytes cut = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0};  // tag position beyond the bytes
    EXPECT_EQ(DecoderOffset::classify(cut.data(), cut.size()), H::unknown);
}

TEST(DecoderOffset, RawValuesAndShifts) {
    const std::pair<H, double> table[] = {{H::notMP3, 0.0},       {H::plain, -0.016},
                                          {H::lame, -0.055},      {H::otherInfo, -0.031},
                                          {H::infoNoDelay, -0.018}, {H::unknown, -0.018}};
    for (auto [h, shift] : table) {
        EXPECT_EQ(DecoderOffset::cratelineToPlayback(h), shift);
        EXPECT_EQ(DecoderOffset::fromRawValue(DecoderOffset::rawValue(h)), h);
    }
    EXPECT_FALSE(DecoderOffset::fromRawValue("Lame"));
    EXPECT_FALSE(DecoderOffset::fromRawValue(""));
}

void writeBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST(DecoderOffset, ReadsFilesAfterTheirTag) {
    test::TempDir dir;
    Bytes lame = frame(FrameSpec{});
    writeBytes(dir / "SONG.MP3", lame);
    EXPECT_EQ(DecoderOffset::header(dir / "SONG.MP3"), H::lame);
    writeBytes(dir / "song.mp4", lame);
    EXPECT_EQ(DecoderOffset::header(dir / "song.mp4"), H::notMP3);
    EXPECT_EQ(DecoderOffset::header(dir / "missing"), H::notMP3);
    EXPECT_EQ(DecoderOffset::header(dir / "missing.mp3"), H::unknown);
    EXPECT_EQ(DecoderOffset::cratelineToPlayback(dir / "missing.mp3"), -0.018);
    test::writeWav(dir / "a.wav", test::toStereo(test::sine(440, 0.1, 44100), 44100));
    EXPECT_EQ(DecoderOffset::cratelineToPlayback(dir / "a.wav"), 0.0);
    writeBytes(dir / "short.mp3", Bytes(9, 0xFF));
    EXPECT_EQ(DecoderOffset::header(dir / "short.mp3"), H::unknown);

    // Version 4 tag with a footer: the audio starts at size + 20. The tag body is made of bytes that
    // look like a plain frame, so taking the wrong start would classify differently.
    auto tagged = [&](uint8_t flags) {
        Bytes b = {'I', 'D', '3', 4, 0, flags, 0, 0, 0, 30};
        b.insert(b.end(), 30, 0);
        Bytes footer = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0};  // would be read as a plain frame
        b.insert(b.end(), footer.begin(), footer.end());
        b.insert(b.end(), lame.begin(), lame.end());
        return b;
    };
    writeBytes(dir / "footer.mp3", tagged(0x10));
    EXPECT_EQ(DecoderOffset::header(dir / "footer.mp3"), H::lame);
    writeBytes(dir / "nofooter.mp3", tagged(0x00));
    EXPECT_NE(DecoderOffset::header(dir / "nofooter.mp3"), H::lame);
    // A tag that covers the whole file leaves nothing to read.
    writeBytes(dir / "onlytag.mp3", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(DecoderOffset::header(dir / "onlytag.mp3"), H::unknown);
}

}  // namespace
}  // namespace decoder_offset_test
}  // namespace sorvane

// Where our decoder puts a click encoded at a known time, per header class. MP3s carrying the
// encoder delay are decoded gaplessly; without it the encoder delay (576 samples) and, without any
// header, also the decoder delay (529 samples) stay in front of the audio.
#include <cstring>

#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"

namespace sorvane {
namespace decoder_offset_test {
namespace {

TEST(DecoderOffset, OurDecoderFirstSamplePerHeaderClass) {
    test::TempDir dir;
    const double rate = 44100;
    std::vector<float> click(size_t(rate * 2.5), 0.0f);
    for (size_t i = 0; i < 200; ++i)
        click[size_t(rate) + i] = float(0.8 * std::sin(2 * M_PI * 1000 * double(i) / rate) * std::exp(-double(i) / 80));

    auto encode = [&](bool infoHeader) {
        EncodeSettings s;
        s.format = AudioFileFormat::mp3;
        s.sampleRate = rate;
        s.channels = 1;
        s.bitRate = 192000;
        s.mp3InfoHeader = infoHeader;
        auto path = dir / "click.mp3";
        auto w = AudioFileWriter::open(path, s);
        EXPECT_TRUE(w.ok());
        const float* planes[1] = {click.data()};
        EXPECT_TRUE((*w)->write(planes, int64_t(click.size())).ok());
        EXPECT_TRUE((*w)->finish().ok());
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), {});
    };
    // The encoder extension of the Info frame: where the name and the delay bytes sit.
    auto extension = [](const Bytes& b) -> size_t {
        size_t start = 0;
        if (b.size() > 10 && std::memcmp(b.data(), "ID3", 3) == 0)
            start = size_t((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F)) + 10;
        for (size_t i = start; i + 160 < b.size() && i < start + 200; ++i) {
            if (std::memcmp(&b[i], "Info", 4) && std::memcmp(&b[i], "Xing", 4)) continue;
            uint8_t f = b[i + 7];
            return i + 8 + ((f & 1) ? 4 : 0) + ((f & 2) ? 4 : 0) + ((f & 4) ? 100 : 0) + ((f & 8) ? 4 : 0);
        }
        return 0;
    };
    auto onsetMs = [&](const Bytes& file, H expected) {
        auto path = dir / "variant.mp3";
        writeBytes(path, file);
        EXPECT_EQ(DecoderOffset::header(path), expected);
        DecodeOptions options;
        options.sampleRate = rate;
        options.channels = 1;
        auto decoded = decodeAudioFile(path, options);
        EXPECT_TRUE(decoded.ok());
        if (!decoded.ok()) return 1e9;
        const auto& y = decoded->channels[0];
        float peak = 0;
        for (float v : y) peak = std::max(peak, std::fabs(v));
        for (size_t i = 0; i < y.size(); ++i)
            if (std::fabs(y[i]) > 0.1f * peak) return (double(i) / rate - 1.0) * 1000.0;
        return 1e9;
    };

    Bytes info = encode(true);
    size_t e = extension(info);
    ASSERT_GT(e, 0u);
    Bytes lame = info;
    std::memcpy(&lame[e], "LAME", 4);
    Bytes noDelay = info;
    noDelay[e + 21] = 0;
    noDelay[e + 22] &= 0x0F;
    std::memcpy(&noDelay[e], "LAME", 4);

    const double sampleMs = 1000.0 / rate;
    EXPECT_NEAR(onsetMs(lame, H::lame), 0.0, 0.5);
    EXPECT_NEAR(onsetMs(info, H::otherInfo), 0.0, 0.5);  // our encoder names itself, not LAME
    EXPECT_NEAR(onsetMs(noDelay, H::infoNoDelay), 576 * sampleMs, 0.5);
    EXPECT_NEAR(onsetMs(encode(false), H::plain), 1105 * sampleMs, 0.5);
}

}  // namespace
}  // namespace decoder_offset_test
}  // namespace sorvane
