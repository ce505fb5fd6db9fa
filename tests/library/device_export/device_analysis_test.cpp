// The players' analysis files: framing, beat grid, cue lists and colours, waveform encodings,
// the outside software's tags checked before they are taken over, and the masking rules.
#include <gtest/gtest.h>

#include "library/device_export/device_analysis.h"
#include "library/interchange/crateline_phrases.h"

namespace sorvane {
namespace device_analysis_test {
namespace {

using Bytes = std::vector<uint8_t>;
using F = DeviceAnalysisFiles;

uint32_t be32at(const Bytes& b, size_t at) { return F::rd32(b, int64_t(at)); }
uint32_t be16at(const Bytes& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }

// The tags of a file: code and start.
std::vector<std::pair<std::string, size_t>> tagsOf(const Bytes& file) {
    std::vector<std::pair<std::string, size_t>> out;
    for (size_t at = be32at(file, 4); at + 12 <= file.size(); at += be32at(file, at + 8))
        out.emplace_back(std::string(file.begin() + long(at), file.begin() + long(at) + 4), at);
    return out;
}
size_t find(const Bytes& file, const std::string& code, int nth = 0) {
    for (const auto& [c, at] : tagsOf(file))
        if (c == code && nth-- == 0) return at;
    ADD_FAILURE() << "no " << code;
    return 0;
}
std::vector<std::string> codes(const Bytes& file) {
    std::vector<std::string> out;
    for (const auto& t : tagsOf(file)) out.push_back(t.first);
    return out;
}

DeviceCue memory(double start, std::optional<double> end = std::nullopt) { return {std::nullopt, start, end, "", {}, {}, {}}; }
DeviceCue hot(int slot, double start) { return {slot, start, std::nullopt, "", {}, {}, {}}; }

DeviceAnalysis analysis(double duration, uint8_t level = 255) {
    DeviceAnalysis a;
    a.devicePath = "/Contents/a.mp3";
    a.duration = duration;
    Waveform w;
    w.pointsPerSecond = 100;
    const size_t n = size_t(duration * 100) + 1;
    w.low.assign(n, level);
    w.mid.assign(n, level);
    w.high.assign(n, level);
    a.waveform = w;
    a.mp3SampleCount = 0x01020304;
    return a;
}

TEST(DeviceAnalysisFiles, DatLayoutAndKnownFields) {
    DeviceAnalysis a = analysis(10);
    a.beats = {{0, 128, 0.5}, {7, 700, 1.0}, {2, 128, -1}};
    const Bytes dat = F::dat(a);
    EXPECT_EQ(be32at(dat, 4), 28u);
    EXPECT_EQ(be32at(dat, 8), dat.size());
    EXPECT_EQ(codes(dat), (std::vector<std::string>{"PPTH", "PVBR", "PQTZ", "PWAV", "PWV2", "PCOB", "PCOB"}));
    const size_t vbr = find(dat, "PVBR");
    EXPECT_EQ(be32at(dat, vbr + 8), 1620u);
    EXPECT_EQ(be32at(dat, vbr + 1616), 0x01020304u);
    const size_t grid = find(dat, "PQTZ");
    EXPECT_EQ(be32at(dat, grid + 20), 3u);
    EXPECT_EQ(be16at(dat, grid + 24), 1u);       // beat 0 → 1
    EXPECT_EQ(be16at(dat, grid + 26), 12800u);
    EXPECT_EQ(be32at(dat, grid + 28), 500u);
    EXPECT_EQ(be16at(dat, grid + 32), 4u);       // beat 7 → 4
    EXPECT_EQ(be16at(dat, grid + 34), 65535u);   // 700 BPM
    EXPECT_EQ(be32at(dat, grid + 44), 0u);       // negative time
    const size_t wav = find(dat, "PWAV");
    EXPECT_EQ(dat[wav + 20], 0x9F);  // (255, 255, 255)
    EXPECT_EQ(dat[find(dat, "PWV2") + 20], 15);
    // No cues: both lists empty, both last fields 0xFFFFFFFF.
    for (int nth : {0, 1}) {
        const size_t cob = find(dat, "PCOB", nth);
        EXPECT_EQ(be32at(dat, cob + 8), 24u);
        EXPECT_EQ(be32at(dat, cob + 20), 0xFFFFFFFFu);
    }
    // Paths: empty, and one outside the basic plane.
    const Bytes empty = F::path("");
    EXPECT_EQ(be32at(empty, 8), 18u);
    EXPECT_EQ(be32at(empty, 12), 2u);
    const Bytes note = F::path("\xF0\x9F\x8E\xB5");
    EXPECT_EQ(Bytes(note.begin() + 16, note.end()), (Bytes{0xD8, 0x3C, 0xDF, 0xB5, 0, 0}));
    EXPECT_EQ(F::ms(std::nan("")), 0u);
    EXPECT_EQ(F::ms(1e12), 0xFFFFFFFEu);
    EXPECT_EQ(F::ms(0.0015), 2u);
}

TEST(DeviceAnalysisFiles, CueListsLinksAndSelection) {
    const std::vector<DeviceCue> cues = {memory(3), memory(1, 1), hot(3, 9), memory(2, 4), hot(0, 5), hot(16, 1)};
    const Bytes list = F::cueList(cues, false, 0, 16);
    EXPECT_EQ(be16at(list, 18), 3u);
    EXPECT_EQ(be32at(list, 20), 2u);
    const std::vector<std::pair<uint32_t, uint32_t>> links = {{0xFFFF, 1}, {0, 2}, {1, 0xFFFF}};
    for (size_t i = 0; i < 3; ++i) {
        const size_t e = 24 + 56 * i;
        EXPECT_EQ(be16at(list, e + 24), links[i].first);
        EXPECT_EQ(be16at(list, e + 26), links[i].second);
    }
    EXPECT_EQ(list[24 + 28], 1);                               // end == start: a point cue
    EXPECT_EQ(be32at(list, 24 + 36), 0xFFFFFFFFu);
    EXPECT_EQ(list[24 + 56 + 28], 2);                          // a loop
    EXPECT_EQ(be32at(list, 24 + 56 + 36), 4000u);
    const Bytes hotDat = F::cueList(cues, true, 0, 3);
    EXPECT_EQ(be16at(hotDat, 18), 1u);  // slot D is not a DAT slot
    EXPECT_EQ(be32at(hotDat, 24 + 12), 1u);
    EXPECT_EQ(be32at(hotDat, 20), 0xFFFFFFFFu);
    const Bytes ext = F::ext({"/a.mp3", 10, {}, cues, std::nullopt, 0, 0, std::nullopt, std::nullopt});
    EXPECT_EQ(codes(ext), (std::vector<std::string>{"PPTH", "PWV3", "PCOB", "PCOB", "PCO2", "PCO2", "PWV5", "PWV4"}));
    EXPECT_EQ(be16at(ext, find(ext, "PCOB") + 18), 1u);       // slot D only
    EXPECT_EQ(be16at(ext, find(ext, "PCO2") + 16), 2u);       // A and D; slot 16 in no list
    EXPECT_EQ(be16at(ext, find(ext, "PCO2", 1) + 16), 3u);
}

TEST(DeviceAnalysisFiles, CueColoursAndComments) {
    EXPECT_EQ(F::hotCueColorCode(255, 160, 0), 34);
    EXPECT_EQ(F::devicePadColor(34), 0xFFBA00u);
    EXPECT_EQ(F::hotCueColorCode(0x30, 0x5A, 0xFF), 1);
    EXPECT_EQ(F::devicePadColor(1), 0x0000FFu);
    EXPECT_EQ(F::hotCueColorCode(300, -5, 128), F::hotCueColorCode(255, 0, 128));
    EXPECT_EQ(F::devicePadColor(0), 0u);
    EXPECT_EQ(F::devicePadColor(65), 0u);
    DeviceCue m = memory(1);
    EXPECT_EQ(F::memoryColorID(m), 0);
    m.red = 250, m.green = 0, m.blue = 10;
    EXPECT_EQ(F::memoryColorID(m), 2);

    DeviceCue h = hot(15, 2);
    h.comment = "Drop";
    h.red = 255, h.green = 160, h.blue = 0;
    DeviceCue partial = hot(1, 3);
    partial.red = 1, partial.green = 2;
    const Bytes list = F::extendedCueList({h, partial, m}, true);
    EXPECT_EQ(be16at(list, 16), 2u);
    const size_t e = 20;  // slot B first
    EXPECT_EQ(be32at(list, e + 8), 88u);
    EXPECT_EQ(Bytes(list.begin() + long(e) + 44, list.begin() + long(e) + 48), (Bytes{0, 0, 0, 0}));
    const size_t e2 = e + 88;
    EXPECT_EQ(be32at(list, e2 + 8), 98u);
    EXPECT_EQ(be32at(list, e2 + 12), 16u);
    EXPECT_EQ(be32at(list, e2 + 40), 10u);
    EXPECT_EQ(Bytes(list.begin() + long(e2) + 54, list.begin() + long(e2) + 58), (Bytes{34, 0xFF, 0xBA, 0x00}));
    const Bytes memories = F::extendedCueList({m}, false);
    EXPECT_EQ(memories[20 + 28], 2);
    DeviceCue longComment = memory(1);
    longComment.comment = std::string(32767, 'x');
    EXPECT_EQ(be32at(F::extendedCueList({longComment}, false), 20 + 40), 0u);
}

TEST(DeviceAnalysisFiles, WaveformEncodings) {
    DeviceAnalysis a = analysis(1);
    F::Waves w(a);
    ASSERT_EQ(w.detailCount(), 150);
    EXPECT_EQ(w.monoDetail()[0], 0x9F);
    EXPECT_EQ(be16at(w.colorDetail(), 0), 0xFFFCu);
    const Bytes colour = w.colorPreview(), bandDetail = w.threeBandDetail(), bandPreview = w.threeBandPreview();
    EXPECT_EQ(Bytes(colour.begin(), colour.begin() + 6), (Bytes{120, 255, 120, 120, 120, 120}));
    EXPECT_EQ(Bytes(bandDetail.begin(), bandDetail.begin() + 3), (Bytes{127, 127, 127}));
    EXPECT_EQ(Bytes(bandPreview.begin(), bandPreview.begin() + 3), (Bytes{48, 48, 48}));
    // (0, 0, 200): whiteness 7, height 24.
    a.waveform->low.assign(a.waveform->low.size(), 0);
    a.waveform->mid.assign(a.waveform->mid.size(), 0);
    a.waveform->high.assign(a.waveform->high.size(), 200);
    EXPECT_EQ(F::Waves(a).preview()[0], 0xF8);
    a.waveform->high.assign(a.waveform->high.size(), 0);
    EXPECT_EQ(F::Waves(a).preview()[0], 0);

    // Shift and ranges: points 50 to 74 for bands(0, 0.25) with a shift of 0.5.
    DeviceAnalysis ramp = analysis(2);
    for (size_t i = 0; i < ramp.waveform->low.size(); ++i) ramp.waveform->low[i] = uint8_t(i);
    ramp.waveformShift = 0.5;
    EXPECT_EQ(F::Waves(ramp).bands(0, 0.25).l, 74);
    EXPECT_EQ(F::Waves(ramp).bands(-5, -4.9).l, 0);   // reads from point 0
    EXPECT_EQ(F::Waves(ramp).bands(100, 101), F::Column{});
    ramp.waveformShift = 90;
    EXPECT_EQ(F::Waves(ramp).shift, 60);
    ramp.waveform->pointsPerSecond = 20000;
    EXPECT_EQ(F::Waves(ramp).preview(), Bytes(400, 0));

    DeviceAnalysis shortTrack = analysis(0.004);
    EXPECT_EQ(F::Waves(shortTrack).detailCount(), 1);
    EXPECT_EQ(F::Waves(analysis(10.001)).detailCount(), 1501);
    const Bytes zero = F::ext(analysis(0));
    EXPECT_EQ(be32at(zero, find(zero, "PWV3") + 16), 0u);
    EXPECT_EQ(be32at(zero, find(zero, "PWV4") + 8), 24u + 7200);
    const Bytes two = F::twoEx(analysis(0));
    EXPECT_EQ(codes(two), (std::vector<std::string>{"PPTH", "PWV7", "PWV6", "PWVC"}));
    EXPECT_EQ(be32at(two, find(two, "PWV6") + 8), 20u + 3600);
    EXPECT_EQ(Bytes(two.end() - 20, two.end()),
              (Bytes{'P', 'W', 'V', 'C', 0, 0, 0, 14, 0, 0, 0, 20, 0, 0, 0, 100, 0, 100, 0, 100}));
}

TEST(DeviceAnalysisFiles, VocalLevels) {
    Bytes levels = {1, 2, 3, 4, 0};
    const auto& mask = CratelinePhrases::scrambleMask;
    Bytes expected = levels;
    for (size_t i = 0; i < 5; ++i) expected[i] ^= uint8_t(mask[(10 + i) % 19] + 53);
    EXPECT_EQ(F::scrambleVocal(levels), 5u);
    EXPECT_EQ(levels, expected);
    const auto tag = F::vocalDetect({0x0001, {1, 2, 3, 4, 0}});
    ASSERT_TRUE(tag);
    EXPECT_EQ((*tag)[12], 0x80);
    EXPECT_EQ((*tag)[13], 0x01);
    EXPECT_EQ(Bytes(tag->begin() + 24, tag->end()), expected);
    const auto kept = F::vocalDetect({0x8001, {1, 2}});
    EXPECT_EQ(Bytes(kept->begin() + 12, kept->begin() + 14), (Bytes{0x80, 0x01}));
    EXPECT_EQ(Bytes(kept->begin() + 24, kept->end()), (Bytes{1, 2}));
    EXPECT_FALSE(F::vocalDetect({0, {}}));
    DeviceAnalysis a = analysis(1);
    a.vocal = DeviceVocal{0, {1, 2, 3}};
    EXPECT_EQ(codes(F::twoEx(a)).back(), "PVDI");
}

// A tag of the outside software: code, header length h and the given header and body bytes.
Bytes sourceTag(const std::string& code, uint32_t h, Bytes headerRest, const Bytes& body, int64_t tagLength = -1) {
    Bytes t(code.begin(), code.end());
    auto put = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) t.push_back(uint8_t(v >> s));
    };
    put(h);
    put(tagLength >= 0 ? uint32_t(tagLength) : uint32_t(h + body.size()));
    headerRest.resize(h - 12, 0);
    t.insert(t.end(), headerRest.begin(), headerRest.end());
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

TEST(DeviceAnalysisFiles, CopiedTagsAreCheckedAndRebuilt) {
    // PVBR: h + 4 takes the tail only; h + 100 is refused.
    const auto shortVBR = F::localVBR(sourceTag("PVBR", 16, {}, {0, 0, 0, 9}));
    ASSERT_TRUE(shortVBR);
    EXPECT_EQ(be32at(*shortVBR, 1616), 9u);
    EXPECT_FALSE(F::localVBR(sourceTag("PVBR", 16, {}, Bytes(100, 1))));
    EXPECT_FALSE(F::localVBR(sourceTag("PVBR", 16, {}, {0, 0, 0, 9}, 0xFFFFFFF0)));
    // PWAV with a stride: n at 14, stride at 16.
    const auto wav = F::localWave("PWAV", sourceTag("PWAV", 20, {0, 0, 0, 3, 0, 2}, {1, 0, 2, 0, 3}));
    ASSERT_TRUE(wav);
    EXPECT_EQ(Bytes(wav->begin() + 12, wav->end()), (Bytes{0, 0, 0, 3, 0, 1, 0, 0, 1, 2, 3}));
    // Counts that would reach past the source, in any width.
    EXPECT_FALSE(F::localWave("PWAV", sourceTag("PWAV", 20, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {1, 2, 3})));
    EXPECT_FALSE(F::localWave("PWV2", sourceTag("PWV2", 20, {0, 0, 0, 9}, {1, 2, 3})));
    EXPECT_TRUE(F::localWave("PWV2", sourceTag("PWV2", 20, {0, 0, 0, 3}, {1, 2, 3})));
    EXPECT_FALSE(F::segmentedKey(sourceTag("PKEY", 20, {0, 0, 0, 12, 0xFF, 0xFF}, Bytes(24, 1))));
    const auto key = F::segmentedKey(sourceTag("PKEY", 20, {0, 0, 0, 16, 0, 2}, Bytes(32, 7)));
    ASSERT_TRUE(key);
    EXPECT_EQ(be32at(*key, 8), 44u);
    Bytes seekHeader(20, 0);
    seekHeader[12 - 12 + 4] = 1;  // byte 16
    seekHeader[24 - 12] = 0, seekHeader[27 - 12] = 1;
    EXPECT_TRUE(F::seekTable(sourceTag("PVB2", 32, seekHeader, Bytes(20, 5))));
    seekHeader[4] = 0;
    EXPECT_FALSE(F::seekTable(sourceTag("PVB2", 32, seekHeader, Bytes(20, 5))));
    seekHeader[4] = 1;
    seekHeader[12] = 0xFF;  // a count of 0xFF000001: far past the source
    EXPECT_FALSE(F::seekTable(sourceTag("PVB2", 32, seekHeader, Bytes(20, 5))));
}

TEST(DeviceAnalysisFiles, PhraseTagMaskedByTheReadersRule) {
    // A plain structure: entry size 24, 2 entries, mood 2, end beat 64.
    Bytes header = {0, 0, 0, 24, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 64};
    Bytes body(48, 0);
    body[3] = 1, body[5] = 1;        // beat 1, intro
    body[24 + 3] = 33, body[24 + 5] = 9;  // beat 33, chorus
    const Bytes plain = sourceTag("PSSI", 32, header, body);
    const auto expected = CratelinePhrases::pssi(plain);
    ASSERT_TRUE(expected);
    const auto written = F::songStructure(plain);
    ASSERT_TRUE(written);
    EXPECT_TRUE(CratelinePhrases::isMasked(*written));
    EXPECT_EQ(CratelinePhrases::pssi(*written), expected);
    // Already masked: written as it is, and read back the same.
    const auto again = F::songStructure(*written);
    EXPECT_EQ(again, written);
    // Entry sizes the reader refuses are refused here too.
    Bytes wide = header;
    wide[3] = 65;
    EXPECT_FALSE(F::songStructure(sourceTag("PSSI", 32, wide, Bytes(130, 0))));
    DeviceAnalysis a = analysis(1);
    a.cratelineSections = CratelineExportSections{plain, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(codes(F::ext(a)).back(), "PSSI");
}

}  // namespace
}  // namespace device_analysis_test
}  // namespace sorvane

