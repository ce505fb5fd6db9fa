// The information tags of a recording read back from its RIFF INFO list: WAV and RF64, the list
// before or after the audio, Latin-1 texts, and files that are not recordings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "audio/output/recording_info.h"
#include "support/synth.h"

namespace sorvane {
namespace recording_info_test {
namespace {

std::string word(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id + word(uint32_t(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}

std::string infoList(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string body = "INFO";
    for (const auto& [id, text] : tags) body += chunk(id, text + '\0');
    return chunk("LIST", body);
}

const std::string kFormat = chunk("fmt ", std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00", 16));

std::string wav(const std::string& chunks) { return "RIFF" + word(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

std::filesystem::path write(const test::TempDir& dir, const std::string& name, const std::string& bytes) {
    const auto file = dir.path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

TEST(RecordingInfo, ReadsTheInfoListWhereverItStands) {
    test::TempDir dir;
    const auto tags = infoList({{"INAM", "Set at Dawn"}, {"IART", "DJ Test"}, {"IPRD", "Live"}, {"IGNR", "Techno"},
                                {"ICMT", "odd"}, {"ISFT", "ignored"}});
    const RecordingInfo expected{"Set at Dawn", "DJ Test", "Live", "Techno", "odd"};
    const std::string audio = chunk("data", std::string(4001, '\x01'));  // odd: padded

    EXPECT_EQ(RecordingInfo::read(write(dir, "after.wav", wav(kFormat + audio + tags))), expected);
    EXPECT_EQ(RecordingInfo::read(write(dir, "before.wav", wav(kFormat + tags + audio))), expected);

    // RF64: the data chunk's size lives in ds64 and the list follows the audio.
    std::string ds64 = chunk("ds64", std::string(8, '\0') + word(4000) + word(0) + std::string(8, '\0'));
    const std::string data = "data" + word(0xFFFFFFFFu) + std::string(4000, '\x02');
    const std::string rf64 = "RF64" + word(0xFFFFFFFFu) + "WAVE" + ds64 + kFormat + data + tags;
    EXPECT_EQ(RecordingInfo::read(write(dir, "long.wav", rf64)), expected);

    // A missing tag is empty; a Latin-1 text comes back as UTF-8.
    const auto partial = RecordingInfo::read(write(dir, "partial.wav", wav(kFormat + infoList({{"IART", "Caf\xE9"}}))));
    EXPECT_EQ(partial, (RecordingInfo{"", "Caf\xC3\xA9", "", "", ""}));
}

TEST(RecordingInfo, AnythingElseGivesEmptyTexts) {
    test::TempDir dir;
    const std::string good = wav(kFormat + infoList({{"INAM", "Title"}}));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.wav", ""},                                              // not written below
        {"empty.wav", std::string()},
        {"text.wav", "just some text that is not a wave file"},
        {"aiff.wav", "FORM" + word(4) + "AIFF"},
        {"cut.wav", good.substr(0, good.size() - 8)},                      // the list runs past the end
        {"huge.wav", wav(kFormat + "LIST" + word(0x7FFFFFF0u) + "INFO")},  // a size no file has
    };
    for (const auto& [name, bytes] : cases) {
        const auto file = name == "missing.wav" ? dir.path() / name : write(dir, name, bytes);
        EXPECT_EQ(RecordingInfo::read(file), RecordingInfo{}) << name;
    }
    EXPECT_EQ(RecordingInfo::read(dir.path()), RecordingInfo{});  // a folder
}

}  // namespace
}  // namespace recording_info_test
}  // namespace sorvane