namespace sorvane {
namespace device_analysis_test {
namespace {

TEST(DeviceAnalysisRead, WrittenFilesReadBack) {
    DeviceAnalysis a = analysis(30);
    a.devicePath = "/Contents/Ärtist/\xF0\x9F\x8E\xB5.mp3";
    a.beats = {{1, 128, 0.25}, {2, 128, 0.719}, {3, 127.5, 1.188}};
    DeviceCue h = hot(2, 4.5);
    h.comment = "Drop";
    h.red = 255, h.green = 160, h.blue = 0;
    DeviceCue loop = memory(8, 12.25);
    loop.red = 0, loop.green = 224, loop.blue = 0;
    a.cues = {h, loop, memory(1)};
    const Bytes dat = F::dat(a), ext = F::ext(a);
    EXPECT_EQ(F::readPath(dat), a.devicePath);
    EXPECT_EQ(F::readBeats(dat), a.beats);
    const auto cues = F::readCues(ext);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].hotCue, 2);
    EXPECT_EQ(cues[0].comment, "Drop");
    EXPECT_EQ(cues[0].red, 0xFF);
    EXPECT_EQ(cues[0].green, 0xBA);
    EXPECT_EQ(cues[1], memory(1));
    EXPECT_EQ(cues[2].end, 12.25);
    EXPECT_EQ(cues[2].green, 224);
    // Every cut of the files reads without leaving the bytes.
    for (size_t cut = 0; cut < ext.size(); cut += 97) {
        const std::span<const uint8_t> part(ext.data(), cut);
        (void)F::readCues(part);
        (void)F::readPath(part);
        (void)F::readBeats(std::span<const uint8_t>(dat.data(), std::min(cut, dat.size())));
    }
    EXPECT_TRUE(F::tags(Bytes{'P', 'M', 'A', 'I'}).empty());
}

}  // namespace
}  // namespace device_analysis_test
}  // namespace sorvane
